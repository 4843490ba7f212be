#!/usr/bin/env bash
# Checks that a plug-in's dynamic symbol table defines exactly the given
# symbols: nm -D --defined-only lists them and nothing else.
# usage: check_exports.sh PLUGIN SYMBOL...
set -euo pipefail
plugin=$1
shift
expected=$(printf '%s\n' "$@" | sort)
actual=$(nm -D --defined-only "$plugin" | awk '{ print $NF }' | sort)
if [ "$actual" != "$expected" ]; then
  echo "exports of $plugin:"
  echo "$actual"
  echo "expected:"
  echo "$expected"
  exit 1
fi
echo "$plugin exports exactly: $(echo $actual)"

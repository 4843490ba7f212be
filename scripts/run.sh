#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
if [ -x build/app/kestrum2 ]; then
  exec build/app/kestrum2 "$@"
fi
# Until the window exists: create or upgrade the database and print its version.
exec build/tools/kestrum2ctl/kestrum2ctl install "$@"

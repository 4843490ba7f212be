#!/usr/bin/env bash
# kestrum2ctl sql on a password-protected database: environment, standard input, refusal.
set -euo pipefail
ctl="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home"
unset KESTRUM2_PASSWORD
fail() { echo "FAIL: $*" >&2; exit 1; }

"$ctl" install >/dev/null
id="$("$ctl" sql "select VALUE from CONFIG where NAME = 'INSTALL_ID'" | tail -n 1)"
hash="$(printf '%s' "${id}pw 1" | sha256sum | cut -d' ' -f1)"
"$ctl" sql "update CONFIG set VALUE = '$hash' where NAME = 'PASSWORD_HASHED'" >/dev/null

out="$(KESTRUM2_PASSWORD='pw 1' "$ctl" sql "select 7 as N")"
[ "$out" = $'N\n7' ] || fail "with the variable: '$out'"
out="$(printf 'pw 1\n' | "$ctl" sql "select 8 as N")"
[ "$out" = $'N\n8' ] || fail "from standard input: '$out'"

if KESTRUM2_PASSWORD='pw' "$ctl" sql "select 9" >"$home/out" 2>"$home/err"; then fail "wrong password accepted"; fi
grep -q "password" "$home/err" || fail "refusal text: $(cat "$home/err")"
[ ! -s "$home/out" ] || fail "data printed after a wrong password"
if printf 'nope\npw 1\n' | "$ctl" sql "select 9" >/dev/null 2>&1; then fail "a second attempt was taken"; fi
if "$ctl" sql "select 9" </dev/null >/dev/null 2>&1; then fail "no password accepted"; fi
echo ok

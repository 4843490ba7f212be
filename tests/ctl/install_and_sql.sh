#!/usr/bin/env bash
# kestrum2ctl install / sql against a temporary HOME.
set -euo pipefail
ctl="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home"
fail() { echo "FAIL: $*" >&2; exit 1; }

db="$home/KESTRUM2/Data/kestrum2.db"
out="$("$ctl" install)"
[ "$out" = "$db: schema version 17" ] || fail "install printed '$out'"
[ "$(stat -c %a "$db")" = 600 ] || fail "database mode $(stat -c %a "$db")"
for d in "$home/KESTRUM2" "$home/KESTRUM2/Data"; do
  [ "$(stat -c %a "$d")" = 700 ] || fail "folder mode of $d"
done
[ ! -e "$home/KESTRUM2/Run KESTRUM2.desktop" ] || fail "the tool wrote the program's launcher"
out="$("$ctl" install)"
[ "$out" = "$db: schema version 17" ] || fail "second install printed '$out'"

out="$("$ctl" sql "select NAME, HIDDEN from CONFIG where NAME in ('DB_VERSION', 'BACKUP_PATH') order by NAME")"
[ "$out" = $'NAME,HIDDEN\nBACKUP_PATH,0\nDB_VERSION,1' ] || fail "config query printed '$out'"

out="$("$ctl" sql --db "$db" "select 'a,b' as X, NULL as Y, 1.5 as Z, 'say \"hi\"' as Q, format_n2(1234.5) as F")"
[ "$out" = $'X,Y,Z,Q,F\n"a,b",,1.5,"say ""hi""","1,234.50"' ] || fail "CSV printed '$out'"

if "$ctl" sql "select * from NOPE" >"$home/out" 2>"$home/err"; then fail "bad query succeeded"; fi
grep -q "no such table: NOPE" "$home/err" || fail "error text: $(cat "$home/err")"
[ ! -s "$home/out" ] || fail "bad query printed to standard output"

if "$ctl" sql --db "$home/none.db" "select 1" 2>/dev/null; then fail "sql on a missing file succeeded"; fi
[ ! -e "$home/none.db" ] || fail "sql created a database"

: >"$home/empty.db"
if "$ctl" sql --db "$home/empty.db" "select 1" 2>"$home/err"; then fail "sql on an empty file succeeded"; fi
grep -q "is not a database" "$home/err" || fail "empty-file text: $(cat "$home/err")"
[ ! -s "$home/empty.db" ] || fail "sql wrote a database into an empty file"
if ls "$home"/empty.db-* >/dev/null 2>&1; then fail "sql left journal files beside an empty file"; fi

other="$home/fresh"
if HOME="$other" "$ctl" sql "select 1" 2>/dev/null; then fail "sql without a database succeeded"; fi
[ ! -e "$other/KESTRUM2" ] || fail "sql created the user folder"

# Exactly one statement: a second one is refused before the first runs.
"$ctl" sql "insert into MANDATOR (NAME) values ('Keep me')" >/dev/null
for query in "select count(*) from MANDATOR; delete from MANDATOR" "delete from MANDATOR; select 1" \
             "select 1; x" "select 1 /* c */ ; -- note"$'\n'"delete from MANDATOR"; do
  if "$ctl" sql "$query" >"$home/out" 2>"$home/err"; then fail "'$query' ran"; fi
  grep -q "Only one SQL statement" "$home/err" || fail "refusal of '$query': $(cat "$home/err")"
  [ ! -s "$home/out" ] || fail "'$query' printed $(cat "$home/out")"
done
out="$("$ctl" sql "select NAME from MANDATOR where NAME like 'Keep%';"$'\n'" ; -- the end"$'\n'"/* nothing */ ;; /* open comment")"
[ "$out" = $'NAME\nKeep me' ] || fail "trailing semicolons and comments printed '$out'"
out="$("$ctl" sql " -- nothing at all")"
[ -z "$out" ] || fail "a comment printed '$out'"

"$ctl" sql "update CONFIG set VALUE = 'x' where NAME = 'PASSWORD_HASHED'" >/dev/null
if "$ctl" sql "select 1" 2>"$home/err"; then fail "a protected database was read without its password"; fi
grep -q "password" "$home/err" || fail "refusal text: $(cat "$home/err")"
echo "ok"

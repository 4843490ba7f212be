#!/usr/bin/env bash
# The text dump, the exit backup and the restore of the large book, side by
# side with the stock tools on the same file in the same run:
#   dump:    kestrum2ctl dump      vs  sqlite3 .dump
#   backup:  kestrum2ctl backup    vs  sqlite3 .backup + zip -P of the copy + sqlite3 .dump
#   restore: kestrum2ctl restore   vs  sqlite3 .backup
# usage: bench/backup/run.sh [BUILD_DIR] [RUNS] [BOOK.db] [dump]
# Without BOOK (or with "") the large book is generated (bench_views). Best of
# RUNS. With "dump" only the text dump is timed.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build=${1:-$root/build}
runs=${2:-3}
book=${3:-}
only=${4:-}
cmake --build "$build" --target kestrum2ctl bench_views >/dev/null
ctl="$build/tools/kestrum2ctl/kestrum2ctl"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" LC_ALL=C.UTF-8
unset KESTRUM2_ZIP_PASSWORD
mkdir -p "$HOME" "$work/out"
if [ -z "$book" ]; then
  "$build/bench/views/bench_views" --db "$work/large.db" --regenerate --views-only >/dev/null
else
  sqlite3 "$book" ".backup '$work/large.db'"
fi
db="$work/large.db"
# A password, so that the archive is encrypted as a protected book's is.
password='bench Pw 42'
id="$("$ctl" sql --db "$db" "select VALUE from CONFIG where NAME = 'INSTALL_ID'" | tail -n 1)"
hash="$(printf '%s' "${id}${password}" | sha256sum | cut -d' ' -f1)"
"$ctl" sql --db "$db" "update CONFIG set VALUE = '$work/out' where NAME = 'BACKUP_PATH'" >/dev/null
"$ctl" sql --db "$db" "update CONFIG set VALUE = '$hash' where NAME = 'PASSWORD_HASHED'" >/dev/null
export KESTRUM2_PASSWORD="$password"
# The maintenance writes the annotations once; every timed backup then finds them current.
"$ctl" backup --db "$db" >/dev/null
cat "$db" >/dev/null

seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null; e=$(date +%s.%N); awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }'; }
best() { printf '%s\n' "$@" | sort -n | head -n1; }
ref_backup() {
  rm -f "$work/ref.bak" "$work/ref.zip"
  sqlite3 "$db" ".backup '$work/ref.bak'"
  (cd "$work" && zip -q -P "$password" ref.zip ref.bak)
  sqlite3 "$db" .dump >"$work/ref.txt"
}
our_backup() {
  sqlite3 "$db" "delete from BACKUP" # so that a backup is due
  rm -f "$work"/out/*.zip
  "$ctl" backup --db "$db"
}
our_dump() { "$ctl" dump --db "$db" >/dev/null; }
ref_dump() { sqlite3 "$db" .dump >/dev/null; }
ref_copy() { rm -f "$work/r.bak"; sqlite3 "$db" ".backup '$work/r.bak'"; }

d_ours=() d_ref=() b_ours=() b_ref=() r_ours=() r_ref=()
for ((i = 0; i < runs; i++)); do
  d_ref+=("$(seconds ref_dump)")
  d_ours+=("$(seconds our_dump)")
  [ "$only" = dump ] && continue
  b_ref+=("$(seconds ref_backup)")
  b_ours+=("$(seconds our_backup)")
  archive=$(ls "$work"/out/*.zip)
  cp "$db" "$work/live.db"
  r_ref+=("$(seconds ref_copy)")
  r_ours+=("$(seconds "$ctl" restore --db "$work/live.db" "$archive")")
done

rows=$(sqlite3 "$db" "select (select count(*) from COMMISSION_EVENT) + (select count(*) from QUOTE) + (select count(*) from UPLOAD) + (select count(*) from PAYMENT) + (select count(*) from COMMISSION) + (select count(*) from ARTIST_EVENT)")
echo "Large book: $(stat -c %s "$db") bytes, $rows rows; best of $runs runs (seconds)"
line() { awk -v n="$1" -v o="$2" -v r="$3" -v w="$4" 'BEGIN { printf "%-9s %8.2f %8.2f %7.2fx   %s\n", n, o, r, o / r, w }'; }
printf '%-9s %8s %8s %8s   %s\n' "" "ours" "tools" "ratio" "tools"
line dump "$(best "${d_ours[@]}")" "$(best "${d_ref[@]}")" "sqlite3 .dump"
[ "$only" = dump ] && exit 0
line backup "$(best "${b_ours[@]}")" "$(best "${b_ref[@]}")" "sqlite3 .backup + zip -P + sqlite3 .dump"
line restore "$(best "${r_ours[@]}")" "$(best "${r_ref[@]}")" "sqlite3 .backup"

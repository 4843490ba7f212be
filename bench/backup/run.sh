#!/usr/bin/env bash
# The text dump, the exit backup and the restore of the large book, side by
# side with the stock tools on the same file in the same run:
#   dump:    kestrum2ctl dump      vs  sqlite3 .dump
#   backup:  kestrum2ctl backup    vs  sqlite3 .backup + zip -P of the copy + sqlite3 .dump
#   restore: kestrum2ctl restore   vs  sqlite3 .backup
# usage: bench/backup/run.sh [BUILD_DIR] [RUNS] [BOOK.db] [WHAT]
# Without BOOK (or with "") the large book is generated (bench_views). Best
# of RUNS. WHAT is "all" (default) or one of dump, backup, restore: the
# others are then not timed (the restore still needs one backup to restore).
# BASELINE_CTL=path/to/another/kestrum2ctl times that build's dump, backup
# and restore in the same runs as well, for a before/after comparison under
# the same load.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build=${1:-$root/build}
runs=${2:-3}
book=${3:-}
what=${4:-all}
baseline=${BASELINE_CTL:-}
case "$what" in all | dump | backup | restore) ;; *) echo "WHAT must be all, dump, backup or restore" >&2; exit 2 ;; esac
cmake --build "$build" --target kestrum2ctl bench_views >/dev/null
ctl="$build/tools/kestrum2ctl/kestrum2ctl"

work=$(mktemp -d -p "$build" bench-backup.XXXXXX)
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

# Wall-clock seconds of a command; its processor seconds (user + system,
# children included), which the other helpers' load changes less, are
# appended to the file named by $cpu_log.
cpu_log=/dev/null
seconds() {
  local TIMEFORMAT='%R %U %S' t
  t=$( { time "$@" >/dev/null 2>&1; } 2>&1 | tail -n1)
  awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%.3f %.3f\n", a[2] + a[3], a[1] }' >>"$cpu_log"
  awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%.3f", a[1] }'
}
cpu_best() { [ -s "$1" ] && cut -d' ' -f1 "$1" | sort -n | head -n1 || echo 0; }
best() { printf '%s\n' "$@" | sort -n | head -n1; }
ref_backup() {
  rm -f "$work/ref.bak" "$work/ref.zip"
  sqlite3 "$db" ".backup '$work/ref.bak'"
  (cd "$work" && zip -q -P "$password" ref.zip ref.bak)
  sqlite3 "$db" .dump >"$work/ref.txt"
}
backup_by() {
  sqlite3 "$db" "delete from BACKUP" # so that a backup is due
  rm -f "$work"/out/*.zip
  "$1" backup --db "$db"
  stat -c %s "$work"/out/*.zip >"$work/size.$2"
}
our_backup() { backup_by "$ctl" ours; }
our_dump() { "$ctl" dump --db "$db" >/dev/null; }
ref_dump() { sqlite3 "$db" .dump >/dev/null; }
ref_copy() { rm -f "$work/r.bak"; sqlite3 "$db" ".backup '$work/r.bak'"; }

timed() { [ "$what" = all ] || [ "$what" = "$1" ]; }
fresh_live() { rm -f "$work"/live.db*; cp "$db" "$work/live.db"; }
if timed restore && ! timed backup; then
  our_backup >/dev/null # the archive to restore
fi
d_ours=() d_ref=() d_base=() b_ours=() b_ref=() b_base=() r_ours=() r_ref=() r_base=()
for ((i = 0; i < runs; i++)); do
  if timed dump; then
    d_ref+=("$(cpu_log=$work/cpu.dump.ref seconds ref_dump)")
    d_ours+=("$(cpu_log=$work/cpu.dump.ours seconds our_dump)")
    if [ -n "$baseline" ]; then
      d_base+=("$(cpu_log=$work/cpu.dump.base seconds "$baseline" dump --db "$db")")
    fi
  fi
  if timed backup; then
    b_ref+=("$(seconds ref_backup)")
    b_ours+=("$(seconds our_backup)")
    if [ -n "$baseline" ]; then
      b_base+=("$(seconds backup_by "$baseline" base)")
    fi
  fi
  if timed restore; then
    archive=$(ls "$work"/out/*.zip)
    fresh_live
    r_ref+=("$(cpu_log=$work/cpu.ref seconds ref_copy)")
    r_ours+=("$(cpu_log=$work/cpu.ours seconds "$ctl" restore --db "$work/live.db" "$archive")")
    if [ -n "$baseline" ]; then
      fresh_live
      r_base+=("$(cpu_log=$work/cpu.base seconds "$baseline" restore --db "$work/live.db" "$archive")")
    fi
  fi
done

rows=$(sqlite3 "$db" "select (select count(*) from COMMISSION_EVENT) + (select count(*) from QUOTE) + (select count(*) from UPLOAD) + (select count(*) from PAYMENT) + (select count(*) from COMMISSION) + (select count(*) from ARTIST_EVENT)")
echo "Large book: $(stat -c %s "$db") bytes, $rows rows; best of $runs runs (seconds)"
line() { awk -v n="$1" -v o="$2" -v r="$3" -v w="$4" 'BEGIN { printf "%-9s %8.2f %8.2f %7.2fx   %s\n", n, o, r, o / r, w }'; }
printf '%-9s %8s %8s %8s   %s\n' "" "ours" "tools" "ratio" "tools"
if timed dump; then
  line dump "$(best "${d_ours[@]}")" "$(best "${d_ref[@]}")" "sqlite3 .dump"
  if [ -n "$baseline" ]; then line baseline "$(best "${d_base[@]}")" "$(best "${d_ref[@]}")" "sqlite3 .dump ($baseline dump)"; fi
  line "  cpu" "$(cpu_best "$work/cpu.dump.ours")" "$(cpu_best "$work/cpu.dump.ref")" "processor seconds (user + system), best of $runs"
  if [ -n "$baseline" ]; then line "  cpu base" "$(cpu_best "$work/cpu.dump.base")" "$(cpu_best "$work/cpu.dump.ref")" "processor seconds of the baseline"; fi
fi
if timed backup; then
  line backup "$(best "${b_ours[@]}")" "$(best "${b_ref[@]}")" "sqlite3 .backup + zip -P + sqlite3 .dump"
  if [ -n "$baseline" ]; then line baseline "$(best "${b_base[@]}")" "$(best "${b_ref[@]}")" "sqlite3 .backup + zip -P + sqlite3 .dump ($baseline backup)"; fi
  echo "archive bytes: ours $(cat "$work/size.ours")${baseline:+, baseline $(cat "$work/size.base")}, zip -P $(stat -c %s "$work/ref.zip")"
  echo "backup runs: ours ${b_ours[*]}; tools ${b_ref[*]}${baseline:+; baseline ${b_base[*]}}"
fi
if timed restore; then
  line restore "$(best "${r_ours[@]}")" "$(best "${r_ref[@]}")" "sqlite3 .backup"
  if [ -n "$baseline" ]; then line baseline "$(best "${r_base[@]}")" "$(best "${r_ref[@]}")" "sqlite3 .backup ($baseline restore)"; fi
  line "  cpu" "$(cpu_best "$work/cpu.ours")" "$(cpu_best "$work/cpu.ref")" "processor seconds (user + system), best of $runs"
  if [ -n "$baseline" ]; then line "  cpu base" "$(cpu_best "$work/cpu.base")" "$(cpu_best "$work/cpu.ref")" "processor seconds of the baseline"; fi
  echo "restore runs: ours ${r_ours[*]}; sqlite3 .backup ${r_ref[*]}${baseline:+; baseline ${r_base[*]}}"
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

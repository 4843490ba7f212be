#!/usr/bin/env bash
# Writing and reading an encrypted archive of a 200 MB file: this program's
# archive code side by side with zip -P and unzip -P on the same file.
# usage: bench/zip/run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build=${1:-$root/build}
runs=${2:-3}
cmake --build "$build" --target zip_bench >/dev/null
bench="$build/bench/zip/zip_bench"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Text like a database dump, with some noise: Deflate gets it to about a third.
python3 - "$work/backup.bak" <<'PY'
import random, sys
random.seed(7)
words = ["commission", "artist", "payment", "quote", "upload", "EUR", "USD", "sketch", "final", "paid"]
target = 200 * 1000 * 1000
with open(sys.argv[1], "w") as f:
    size = 0
    while size < target:
        line = "INSERT INTO PAYMENT VALUES('{%08X-%04X-4%03X-A%03X-%012X}','%s',%d.%02d,'%s','2024-%02d-%02d 12:%02d:00');\n" % (
            random.getrandbits(32), random.getrandbits(16), random.getrandbits(12), random.getrandbits(12),
            random.getrandbits(48), " ".join(random.choice(words) for _ in range(random.randint(1, 6))),
            random.randint(0, 9999), random.randint(0, 99), random.choice(words[5:7]),
            random.randint(1, 12), random.randint(1, 28), random.randint(0, 59))
        f.write(line)
        size += len(line)
PY
password=bench-Secret-42
size=$(stat -c %s "$work/backup.bak")
cat "$work/backup.bak" > /dev/null # into the page cache for every contender alike

seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null; e=$(date +%s.%N); awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }'; }
best() { printf '%s\n' "$@" | sort -n | head -n1; }

ours_w=() ours_r=() zip_w=() unzip_r=()
for ((i = 0; i < runs; i++)); do
  rm -rf "$work/out" "$work/ours.zip" "$work/info-zip.zip"
  read -r w r < <("$bench" "$password" "$work/backup.bak" "$work/ours.zip" "$work/out")
  ours_w+=("$w") ours_r+=("$r")
  cmp -s "$work/out/backup.bak" "$work/backup.bak" || { echo "round trip differs" >&2; exit 1; }
  rm -rf "$work/out"
  zip_w+=("$(cd "$work" && seconds zip -q -P "$password" info-zip.zip backup.bak)")
  unzip_r+=("$(seconds unzip -q -P "$password" "$work/info-zip.zip" -d "$work/out")")
done

mb=$(awk -v n="$size" 'BEGIN { printf "%.1f", n / 1e6 }')
rate() { awk -v n="$size" -v t="$1" 'BEGIN { printf "%.1f", n / 1e6 / t }'; }
ow=$(best "${ours_w[@]}") or=$(best "${ours_r[@]}") zw=$(best "${zip_w[@]}") ur=$(best "${unzip_r[@]}")
echo "Encrypted archive of a ${mb} MB file, best of ${runs} runs (archive: ours $(stat -c %s "$work/ours.zip") bytes, zip $(stat -c %s "$work/info-zip.zip") bytes)"
printf '%-26s %10s %10s\n' "" "seconds" "MB/s"
printf '%-26s %10.2f %10s\n' "write: kestrum" "$ow" "$(rate "$ow")"
printf '%-26s %10.2f %10s\n' "write: zip -P" "$zw" "$(rate "$zw")"
printf '%-26s %10.2f %10s\n' "read:  kestrum" "$or" "$(rate "$or")"
printf '%-26s %10.2f %10s\n' "read:  unzip -P" "$ur" "$(rate "$ur")"

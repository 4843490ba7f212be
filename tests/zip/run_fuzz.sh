#!/usr/bin/env bash
# Builds the ZIP reading fuzzer with clang in a build folder of its own and
# runs it for a bounded time on archives made at test time by zip, 7z and
# kestrum2ctl. A crash leaves its input in BUILD/fuzz-artifacts.
# usage: run_fuzz.sh SOURCE_DIR BUILD_DIR KESTRUM2CTL [SECONDS]
set -euo pipefail
src=$1 build=$2 ctl=$3 seconds=${4:-60}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTRUM_FUZZ=ON -DKESTRUM_BUILD_TESTS=OFF -DKESTRUM_BUILD_BENCH=OFF \
    "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" >/dev/null
fi
cmake --build "$build" --target zip_read_fuzzer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files" "$work/corpus"
cd "$work/files"
printf 'x' > one.txt
: > empty.txt
seq 1 800 > lines.txt
head -c 3000 /dev/urandom > random.bin
files=(one.txt empty.txt lines.txt random.bin)
zip -q -P pw "$work/corpus/info-zip-pw.zip" "${files[@]}"
zip -q "$work/corpus/info-zip.zip" "${files[@]}"
zip -q -0 -P pw "$work/corpus/info-zip-stored-pw.zip" one.txt lines.txt
7z a -tzip -ppw -bso0 -bsp0 "$work/corpus/7z-pw.zip" "${files[@]}"
"$ctl" zip --password pw "$work/corpus/ours-pw.zip" "${files[@]}"
"$ctl" zip "$work/corpus/ours.zip" one.txt lines.txt
python3 - "$work/corpus" <<'PY'
import sys, zipfile
# Names that extraction must refuse.
with zipfile.ZipFile(sys.argv[1] + "/bad-names.zip", "w", zipfile.ZIP_DEFLATED) as z:
    for name in ("../up.txt", "/abs.txt", "dir/file.txt", "..", "ok.txt"):
        z.writestr(zipfile.ZipInfo(name), b"payload " * 20)
PY

mkdir -p "$build/fuzz-artifacts"
cd "$work"
"$build/db/zip/zip_read_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/fuzz-artifacts/" -print_final_stats=1 "$work/corpus" 2>&1 | tail -n 25
exit "${PIPESTATUS[0]}"

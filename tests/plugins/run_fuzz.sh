#!/usr/bin/env bash
# Builds the plug-in record fuzzer with clang in a build folder of its own and
# runs it for a bounded time, seeded with answers written by hand. A crash
# leaves its input in BUILD/fuzz-artifacts.
# usage: run_fuzz.sh SOURCE_DIR BUILD_DIR [SECONDS]
set -euo pipefail
src=$1 build=$2 seconds=${3:-30}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTRUM_FUZZ=ON -DKESTRUM_BUILD_TESTS=OFF -DKESTRUM_BUILD_BENCH=OFF \
    "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" >/dev/null
fi
cmake --build "$build" --target plugin_records_fuzzer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
python3 - "$work/corpus" <<'PY'
import struct, sys, uuid
out = sys.argv[1]
def text(s):
    units = s.encode("utf-16-le")
    return struct.pack("<H", len(units) // 2) + units
guid = uuid.UUID("6F7E0568-3612-4BD0-BEA6-B23560A5F594").bytes_le
seeds = {
    "none": b"\x00\x00",
    "abort": b"\x01\x01",
    "object": b"\x01\x02" + text("COMMISSION") + guid,
    "object-empty": b"\x01\x02" + text("") + guid,
    "statistics": b"\x01\x03" + guid + text("Running") + text("tmp_X_RUNNING") + text("NAME")
        + text("__MANDATOR_ID = '{X}'") + text("COMMISSION") + b"\x01" + text("AMOUNT||#,##0.00||#,##0.00"),
    "author": b"".join(text(s) for s in ("Sumbrook", "Author", "1.0", "(C)", "MIT", "https://example.org")),
    "long-count": b"\x01\x03" + guid + b"\xff\xff",
}
for name, data in seeds.items():
    with open(f"{out}/{name}", "wb") as f:
        f.write(data)
PY

mkdir -p "$build/fuzz-artifacts"
cd "$work"
"$build/plugins/share/plugin_records_fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -artifact_prefix="$build/fuzz-artifacts/" -print_final_stats=1 "$work/corpus" 2>&1 | tail -n 25
exit "${PIPESTATUS[0]}"

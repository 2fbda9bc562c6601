#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + ASan + UBSan) and runs each for SECONDS (default 120).
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-120}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DERM_CORE_ONLY=ON -DERM_BUILD_TESTS=OFF -DERM_FUZZ=ON >/dev/null
cmake --build build-fuzz --target fuzz_reply_check fuzz_frame_parser
for t in fuzz_reply_check fuzz_frame_parser; do
  mkdir -p build-fuzz/corpus-$t
  echo "== $t for ${secs}s"
  build-fuzz/fuzz/$t -max_total_time="$secs" -max_len=512 -print_final_stats=1 build-fuzz/corpus-$t 2>&1 |
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|==[0-9]+==ERROR|SUMMARY|#[0-9]+ +DONE)' || true
done

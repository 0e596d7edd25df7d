#!/usr/bin/env bash
# Fuzzes the memory loader's ELF export reader for a short budget (seconds, default 60), seeded
# with the shared objects of a build (run a normal build first). Needs clang.
set -euo pipefail
cd "$(dirname "$0")/.."
budget=${1:-60}
build=${QUILM_BUILD_DIR:-build}
out="$build/fuzz"
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -Isrc \
  fuzz/ElfExports_fuzz.cpp src/Libs/MemoryModule/ElfExports.cpp -o "$out/fuzz_ElfExports"
find "$build" -name '*.so' -size -2M -exec cp {} "$out/corpus/" \;
"$out/fuzz_ElfExports" -max_total_time="$budget" -max_len=1048576 "$out/corpus"

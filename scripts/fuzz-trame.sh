#!/usr/bin/env bash
# Fuzzes the programmer link's frame reader with libFuzzer for SECONDS (60 by default).
# Builds with clang in build-fuzz; not part of the tests. Usage: bash scripts/fuzz-trame.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
secondes="${1:-60}"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DPORTIVA_FUZZ=ON -DPORTIVA_SANITIZE=ON -DPORTIVA_TESTS=OFF >/dev/null
nice cmake --build build-fuzz --target portiva-fuzz-trame
mkdir -p build-fuzz/corpus-trame
exec build-fuzz/tools/fuzztrame/portiva-fuzz-trame -max_total_time="$secondes" \
     -max_len=512 build-fuzz/corpus-trame

#!/usr/bin/env bash
# Installs what is missing, builds Portiva and its tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through CTest (its arguments go to CTest).
# With --build-only it stops once everything is built.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh postgresql lld
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPORTIVA_SANITIZE=ON >/dev/null
cmake --build build-test
[ "${1:-}" = "--build-only" ] && exit 0
ctest --test-dir build-test --output-on-failure -j "$(nproc)" "$@"

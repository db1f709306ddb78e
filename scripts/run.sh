#!/usr/bin/env bash
# Installs what is missing, builds Portiva, makes an empty database on first run and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORTIVA_TESTS=OFF >/dev/null
cmake --build build
# Makes the database that Portiva.ini names when it is missing; one that cannot be made is
# reported by the program itself at start.
build/app/portiva-base || true
exec build/app/portiva "$@"

#!/usr/bin/env bash
# Installs what is missing, builds Portiva, makes an empty database on first run and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORTIVA_TESTS=OFF >/dev/null
cmake --build build
app=build/app
base=$(sed -n 's/^[[:space:]]*[Bb][Aa][Ss][Ee][[:space:]]*=[[:space:]]*"\{0,1\}\([^"]*\)"\{0,1\}[[:space:]]*$/\1/p' "$app/Portiva.ini" | head -n 1 | tr -d '\r')
# A database that cannot be made is reported by the program itself at start.
"$app/portiva-base" "$app/${base:-base.mdb}" || true
exec "$app/portiva" "$@"

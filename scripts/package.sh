#!/usr/bin/env bash
# Builds the Debian package of Portiva: a release build without sanitizers in build-paquet/, then
# CPack's DEB generator. Prints the path of the package.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Debian's optimisation and hardening flags (what dpkg-buildflags gives a package): -O2 rather
# than CMake's -O3, which builds slower for no gain a person would see. The build's own CMake
# file puts ccache in front of the compiler when it is installed.
cmake -S . -B build-paquet -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORTIVA_TESTS=OFF \
    -DPORTIVA_SANITIZE=OFF -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection" \
    -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now" >/dev/null
# Only what the package holds: the four programs, their files and the documents.
cmake --build build-paquet ${PORTIVA_JOBS:+-j "$PORTIVA_JOBS"} --target portiva portiva-prog portiva-progsim portiva-base \
    portiva_resources portiva_documents
rm -f build-paquet/portiva_*.deb
(cd build-paquet && cpack -G DEB >/dev/null)
ls build-paquet/portiva_*.deb

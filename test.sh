#!/usr/bin/env bash
# Builds everything and runs every test: the main build with ctest, the core tests once more under
# AddressSanitizer + UndefinedBehaviorSanitizer, and a syntax check of every source of the Windows
# build against mingw-w64's and Qt's headers; before building, a check that no core source includes a
# widgets or window header. Installs missing Debian packages when run as root.
set -euo pipefail
cd "$(dirname "$0")"

. scripts/deps.sh
erm_install_deps

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
echo "== layers: core folders hold no window code, windows never call the link, no folder included back"
scripts/check_layers.sh
cmake --build build -j "$jobs"

echo "== tests"
(cd build && ctest --output-on-failure -j "$jobs")

echo "== the Debian package"
scripts/check_package.sh build

echo "== core tests with ASan + UBSan"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DERM_CORE_ONLY=ON -DERM_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j "$jobs")

echo "== the Windows build's sources against mingw-w64's and Qt's headers"
scripts/check_windows_sources.sh
echo "== all passed"

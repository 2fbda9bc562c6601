#!/usr/bin/env bash
# Checks every source of the Windows build (all of src/ but the _linux and _posix files) against
# mingw-w64's headers and Qt's headers, with warnings as errors. Syntax and types only: nothing is
# linked, so it needs no Windows Qt.
set -euo pipefail
cd "$(dirname "$0")/.."
cxx=x86_64-w64-mingw32-g++-posix  # the posix thread model has std::thread and std::mutex
qt=$(pkg-config --variable=includedir Qt6Core 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)
flags=(-std=c++20 -Wall -Wextra -Werror -fsyntax-only -Isrc -isystem "$qt")
for m in QtCore QtGui QtWidgets QtSerialPort QtCharts QtPrintSupport QtSql; do
  [ -d "$qt/$m" ] && flags+=(-isystem "$qt/$m")
done
mapfile -t sources < <(find src -name '*.cpp' ! -name '*_linux.cpp' ! -name '*_posix.cpp' | sort)
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -I{} sh -c '"$0" "$@" {} || { echo "FAILED {}"; exit 255; }' "$cxx" "${flags[@]}"
echo "ok ${#sources[@]} sources of the Windows build"

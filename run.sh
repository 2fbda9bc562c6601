#!/usr/bin/env bash
# Builds the tool and starts the window program `erm-service` against its built-in virtual instrument
# ("Соединить с" -> "Имитатором прибора"). An optional argument picks the virtual instrument:
# a profile (telescopic, fixed, pipelayer) or an adjustment file (.fjp).
# Without a display ($DISPLAY empty) it takes the window's screenshots under a virtual X server into
# ./screenshots instead and prints their paths.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
erm_install_deps
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j "$(nproc)" --target erm-service >/dev/null
PROGRAM=build/src/mainwin/erm-service
VIRTUAL=--virtual-instrument${1:+=$1}

if [ -z "${DISPLAY:-}" ]; then
  rm -rf screenshots
  mkdir -p screenshots
  xvfb-run -a "$PROGRAM" "$VIRTUAL" --screenshots screenshots 2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2)
else
  exec "$PROGRAM" "$VIRTUAL"
fi

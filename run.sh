#!/usr/bin/env bash
# Builds the tool and shows it working against the virtual instrument: starts `ermctl virtual` on a
# pseudo-terminal and reads the data-version signature and the live block from it.
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -x build/src/cli/ermctl ]; then
  ./test.sh >/dev/null 2>&1 || { echo "set-up failed; run ./test.sh to see why" >&2; exit 1; }
fi
cmake --build build -j "$(nproc)" >/dev/null
ERMCTL=build/src/cli/ermctl
coproc VI { exec "$ERMCTL" virtual --profile "${1:-telescopic}"; }
trap 'kill "$VI_PID" 2>/dev/null || true' EXIT
read -r PORT <&"${VI[0]}"
echo "virtual instrument on $PORT"
"$ERMCTL" --port "$PORT" read 0x7000 4
"$ERMCTL" --port "$PORT" read 0x82 58

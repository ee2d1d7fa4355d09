#!/usr/bin/env bash
# Starts the engine on the demo game folder that the build made. Without a
# display it runs headless for a few seconds of frames.
set -euo pipefail
build=${1:-build}
game="$build/demo-game"
[ -d "$game" ] || game="$build/minimal-game"
args=()
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "no display: running the demo headless for 600 frames"
  args=(--headless --frames 600 --click-every 30)
fi
exec "$build/emaki" "${args[@]}" "$game"

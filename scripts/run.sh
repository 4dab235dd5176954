#!/usr/bin/env bash
# Installs dependencies, builds the program and runs it. With a display it opens
# the window; without one it serves the page on http://127.0.0.1:8080/.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF
ninja -C build velmora

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/velmora "$@"
fi
exec ./build/velmora --dev-server "$@"

#!/usr/bin/env bash
# Builds the program and starts it; arguments go to the program (-windowed, -language=german, ...).
set -euo pipefail
cd "$(dirname "$0")"
bash tools/setup-debian.sh
cmake -S . -B build -G Ninja
cmake --build build --target harrowmoor demo_video
# The program looks for the interview video and its subtitles in extra/ under the working
# directory: the build makes them in build/extra/.
cd build
exec app/harrowmoor "$@"

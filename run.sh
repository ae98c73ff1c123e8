#!/usr/bin/env bash
# Builds the program and starts it; arguments go to the program (-windowed, -language=german, ...).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
(
    cd "$here"
    bash tools/setup-debian.sh
    cmake -S . -B build -G Ninja
    cmake --build build --target harrowmoor demo_video
)
# The program finds the interview video and its subtitles in build/extra/ beside it; an extra/
# folder in the working directory comes first.
exec "$here/build/harrowmoor" "$@"

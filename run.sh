#!/usr/bin/env bash
# Builds the program and starts it; arguments go to the program (-windowed, -language=german, ...).
# Installs only what building and running need; the test tools come with ./test.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
(
    cd "$here"
    bash tools/setup-debian.sh run
    # A first configuration leaves the tests out, whose packages ./test.sh installs; later ones
    # keep what build/ holds (the tests, the blobs of the original data ...).
    options=()
    [ -f build/CMakeCache.txt ] || options+=(-DHD_TESTS=OFF)
    cmake -S . -B build -G Ninja "${options[@]}"
    cmake --build build --target harrowmoor demo_video
)
# The program finds the interview video and its subtitles in build/extra/ beside it; an extra/
# folder in the working directory comes first.
exec "$here/build/harrowmoor" "$@"

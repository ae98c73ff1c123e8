#!/usr/bin/env bash
# Builds everything and runs every test, the format check and the boundary check.
#   ./test.sh              normal build in build/
#   SANITIZE=1 ./test.sh   ASan + UBSan build in build-sanitize/
#   BUILD_DIR=dir ./test.sh   build in dir instead
set -euo pipefail
cd "$(dirname "$0")"
bash tools/setup-debian.sh test

build=build
flags=()
if [ "${SANITIZE:-0}" = 1 ]; then
    build=build-sanitize
    flags+=(-DHD_SANITIZE=ON)
    # Mesa's shader-cache thread can still be writing when the leak check stops every thread at
    # exit, and the checker's tracer then crashes: the sanitized programs run without that cache.
    export MESA_SHADER_CACHE_DISABLE=true
fi
build=${BUILD_DIR:-$build}
cmake -S . -B "$build" -G Ninja -DHD_TESTS=ON -DHD_BENCH=ON "${flags[@]}"
cmake --build "$build"

status=0
bash tools/format.sh --check || status=1
bash tools/check-boundaries.sh "$build" || status=1
# Drawing tests need a display: run under a virtual one when there is none.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x720x24" ctest --test-dir "$build" --output-on-failure -j"$(nproc)" || status=1
else
    ctest --test-dir "$build" --output-on-failure -j"$(nproc)" || status=1
fi
exit $status

#!/usr/bin/env bash
# Builds the program and starts it; arguments go to the program (-windowed, -language=german, ...).
set -euo pipefail
cd "$(dirname "$0")"
bash tools/setup-debian.sh
cmake -S . -B build -G Ninja
cmake --build build --target harrowmoor
exec build/app/harrowmoor "$@"

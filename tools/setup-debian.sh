#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo-data tools need.
# Does nothing when every package is present; uses sudo when not run as root.
#   tools/setup-debian.sh          the build and the tests
#   tools/setup-debian.sh --fuzz   also clang with libFuzzer, for the fuzz configuration only
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libsdl2-dev libgl-dev libpng-dev libjpeg62-turbo-dev libogg-dev libtheora-dev libvorbis-dev
    libstb-dev
    libfreetype-dev fonts-dejavu-core
    cc65
    xvfb xauth libgl1-mesa-dri
    clang-format
)
if [ "${1:-}" = "--fuzz" ]; then
    packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
else
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

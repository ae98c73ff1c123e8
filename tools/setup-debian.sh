#!/usr/bin/env bash
# Installs the Debian packages the program needs: does nothing when every one is present, uses
# sudo when not run as root, and says which are missing when it cannot install them.
#   tools/setup-debian.sh run      building and running the program (./run.sh)
#   tools/setup-debian.sh [test]   also the tests, the benchmarks and the checks (./test.sh)
#   tools/setup-debian.sh --fuzz   also clang with libFuzzer, for the fuzz configuration
# Off Debian it installs nothing: it names what it does not find (as Debian packages; the README
# lists them by purpose) and leaves the rest to the build.
set -euo pipefail

mode=${1:-test}
case "$mode" in
run | test | --fuzz) ;;
*)
    echo "usage: $0 [run | test | --fuzz]" >&2
    exit 2
    ;;
esac

# Each entry: the Debian package and how to see it elsewhere (cmd: a command, pc: a pkg-config
# module, h: a C header, f: a file, -: not checked).
build=(
    cmake=cmd:cmake ninja-build=cmd:ninja g++=cmd:g++ pkg-config=cmd:pkg-config
    libsdl2-dev=pc:sdl2 libgl-dev=pc:gl libpng-dev=pc:libpng libjpeg62-turbo-dev=pc:libjpeg
    libstb-dev=h:stb/stb_image_write.h
    libogg-dev=pc:ogg libtheora-dev=pc:theoraenc libvorbis-dev=pc:vorbisenc
    libfreetype-dev=pc:freetype2 zlib1g-dev=pc:zlib
    fonts-dejavu-core=f:/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
    cc65=cmd:ca65
)
run=(
    libgl1-mesa-dri=-
)
test=(
    libgtest-dev=pc:gtest libgmock-dev=pc:gmock libbenchmark-dev=pc:benchmark
    xvfb=cmd:Xvfb xauth=cmd:xauth clang-format=cmd:clang-format
    desktop-file-utils=cmd:desktop-file-validate appstream=cmd:appstreamcli x11-utils=cmd:xprop
    xfonts-base=f:/usr/share/fonts/X11/misc/fonts.dir
)
fuzz=(
    clang=cmd:clang libclang-rt-dev=-
)

entries=("${build[@]}" "${run[@]}")
if [ "$mode" != run ]; then entries+=("${test[@]}"); fi
if [ "$mode" = --fuzz ]; then entries+=("${fuzz[@]}"); fi

present_elsewhere() {
    local probe=$1
    case "$probe" in
    cmd:*) command -v "${probe#cmd:}" >/dev/null 2>&1 ;;
    pc:*) pkg-config --exists "${probe#pc:}" 2>/dev/null ;;
    h:*) echo "#include <${probe#h:}>" | c++ -E -x c++ - >/dev/null 2>&1 ;;
    f:*) [ -e "${probe#f:}" ] ;;
    *) true ;;
    esac
}

describe() {
    local probe=$1
    case "$probe" in
    cmd:*) echo "the command ${probe#cmd:}" ;;
    pc:*) echo "pkg-config module ${probe#pc:}" ;;
    h:*) echo "the header ${probe#h:}" ;;
    f:*) echo "${probe#f:}" ;;
    esac
}

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
    missing=()
    for entry in "${entries[@]}"; do
        present_elsewhere "${entry#*=}" || missing+=("${entry%%=*} ($(describe "${entry#*=}"))")
    done
    if [ ${#missing[@]} -ne 0 ]; then
        echo "No apt-get here: install the equivalents of these Debian packages yourself:" >&2
        printf '  %s\n' "${missing[@]}" >&2
    fi
    exit 0
fi

missing=()
for entry in "${entries[@]}"; do
    p=${entry%%=*}
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

cannot_install() {
    echo "Cannot install the missing packages ($1): ${missing[*]}" >&2
    echo "Install them as root, for example: apt-get install ${missing[*]}" >&2
    exit 1
}

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    cannot_install "not root, and no sudo"
fi
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q || cannot_install "apt-get update failed"
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" ||
    cannot_install "apt-get install failed"

#!/usr/bin/env bash
# Checks the folder boundaries of the tree:
#  - SDL is included only in platform/;
#  - OpenGL only in gfx/gl/ and platform/;
#  - a folder's headers other than its public one (<folder>/<name of folder>.h) are included only
#    from that folder, its sub-folders and its tests (tests/<folder>/...); its test header
#    (<folder>/<name of folder>_testing.h, the entry points only tests call) also from any file
#    under tests/, and from nothing else;
#  - console/ headers are included only from console/, game/, tools/, tests/, bench/ and fuzz/;
#    inside console/, apu/ includes nothing of cpu/ or ppu/, and ppu/ nothing of cpu/ or apu/;
#  - the libraries link in one direction, each only to the layers below it (the table below),
#    so the link graph has no cycle, and a library's files include only the headers of the
#    libraries its row names.
# Usage: check-boundaries.sh [BUILD_DIR]   (the link graph is read from a configured build;
#        without one a temporary configuration is made)
set -u
cd "$(dirname "$0")/.."
fail=0
build=${1:-}

sources=$(git ls-files --cached --others --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.cc' '*.c' \
    | grep -v -E '^(build[^/]*)/')

# Libraries and what each may link: every library sits above the ones it names.
allowed='
platform:
platform_window: platform
platform_audio: platform
platform_joystick: platform
console_apu: platform
console_ppu:
console_cpu: console_ppu console_apu platform
store: platform
gfx: store platform
gfx_gl: gfx platform_window platform
game: console_cpu console_ppu console_apu gfx store platform
ui: gfx store platform
audio: game store platform_audio platform
media: audio store platform
input: game store platform_joystick platform_window platform
screens: media ui audio input game gfx store platform
app: screens ui audio input game gfx gfx_gl store platform_window platform
'

# The library a folder belongs to: its longest listed folder, '/' read as '_' (gfx/gl is gfx_gl).
library_of() {
    local d=$1 lib
    while [ "$d" != "." ] && [ -n "$d" ]; do
        lib=${d//\//_}
        if printf '%s\n' "$allowed" | grep -q "^$lib:"; then
            echo "$lib"
            return
        fi
        d=$(dirname "$d")
    done
}

for f in $sources; do
    case "$f" in platform/*) ;; *)
        if grep -n -E '#\s*include\s*[<"]SDL' "$f" >/dev/null; then
            echo "SDL outside platform/: $f"; fail=1
        fi ;;
    esac
    case "$f" in platform/* | gfx/gl/* | tests/gfx/gl/*) ;; *)
        if grep -n -E '#\s*include\s*[<"](GL/|glad|epoxy|SDL_opengl)' "$f" >/dev/null; then
            echo "OpenGL outside gfx/gl/ and platform/: $f"; fail=1
        fi ;;
    esac
    dir=$(dirname "$f")
    while read -r inc; do
        [ -z "$inc" ] && continue
        case "$inc" in */*) ;; *) continue ;; esac
        idir=$(dirname "$inc")
        [ -d "$idir" ] || continue
        base=$(basename "$inc" .h)
        [ "$base" = "$(basename "$idir")" ] && continue
        case "$dir/" in "$idir/"* | "tests/$idir/"*) continue ;; esac
        # Test support headers and every folder's test header are shared by every test folder.
        case "$f" in tests/*)
            case "$inc" in tests/*) continue ;; esac
            [ "$base" = "$(basename "$idir")_testing" ] && continue ;;
        esac
        echo "private header $inc included from $f"; fail=1
    done < <(sed -n -E 's/^\s*#\s*include\s*"([^"]+)".*/\1/p' "$f")
    # A library includes only its own headers and those of the libraries below it.
    flib=$(library_of "$dir")
    if [ -n "$flib" ]; then
        frow=$(printf '%s\n' "$allowed" | sed -n "s/^$flib: *//p")
        while read -r inc; do
            [ -z "$inc" ] && continue
            ilib=$(library_of "$(dirname "$inc")")
            [ -z "$ilib" ] || [ "$ilib" = "$flib" ] && continue
            case " $frow " in *" $ilib "*) ;; *)
                echo "$f includes $inc, which is not below $flib"; fail=1 ;;
            esac
        done < <(sed -n -E 's/^\s*#\s*include\s*"([^"]+)".*/\1/p' "$f")
    fi
    if grep -n -E '#\s*include\s*"\.\./' "$f" >/dev/null; then
        echo "include with ..: $f"; fail=1
    fi
    case "$f" in console/* | game/* | tools/* | tests/* | bench/* | fuzz/*) ;; *)
        if grep -n -E '#\s*include\s*"console/' "$f" >/dev/null; then
            echo "console/ included outside the game layer: $f"; fail=1
        fi ;;
    esac
    case "$f" in
    console/apu/*) above='cpu|ppu' ;;
    console/ppu/*) above='cpu|apu' ;;
    *) above='' ;;
    esac
    if [ -n "$above" ] && grep -n -E "#\s*include\s*\"console/($above)/" "$f" >/dev/null; then
        echo "console part included from one below it: $f"; fail=1
    fi
done

dot_dir=$(mktemp -d)
trap 'rm -rf "$dot_dir"' EXIT
if [ -n "$build" ] && [ -f "$build/CMakeCache.txt" ]; then
    (cd "$build" && cmake --graphviz="$dot_dir/deps.dot" . >/dev/null 2>&1)
else
    cmake -S . -B "$dot_dir/build" -G Ninja --graphviz="$dot_dir/deps.dot" >/dev/null 2>&1
fi
if [ ! -f "$dot_dir/deps.dot" ]; then
    echo "link graph: cannot configure the build"; fail=1
else
    edges=$(awk '/label = "/ && /octagon/ {
            match($0, /"node[0-9]+"/); id = substr($0, RSTART + 1, RLENGTH - 2)
            match($0, /label = "[^"]*"/); name[id] = substr($0, RSTART + 9, RLENGTH - 10) }
        /->/ && $1 ~ /node/ { gsub(/"/, ""); from[++n] = $1; to[n] = $3 }
        END { for (i = 1; i <= n; i++)
                if ((from[i] in name) && (to[i] in name)) print name[from[i]], name[to[i]] }' \
        "$dot_dir/deps.dot" | sort -u)
    while read -r from to; do
        [ -z "$from" ] && continue
        row=$(printf '%s\n' "$allowed" | sed -n "s/^$from: *//p")
        if ! printf '%s\n' "$allowed" | grep -q "^$from:"; then
            continue # executables, tests, tools and outside libraries
        fi
        case "$to" in *::*) continue ;; esac # outside libraries (SDL2::SDL2, OpenGL::GL, ...)
        if ! printf '%s\n' "$allowed" | grep -q "^$to:"; then continue; fi
        case " $row " in *" $to "*) ;; *)
            echo "link graph: $from links $to, which is not below it"; fail=1 ;;
        esac
    done <<<"$edges"
fi

[ $fail -eq 0 ] && echo "boundaries: ok"
exit $fail

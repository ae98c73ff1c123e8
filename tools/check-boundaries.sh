#!/usr/bin/env bash
# Checks the folder boundaries of the tree:
#  - SDL is included only in platform/;
#  - OpenGL only in gfx/gl/ and platform/;
#  - a folder's headers other than its public one (<folder>/<name of folder>.h) are included only
#    from that folder, its sub-folders and its tests (tests/<folder>/...).
set -u
cd "$(dirname "$0")/.."
fail=0

sources=$(git ls-files --cached --others --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.cc' '*.c' \
    | grep -v -E '^(build[^/]*)/')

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
        echo "private header $inc included from $f"; fail=1
    done < <(sed -n -E 's/^\s*#\s*include\s*"([^"]+)".*/\1/p' "$f")
    if grep -n -E '#\s*include\s*"\.\./' "$f" >/dev/null; then
        echo "include with ..: $f"; fail=1
    fi
done

[ $fail -eq 0 ] && echo "boundaries: ok"
exit $fail

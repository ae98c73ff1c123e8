#!/usr/bin/env bash
# Picture, sound and memory hashes of every console test program and both demo cartridges, to
# show that a change to the console leaves them all as they were.
#   tools/console-hashes.sh BUILD_DIR > before.txt     one line per image and idle-skip setting
#   tools/console-hashes.sh --compare before.txt after.txt
# Each image runs through BUILD_DIR/tools/console-run --hash-all (work RAM, last frame, sound,
# every frame, video/palette/sprite/sound RAM) with idle skipping on and off, for FRAMES frames
# (default 600) or the frames of its expect.txt when that is more, with its joypad script. The
# demo cartridges get a script that starts a game and walks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = --compare ]; then
    [ $# -eq 3 ] || { echo "usage: $0 --compare BEFORE AFTER" >&2; exit 2; }
    same=0
    differ=0
    while read -r name skip rest; do
        other=$(awk -v n="$name" -v s="$skip" '$1 == n && $2 == s { $1 = ""; $2 = ""; print }' "$3")
        if [ -z "$other" ]; then
            echo "missing  $name $skip"
            differ=$((differ + 1))
        elif [ "$(echo $other)" = "$(echo $rest)" ]; then
            same=$((same + 1))
        else
            echo "differs  $name $skip"
            echo "  before $rest"
            echo "  after  $(echo $other)"
            differ=$((differ + 1))
        fi
    done <"$2"
    echo "$same same, $differ differ"
    [ "$differ" -eq 0 ]
    exit
fi

[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR | --compare BEFORE AFTER" >&2; exit 2; }
build=$(cd "$1" && pwd)
runner=$build/tools/console-run
[ -x "$runner" ] || { echo "no $runner (build the console-run target)" >&2; exit 2; }
frames=${FRAMES:-600}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/demo.input" <<'EOF'
# title: Start; then walk the field and press the action buttons, finish with Select+L (the
# first game's Select, the second's L)
40 1 Start
42 1 none
80 1 Right
140 1 Down
200 1 Left+A
202 1 Left
260 1 Up+B
262 1 Up
300 1 Up+Y
302 1 Up
320 1 Right+Down+X
322 1 Right+Down
400 1 Select+L
402 1 none
460 1 Right
540 1 Down+Left
EOF

# name, image, frames, input script (or -)
list=$work/list
: >"$list"
for image in "$build"/tests/roms/*.sfc; do
    name=$(basename "$image" .sfc)
    area=${name%%_*}
    program=${name#*_}
    expect=$root/tests/roms/$area/$program/expect.txt
    n=$frames
    input=-
    if [ -f "$expect" ]; then
        own=$(awk '$1 == "frames" { print $2 }' "$expect")
        [ -n "$own" ] && [ "$own" -gt "$n" ] && n=$own
        script=$(awk '$1 == "input" { print $2 }' "$expect")
        [ -n "$script" ] && input=$(dirname "$expect")/$script
    fi
    echo "$name $image $n $input" >>"$list"
done
for game in quovels tovik; do
    image=$build/data/carts/roms/$game.rom
    [ -f "$image" ] && echo "demo_$game $image $frames $work/demo.input" >>"$list"
done

run_one() {
    local runner=$1 name=$2 image=$3 n=$4 input=$5 skip
    for skip in on off; do
        local args=(--frames "$n" --hash-all)
        [ "$input" != - ] && args+=(--input "$input")
        [ "$skip" = off ] && args+=(--no-idle-skip)
        echo "$name idle_$skip $("$runner" "${args[@]}" "$image" 2>/dev/null || echo "exit $?")"
    done
}
export -f run_one
xargs -P "${JOBS:-4}" -L 1 bash -c 'run_one "$0" "$@"' "$runner" <"$list" | sort

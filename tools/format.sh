#!/usr/bin/env bash
# Formats the tree in place (--check: report files that differ and fail).
set -u
cd "$(dirname "$0")/.."
files=$(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp' '*.c' | grep -v -E '^build')
if [ "${1:-}" = "--check" ]; then
    bad=0
    for f in $files; do
        if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
            echo "not formatted: $f"; bad=1
        fi
    done
    [ $bad -eq 0 ] && echo "format: ok"
    exit $bad
fi
[ -n "$files" ] && clang-format -i $files
exit 0

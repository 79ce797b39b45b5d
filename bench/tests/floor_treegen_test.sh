#!/usr/bin/env bash
# Generates each tree shape and checks its folders, depth and sizes; then has
# the floor make each tree again and checks it made the same folders and the
# same file names and sizes.
# usage: floor_treegen_test.sh TREEGEN FLOOR
set -uo pipefail

TREEGEN=$1
FLOOR=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-floor-test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

expect() { # NAME EXPECTED ACTUAL
    [ "$2" = "$3" ] || fail "$1: expected $2, got $3"
}

# Folders and files relative to ROOT, each file with its size.
listing() { (cd "$1" && find . -mindepth 1 -printf '%y %p %s\n' | sed 's/^d \(.*\) [0-9]*$/d \1/' | sort); }

make_tree() { # NAME ARGS...
    local name=$1
    shift
    "$TREEGEN" make "$WORK/$name" "$@" || fail "$name: treegen failed"
}

make_tree tree --files 300 --folders 30 --big 1 --big-mib 1 --seed 1
expect "tree: files" 301 "$(find "$WORK/tree" -type f | wc -l)"
expect "tree: leaf folders" 30 "$(find "$WORK/tree" -mindepth 3 -type d | wc -l)"
expect "tree: big file" 1048576 "$(stat -c %s "$WORK/tree/big0.bin")"

make_tree flat --files 200 --layout flat --min-kib 1 --max-kib 16 --big 0 --seed 2
expect "flat: files in the root" 200 "$(find "$WORK/flat" -maxdepth 1 -type f | wc -l)"
expect "flat: folders" 0 "$(find "$WORK/flat" -mindepth 1 -type d | wc -l)"
expect "flat: sizes outside 1-16 KiB" 0 "$(find "$WORK/flat" -type f \( -size -1024c -o -size +16384c \) | wc -l)"

make_tree deep --files 500 --layout deep --depth 50 --folders 100 --min-kib 1 --max-kib 2 --big 0 --seed 3
expect "deep: chains" 2 "$(find "$WORK/deep" -mindepth 1 -maxdepth 1 -type d | wc -l)"
expect "deep: deepest level" 50 "$(cd "$WORK/deep" && find . -type d | awk -F/ '{ print NF - 1 }' | sort -n | tail -1)"
expect "deep: folders without files" 0 "$(find "$WORK/deep" -type d -empty | wc -l)"

make_tree empty --files 100 --folders 7 --min-kib 0 --max-kib 0 --big 0 --seed 4
expect "empty: files" 100 "$(find "$WORK/empty" -type f -empty | wc -l)"

"$TREEGEN" make "$WORK/bad" --min-kib 4 --max-kib 2 2>/dev/null && fail "a smallest size above the largest was taken"
"$TREEGEN" make "$WORK/bad" --layout round 2>/dev/null && fail "an unknown layout was taken"

for name in tree flat deep empty; do
    mkdir "$WORK/$name.copy"
    "$FLOOR" --threads 4 --time-file "$WORK/$name.us" "$WORK/$name" "$WORK/$name.copy" >/dev/null ||
        fail "$name: the floor failed"
    [ "$(listing "$WORK/$name")" = "$(listing "$WORK/$name.copy")" ] || fail "$name: the floor made another tree"
    grep -qsx '[0-9][0-9]*' "$WORK/$name.us" || fail "$name: no time in the time file"
done

# A destination that already holds a file is a failure, not a silent skip.
"$FLOOR" "$WORK/flat" "$WORK/flat.copy" 2>/dev/null && fail "the floor wrote over existing files"
"$FLOOR" "$WORK/flat" 2>/dev/null
expect "floor with one path: status" 2 $?

[ "$failures" -eq 0 ] && echo "all floor and tree generator checks passed"
exit $((failures > 0))

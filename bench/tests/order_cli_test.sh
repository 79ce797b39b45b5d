#!/usr/bin/env bash
# Runs the order tool as the benchmark runs it and checks the lines it reads:
# a plan repeats with its seed, every round holds each tool once, the tools
# set apart come last with a warm-up of their own, and a bad line is refused.
# usage: order_cli_test.sh ORDER
set -uo pipefail

ORDER=$1
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

plan() { "$ORDER" --seed "$1" --stream "$2" --runs 4 full_driver full_cp full_xargs --apart full_rclone; }

first=$(plan 17 3)
[ "$first" = "$(plan 17 3)" ] || fail "the same seed and stream gave another plan"
[ "$first" != "$(plan 18 3)" ] || fail "another seed gave the same plan"
[ "$first" != "$(plan 17 4)" ] || fail "another stream gave the same plan"

expected_kinds="warm-up counted counted counted counted warm-up counted counted counted counted"
[ "$(echo "$first" | cut -d ' ' -f 1 | tr '\n' ' ' | sed 's/ $//')" = "$expected_kinds" ] ||
    fail "rounds not a warm-up and four counted ones per group: $(echo "$first" | cut -d ' ' -f 1 | tr '\n' ' ')"
echo "$first" | head -5 | while read -r _ tools; do
    [ "$(echo "$tools" | tr ' ' '\n' | sort | tr '\n' ' ')" = "full_cp full_driver full_xargs " ] ||
        echo "round without each tool once: $tools"
done | grep . >&2 && fail "a round of the main group lacks a tool or holds one twice"
[ "$(echo "$first" | tail -5 | cut -d ' ' -f 2- | sort -u)" = full_rclone ] ||
    fail "the last five rounds are not full_rclone's alone"

# The counted rounds of the main group: each tool first once at least.
firsts=$(echo "$first" | sed -n 2,5p | cut -d ' ' -f 2 | sort -u | wc -l)
[ "$firsts" -eq 3 ] || fail "only $firsts tools ever run first"

for bad in "--stream 1 --runs 2 a" "--seed x --runs 2 a" "--seed 1 --runs 0 a" "--seed 1 --runs 2" \
    "--seed 1 --runs 2 --fast a" "--seed 1 --runs 2 --apart"; do
    # shellcheck disable=SC2086
    "$ORDER" $bad >/dev/null 2>&1
    [ $? -eq 2 ] || fail "not refused: $bad"
done

[ "$failures" -eq 0 ] && echo "all order checks passed"
exit $((failures > 0))

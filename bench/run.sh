#!/usr/bin/env bash
# Times the copy driver against rsync and cp -a on a generated tree and prints
# a table of medians and ratios and the driver's peak memory.
#
# usage: bash bench/run.sh BUILD [--files N] [--runs N]
#
# Every scenario is one function scenario_NAME listed in SCENARIOS. A scenario
# sets up its own state, calls `measure PREPARE TOOL...` (each TOOL a function
# that runs one command through `timed`; PREPARE runs untimed before every
# single run so each starts from the same state), then `add_row` for the
# table. Scenarios must leave $SRC as they found it. Rows whose label begins
# with "driver" count towards the peak-memory line of the driver.
set -euo pipefail

usage() {
    echo "usage: bash bench/run.sh BUILD [--files N] [--runs N]" >&2
    exit 2
}

[ $# -ge 1 ] || usage
[ -d "$1" ] || { echo "run.sh: build folder $1 not found" >&2; exit 2; }
BUILD=$(cd "$1" && pwd)
shift
FILES=20000
RUNS=5
while [ $# -gt 0 ]; do
    case $1 in
        --files) [ $# -ge 2 ] || usage; FILES=$2; shift 2 ;;
        --runs) [ $# -ge 2 ] || usage; RUNS=$2; shift 2 ;;
        *) usage ;;
    esac
done
[[ $FILES =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: --files needs a positive number" >&2; exit 2; }
[[ $RUNS =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: --runs needs a positive number" >&2; exit 2; }

DRIVER=$BUILD/bench/quorvel-driver
TREEGEN=$BUILD/bench/quorvel-treegen
PEAKRSS=$BUILD/bench/quorvel-peakrss
for tool in "$DRIVER" "$TREEGEN" "$PEAKRSS"; do
    [ -x "$tool" ] || { echo "run.sh: $tool missing; build first (make build)" >&2; exit 1; }
done
command -v rsync >/dev/null || { echo "run.sh: rsync missing (tools/install-deps.sh installs it)" >&2; exit 1; }

RSS_LIMIT_KIB=$((64 * 1024))
SCENARIOS=(full_copy rerun_date_check synchronize)

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-bench.XXXXXX")
cleanup() {
    chmod -R u+w "$WORK" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
SRC=$WORK/src
DST=$WORK/dst
ROWS=()
FAILED=0
DRIVER_PEAK_KIB=0
COUNTING=0
CURRENT_TOOL=none

note() { echo "== $*" >&2; }

now_us() { echo "${EPOCHREALTIME/./}"; }

# timed COMMAND...: runs the command under the peak-memory runner; appends its
# wall time (microseconds) and peak memory (KiB) to the current tool's files.
timed() {
    local start end
    start=$(now_us)
    if ! "$PEAKRSS" "$WORK/rss" "$@" >"$WORK/last.out" 2>"$WORK/last.err"; then
        echo "run.sh: failed: $*" >&2
        head -5 "$WORK/last.err" >&2
        FAILED=1
        return 0
    fi
    end=$(now_us)
    if [ "$COUNTING" = 1 ]; then
        echo $((end - start)) >>"$WORK/times.$CURRENT_TOOL"
        cat "$WORK/rss" >>"$WORK/rss.$CURRENT_TOOL"
    fi
}

# measure PREPARE TOOL...: one warm-up round, then RUNS counted rounds; the
# tools take turns within a round so a drift of the machine hits all alike.
measure() {
    local prepare=$1 round tool
    shift
    for tool in "$@"; do
        rm -f "$WORK/times.$tool" "$WORK/rss.$tool"
    done
    for ((round = 0; round <= RUNS; round++)); do
        COUNTING=$((round > 0 ? 1 : 0))
        for tool in "$@"; do
            "$prepare"
            CURRENT_TOOL=$tool
            "$tool"
        done
    done
}

median_us() { sort -n "$WORK/times.$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
peak_kib() { sort -n "$WORK/rss.$1" | tail -1; }

# add_row SCENARIO LABEL TOOL PEER_LABEL PEER_TOOL TARGET
add_row() {
    local scenario=$1 label=$2 tool=$3 peer_label=$4 peer=$5 target=$6
    local ours theirs peak
    ours=$(median_us "$tool")
    theirs=$(median_us "$peer")
    peak=$(peak_kib "$tool")
    if [[ $label == driver* ]] && [ "$peak" -gt "$DRIVER_PEAK_KIB" ]; then
        DRIVER_PEAK_KIB=$peak
    fi
    ROWS+=("$(awk -v s="$scenario" -v l="$label" -v a="$ours" -v pl="$peer_label" -v b="$theirs" \
        -v t="$target" -v m="$peak" 'BEGIN {
            r = a / b
            printf "| %-40s | %-26s | %8.3f s | %-22s | %8.3f s | %6.3f | <= %-4s %-4s | %6.1f MiB |",
                s, l, a / 1e6, pl, b / 1e6, r, t, (r <= t ? "ok" : "OVER"), m / 1024 }')")
    note "${ROWS[-1]}"
}

empty_destination() {
    rm -rf "$DST"
    mkdir "$DST"
    sync
}

nothing_to_prepare() { :; }

# The driver's result against the source: same files, same contents.
verify_mirror() {
    if ! diff -rq "$1" "$2" >"$WORK/diff.out" 2>&1; then
        echo "run.sh: $3: destination differs from source:" >&2
        head -5 "$WORK/diff.out" >&2
        FAILED=1
    fi
}

expect_copied_count() {
    if ! grep -q "コピーしたファイルの数　：【 $1 】" "$WORK/last.out"; then
        echo "run.sh: $2: the driver's report does not say $1 copied:" >&2
        cat "$WORK/last.out" >&2
        FAILED=1
    fi
}

# --- scenarios -------------------------------------------------------------

full_driver() { timed "$DRIVER" "$SRC" "$DST"; }
full_rsync() { timed rsync -a "$SRC/" "$DST/"; }
full_cp() { timed cp -a "$SRC/." "$DST/"; }

scenario_full_copy() {
    note "full copy into an empty destination"
    empty_destination
    COUNTING=0 full_driver
    verify_mirror "$SRC" "$DST" "full copy"
    measure empty_destination full_driver full_rsync full_cp
    add_row "full copy into an empty destination" "driver" full_driver "rsync -a" full_rsync 0.6
    add_row "full copy into an empty destination" "driver" full_driver "cp -a" full_cp 1.25
    rm -rf "$DST"
}

rerun_driver() { timed "$DRIVER" --date-check "$SRC" "$DST"; }
rerun_rsync() { timed rsync -a "$SRC/" "$DST/"; }

scenario_rerun_date_check() {
    note "unchanged re-run with the date check"
    rm -rf "$DST"
    cp -a "$SRC" "$DST"
    sync
    COUNTING=0 rerun_driver
    expect_copied_count 0 "unchanged re-run"
    measure nothing_to_prepare rerun_driver rerun_rsync
    add_row "unchanged re-run, date check on" "driver --date-check" rerun_driver "rsync -a (re-run)" rerun_rsync 0.8
    rm -rf "$DST"
}

sync_driver() { timed "$DRIVER" --sync --no-trash "$SYNC_SRC" "$DST"; }
sync_driver_dated() { timed "$DRIVER" --sync --date-check --no-trash "$SYNC_SRC" "$DST"; }
sync_rsync() { timed rsync -a --delete "$SYNC_SRC/" "$DST/"; }

stale_destination() {
    rm -rf "$DST"
    cp -a "$WORK/stale" "$DST"
    sync
}

scenario_synchronize() {
    note "synchronize after changing 5 % of the source and adding 5 % destination-only files"
    SYNC_SRC=$WORK/sync-src
    cp -a "$SRC" "$SYNC_SRC"
    cp -a "$SRC" "$WORK/stale"
    note "changed $("$TREEGEN" change "$SYNC_SRC" --percent 5 --seed 2) source files," \
        "added $("$TREEGEN" orphans "$WORK/stale" --percent 5 --seed 3) destination-only files"
    stale_destination
    COUNTING=0 sync_driver
    verify_mirror "$SYNC_SRC" "$DST" "synchronize"
    measure stale_destination sync_driver sync_driver_dated sync_rsync
    add_row "synchronize (5 % changed, 5 % orphans)" "driver --sync" sync_driver "rsync -a --delete" sync_rsync 0.6
    add_row "synchronize (5 % changed, 5 % orphans)" "driver --sync --date-check" sync_driver_dated \
        "rsync -a --delete" sync_rsync 0.6
    rm -rf "$DST" "$SYNC_SRC" "$WORK/stale"
}

# --- through the main window -------------------------------------------------
# The same full copy and unchanged re-run, started from the main window on the
# offscreen platform with the progress line live. The window's figure is the
# run itself, from the click on the execute button to the result box, so the
# toolkit's start-up (about 50 ms, paid once a session) stays out of it.

WINDOW_DRIVER=$BUILD/bench/quorvel-window-driver

window_timed() {
    local times=$WORK/times.$CURRENT_TOOL before=0
    [ -f "$times" ] && before=$(wc -l <"$times")
    rm -f "$WORK/window.us"
    timed "$WINDOW_DRIVER" --time-file "$WORK/window.us" "$@"
    # Replace the process's wall time by the run's own time.
    if [ -f "$times" ] && [ "$(wc -l <"$times")" -gt "$before" ] && [ -s "$WORK/window.us" ]; then
        sed -i '$d' "$times"
        cat "$WORK/window.us" >>"$times"
    fi
}

window_full() { window_timed "$SRC" "$DST"; }
window_rerun() { window_timed --date-check "$SRC" "$DST"; }

scenario_main_window() {
    if [ ! -x "$WINDOW_DRIVER" ]; then
        note "main window: $WINDOW_DRIVER missing (built with the user interface only); skipped"
        return 0
    fi
    note "full copy and unchanged re-run through the main window"
    empty_destination
    COUNTING=0 window_full
    verify_mirror "$SRC" "$DST" "main window full copy"
    measure empty_destination full_driver window_full
    add_row "full copy, through the main window" "window" window_full "driver" full_driver 1.15
    rm -rf "$DST"
    cp -a "$SRC" "$DST"
    sync
    COUNTING=0 window_rerun
    expect_copied_count 0 "main window re-run"
    measure nothing_to_prepare rerun_driver window_rerun
    add_row "unchanged re-run, through the main window" "window --date-check" window_rerun "driver --date-check" \
        rerun_driver 1.15
    rm -rf "$DST"
}
SCENARIOS+=(main_window)

# --- system calls -----------------------------------------------------------
# Counted once, not timed: every call of the driver and its workers during a
# full copy into an empty destination, per copied file.

SYSCALLS_LINE="system calls per copied file: not counted (strace missing)"

count_syscalls() {
    command -v strace >/dev/null || return 0
    empty_destination
    if ! strace -c -f -o "$WORK/strace.out" "$DRIVER" "$SRC" "$DST" >/dev/null 2>&1; then
        SYSCALLS_LINE="system calls per copied file: not counted (the traced run failed)"
        return 0
    fi
    local files calls
    files=$(find "$SRC" -type f | wc -l)
    calls=$(awk '$NF == "total" { print $4 }' "$WORK/strace.out")
    SYSCALLS_LINE=$(awk -v c="$calls" -v f="$files" 'BEGIN { printf "system calls per copied file (full copy, strace -c -f): %.2f (%d calls, %d files)", c / f, c, f }')
    note "$SYSCALLS_LINE"
    rm -rf "$DST"
}
SCENARIOS+=(syscalls)
scenario_syscalls() { count_syscalls; }

# --- main ------------------------------------------------------------------

print_table() {
    echo
    echo "Quorvel copy benchmark: $FILES files of 1-64 KiB in 400 folders + 4 x 32 MiB; median of $RUNS runs after one warm-up"
    printf '| %-40s | %-26s | %10s | %-22s | %10s | %6s | %-12s | %10s |\n' \
        "scenario" "tool" "median" "compared with" "median" "ratio" "target" "tool RSS"
    printf '|%s|%s|%s|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..42})" "$(printf -- '-%.0s' {1..28})" \
        "$(printf -- '-%.0s' {1..12})" "$(printf -- '-%.0s' {1..24})" "$(printf -- '-%.0s' {1..12})" \
        "$(printf -- '-%.0s' {1..8})" "$(printf -- '-%.0s' {1..14})" "$(printf -- '-%.0s' {1..12})"
    printf '%s\n' "${ROWS[@]}"
    echo "$SYSCALLS_LINE"
    awk -v k="$DRIVER_PEAK_KIB" -v limit="$RSS_LIMIT_KIB" 'BEGIN {
        printf "driver peak memory (RSS): %.1f MiB, limit %.0f MiB: %s\n", k / 1024, limit / 1024, (k < limit ? "ok" : "OVER") }'
}

main() {
    note "generating $FILES files in 400 folders plus 4 files of 32 MiB under $WORK"
    mkdir "$SRC"
    "$TREEGEN" make "$SRC" --files "$FILES" --folders 400 --big 4 --big-mib 32 --seed 1
    sync
    local scenario
    for scenario in "${SCENARIOS[@]}"; do
        "scenario_$scenario"
    done
    print_table
    if [ "$FAILED" -ne 0 ]; then
        echo "some runs failed or gave a wrong result; see the messages above" >&2
        return 1
    fi
}

# Bash reads a script as it runs it; with everything in functions and this one
# line last, an edit of the file during a long run cannot derail the run.
main; exit $?

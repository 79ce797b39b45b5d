#!/usr/bin/env bash
# Times the copy driver against its peers on generated trees and prints a
# table of medians, microseconds per file and ratios, and the driver's peak
# memory.
#
# usage: bash bench/run.sh BUILD [--files N] [--runs N] [--scale F] [--large]
#                            [--only NAME,...] [--seed N]
#
#   --files N   files of the 20,000-file tree (default 20000)
#   --runs N    counted runs per tool after one warm-up (default 5)
#   --scale F   multiplies every tree's file count (0.1 for a quick look)
#   --large     adds the tree of 1,000,000 empty files (long: every peer, six rounds)
#   --only      runs only the named scenarios, e.g. --only many_full_copy,million;
#               --only ntfs_drive,sshfs_share times the USB drive and the share alone
#   --seed N    the seed of the tools' order (default: a new one, printed with the table)
#
# The tools take turns in a new order every round, drawn from the seed (see
# bench/order): within each block of counted rounds every tool runs once in
# every position, and no tool keeps following the same one, so no tool
# measures another's after-effects every time. rclone leaves the machine slow
# for a while after it wrote a tree, so its runs (any tool with "rclone" in
# its name) come in rounds of their own after all the others' of the same
# measurement, followed by a settle step before anything else is timed: a
# sync, the page cache dropped when run as root, and a wait until the disk
# has had no write for two seconds (at most 30 s; other programs may keep it
# busy). The table gives the load average (1 minute) read before each row's
# measurement started: a busy machine shows there.
#
# Removals of the synchronize runs never reach the user's trash: the driver
# runs them with --no-trash, and every tool runs with XDG_DATA_HOME inside
# the benchmark's own folder.
#
# Peers: cp -a, rsync -a, rclone (16 transfers and checkers), xargs -P<cores>
# (a check: rclone check, diff -rq)
# cp -a over the tree's top-level entries, and the floor: the same folders and
# files made from <cores> threads that each take whole folders; for large
# files also dd oflag=direct, the disk's direct-write rate. A driver run
# that writes flushes the destination's file system before it reports, so
# every peer of a full copy or a synchronize is timed with the same flush
# after it (`sync -f DEST`; the floor's --flush); re-runs write nothing and
# flush nothing on either side. The targets
# against xargs and rclone are ratios against parallel peers, so on a machine
# with few cores they shrink with the machine by themselves; the table's first
# line names the number of cores.
#
# Every scenario is one function scenario_NAME listed in SCENARIOS. A scenario
# picks its tree with `use_tree`, sets up its own state, calls `measure PREPARE
# TOOL...` (each TOOL a function that runs one command through `timed`;
# PREPARE runs untimed before every single run so each starts from the same
# state), then `add_row` for the table. Scenarios must leave their tree as they
# found it. Rows whose label begins with "driver" count towards the
# peak-memory line of the driver, except on the tree of --large, which gets a
# line of its own.
set -euo pipefail

usage() {
    cat >&2 <<'EOF'
usage: bash bench/run.sh BUILD [--files N] [--runs N] [--scale F] [--large] [--only NAME,...] [--seed N]
  --files N   files of the 20,000-file tree (default 20000)
  --runs N    counted runs per tool after one warm-up (default 5)
  --scale F   multiplies every tree's file count (0.1 for a quick look)
  --large     adds the tree of 1,000,000 empty files (long: every peer, six rounds)
  --only      runs only the named scenarios (see SCENARIOS in this script)
  --seed N    the seed of the tools' order in every round (default: a new one, printed)
EOF
    exit 2
}

[ $# -ge 1 ] && [ "$1" != --help ] || usage
[ -d "$1" ] || { echo "run.sh: build folder $1 not found" >&2; exit 2; }
BUILD=$(cd "$1" && pwd)
shift
FILES=20000
RUNS=5
SCALE=1
LARGE=0
ONLY=
SEED=$((SRANDOM % 1000000))
while [ $# -gt 0 ]; do
    case $1 in
        --files) [ $# -ge 2 ] || usage; FILES=$2; shift 2 ;;
        --runs) [ $# -ge 2 ] || usage; RUNS=$2; shift 2 ;;
        --scale) [ $# -ge 2 ] || usage; SCALE=$2; shift 2 ;;
        --large) LARGE=1; shift ;;
        --only) [ $# -ge 2 ] || usage; ONLY=$2; shift 2 ;;
        --seed) [ $# -ge 2 ] || usage; SEED=$2; shift 2 ;;
        *) usage ;;
    esac
done
[[ $FILES =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: --files needs a positive number" >&2; exit 2; }
[[ $RUNS =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: --runs needs a positive number" >&2; exit 2; }
[[ $SEED =~ ^[0-9]{1,18}$ ]] || { echo "run.sh: --seed needs a number" >&2; exit 2; }
[[ $SCALE =~ ^([0-9]+\.?[0-9]*|\.[0-9]+)$ ]] && awk -v s="$SCALE" 'BEGIN { exit !(s > 0) }' ||
    { echo "run.sh: --scale needs a positive number" >&2; exit 2; }

# scaled N: N times --scale, at least 1.
scaled() { awk -v n="$1" -v s="$SCALE" 'BEGIN { v = int(n * s + 0.5); print (v < 1 ? 1 : v) }'; }

# count N: N with thousands separators.
count() { echo "$1" | sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/' -e 'ta'; }

CORES=$(nproc)
DRIVER=$BUILD/bench/quorvel-driver
TREEGEN=$BUILD/bench/quorvel-treegen
PEAKRSS=$BUILD/bench/quorvel-peakrss
FLOOR=$BUILD/bench/quorvel-floor
ORDER=$BUILD/bench/quorvel-order
for tool in "$DRIVER" "$TREEGEN" "$PEAKRSS" "$FLOOR" "$ORDER"; do
    [ -x "$tool" ] || { echo "run.sh: $tool missing; build first (make build)" >&2; exit 1; }
done
for peer in rsync rclone; do
    command -v $peer >/dev/null || { echo "run.sh: $peer missing (tools/install-deps.sh installs it)" >&2; exit 1; }
done

RSS_LIMIT_KIB=$((64 * 1024))

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-bench.XXXXXX")
cleanup() {
    stop_busy_loops
    unmount_drive
    stop_share_server
    chmod -R u+w "$WORK" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
SRC=$WORK/src
DST=$WORK/dst
ROWS=()
TREES=()
EXTRA_LINES=()
FAILED=0
DRIVER_PEAK_KIB=0
COUNTING=0
CURRENT_TOOL=none
FILE_COUNT=0    # files in the tree the current scenario copies
TOP_LIST=       # the tree's top-level entries, NUL-separated, for xargs
LARGE_TREE=0    # 1 while the scenario of --large runs
declare -A TOOL_FILES=()
declare -A TOOL_LOAD=()   # the load average before the tool's measurement
MEASUREMENTS=0            # measurements so far: each draws its own order
BUSY_LOOPS=()             # pids of the busy loops while a loaded run is timed
# rclone wants a configuration file even for local paths.
export RCLONE_CONFIG=$WORK/rclone.conf
: >"$RCLONE_CONFIG"
# Whatever a tool would put in the desktop trash lands in the benchmark's folder.
export XDG_DATA_HOME=$WORK/data
mkdir -p "$XDG_DATA_HOME"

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

load_average() { cut -d ' ' -f 1 /proc/loadavg; }

# measure PREPARE TOOL...: one warm-up round, then RUNS counted rounds; the
# tools take turns within a round, in the order quorvel-order draws for this
# measurement, so a drift of the machine hits all alike. Tools with "rclone"
# in their name get their rounds after the others', then the machine settles.
measure() {
    local prepare=$1 tool kind apart=0 line
    shift
    local order_args=(--seed "$SEED" --stream "$MEASUREMENTS" --runs "$RUNS")
    MEASUREMENTS=$((MEASUREMENTS + 1))
    for tool in "$@"; do
        rm -f "$WORK/times.$tool" "$WORK/rss.$tool"
        TOOL_FILES[$tool]=$FILE_COUNT
        TOOL_LOAD[$tool]=$(load_average)
        if [[ $tool == *rclone* ]]; then
            order_args+=(--apart "$tool")
            apart=1
        else
            order_args+=("$tool")
        fi
    done
    local rounds=()
    mapfile -t rounds < <("$ORDER" "${order_args[@]}")
    [ ${#rounds[@]} -gt 0 ] || { echo "run.sh: quorvel-order gave no rounds" >&2; exit 1; }
    for line in "${rounds[@]}"; do
        read -r kind line <<<"$line"
        COUNTING=$([ "$kind" = counted ] && echo 1 || echo 0)
        echo "$kind: $line" >>"$WORK/order.log"
        for tool in $line; do
            # The rclone group's load is read when it starts, after the others.
            [ "$COUNTING" = 1 ] || [[ $tool != *rclone* ]] || TOOL_LOAD[$tool]=$(load_average)
            "$prepare"
            CURRENT_TOOL=$tool
            "$tool"
        done
    done
    [ "$apart" = 0 ] || settle
}

# The write rate of the disk that holds the benchmark's folder, in sectors
# since boot; empty when the disk gives no statistics.
sectors_written() {
    local device
    device=$(stat -c '%Hd:%Ld' "$WORK")
    awk '{ print $7 }' "/sys/dev/block/$device/stat" 2>/dev/null || true
}

# settle: after rclone's runs, before anything else is timed. Its dirty pages
# and cached trees go (caches only as root), then the disk gets up to 30 s
# until it has written nothing for two seconds running.
settle() {
    local quiet=0 waited=0 before after
    if [ "$(id -u)" = 0 ]; then cold_caches; else sync; fi
    before=$(sectors_written)
    [ -n "$before" ] || { sleep 2; return 0; }
    while [ "$quiet" -lt 2 ] && [ "$waited" -lt 30 ]; do
        sleep 1
        waited=$((waited + 1))
        after=$(sectors_written)
        if [ "$after" = "$before" ]; then quiet=$((quiet + 1)); else quiet=0; fi
        before=$after
    done
    note "settled after rclone's runs in $waited s"
}

median_us() { sort -n "$WORK/times.$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
peak_kib() { sort -n "$WORK/rss.$1" | tail -1; }

# add_row SCENARIO LABEL TOOL PEER_LABEL PEER_TOOL TARGET
# The ratio is of the times per file, which for two tools on one tree is the
# ratio of their medians. TARGET "-" prints the ratio without a verdict.
add_row() {
    local scenario=$1 label=$2 tool=$3 peer_label=$4 peer=$5 target=$6
    local ours theirs peak
    if [ ! -s "$WORK/times.$tool" ] || [ ! -s "$WORK/times.$peer" ]; then
        ROWS+=("$(printf '| %-46s | %-26s | no completed run of it or of %s' "$scenario" "$label" "$peer_label")")
        FAILED=1
        note "${ROWS[-1]}"
        return 0
    fi
    ours=$(median_us "$tool")
    theirs=$(median_us "$peer")
    peak=$(peak_kib "$tool")
    if [[ $label == driver* ]] && [ "$LARGE_TREE" = 0 ] && [ "$peak" -gt "$DRIVER_PEAK_KIB" ]; then
        DRIVER_PEAK_KIB=$peak
    fi
    ROWS+=("$(awk -v s="$scenario" -v l="$label" -v a="$ours" -v fa="${TOOL_FILES[$tool]}" -v pl="$peer_label" \
        -v b="$theirs" -v fb="${TOOL_FILES[$peer]}" -v t="$target" -v m="$peak" -v load="${TOOL_LOAD[$tool]}" 'BEGIN {
            ua = a / fa; ub = b / fb; r = ua / ub
            verdict = (t == "-") ? "-" : sprintf("<= %-4s %-4s", t, (r <= t ? "ok" : "OVER"))
            printf "| %-46s | %-26s | %8.3f s | %8.2f | %-28s | %8.3f s | %8.2f | %6.3f | %-12s | %6.1f MiB | %6.2f |",
                s, l, a / 1e6, ua, pl, b / 1e6, ub, r, verdict, m / 1024, load }')")
    note "${ROWS[-1]}"
}

# tree_folder NAME: where the tree NAME lies.
tree_folder() { echo "$WORK/tree.$1"; }

# make_tree NAME DESCRIPTION TREEGEN_ARGS...: generates the tree once.
make_tree() {
    local name=$1 description=$2 root
    shift 2
    root=$(tree_folder "$name")
    [ -d "$root" ] && return 0
    note "generating $description under $root"
    "$TREEGEN" make "$root" "$@"
    TREES+=("$description")
    sync
}

# use_tree NAME: the scenario's source from here on.
use_tree() {
    SRC=$(tree_folder "$1")
    FILE_COUNT=$(find "$SRC" -type f | wc -l)
    TOP_LIST=$WORK/top.$1
    find "$SRC" -mindepth 1 -maxdepth 1 -print0 >"$TOP_LIST"
}

drop_tree() { remove_folder "$(tree_folder "$1")"; }

# remove_folder DIR: rm -rf, in parallel over DIR's top-level entries.
remove_folder() {
    [ -e "$1" ] || return 0
    local entries batch
    find "$1" -mindepth 1 -maxdepth 1 -print0 >"$WORK/remove.list"
    entries=$(tr -cd '\0' <"$WORK/remove.list" | wc -c)
    batch=$((entries / (CORES * 4) + 1))
    xargs -0 -r -a "$WORK/remove.list" -P "$CORES" -n "$batch" rm -rf
    rm -rf "$1"
}

# parallel_copy FROM TO: cp -a FROM TO, in parallel over FROM's top-level
# entries; TO must not exist.
parallel_copy() {
    mkdir "$2"
    find "$1" -mindepth 1 -maxdepth 1 -print0 >"$WORK/copy.list"
    xargs -0 -r -a "$WORK/copy.list" -P "$CORES" -n 1 cp -a -t "$2"
    touch -r "$1" "$2"
}

# warm_source DIR: reads every file of DIR once. The machine may drop pages
# that were not touched for a few seconds (proactive reclaim); a tool that
# follows one that did not read the source (the floor) would otherwise read
# it from the disk while the others read it from memory.
warm_source() { find "$1" -type f -print0 | xargs -0 -r -P "$CORES" -n 512 cat >/dev/null; }

empty_destination() {
    remove_folder "$DST"
    mkdir "$DST"
    warm_source "$SRC"
    sync
}

nothing_to_prepare() { :; }

# Every tool reads from the disk (root only: the caller checks).
cold_caches() {
    sync
    echo 3 >/proc/sys/vm/drop_caches
}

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

# --- the 20,000-file tree ----------------------------------------------------

base_tree() {
    make_tree base "$(count "$BASE_FILES") files of 1-64 KiB in 400 folders + 4 x 32 MiB" \
        --files "$BASE_FILES" --folders 400 --big 4 --big-mib 32 --seed 1
    use_tree base
}

# flushed COMMAND...: times the command and then `sync -f $DST` as one run.
flushed() { timed sh -c 'destination=$1; shift; "$@" && exec sync -f "$destination"' flushed "$DST" "$@"; }

full_driver() { timed "$DRIVER" "$SRC" "$DST"; }
full_rsync() { flushed rsync -a "$SRC/" "$DST/"; }
full_cp() { flushed cp -a "$SRC/." "$DST/"; }
full_rclone() { flushed rclone copy --transfers 16 --checkers 16 "$SRC" "$DST"; }
full_xargs() { flushed xargs -0 -r -a "$TOP_LIST" -P "$CORES" -n 1 cp -a -t "$DST"; }

scenario_full_copy() {
    base_tree
    note "full copy into an empty destination"
    empty_destination
    COUNTING=0 full_driver
    verify_mirror "$SRC" "$DST" "full copy"
    measure empty_destination full_driver full_rsync full_cp
    add_row "full copy into an empty destination" "driver" full_driver "rsync -a" full_rsync 0.6
    add_row "full copy into an empty destination" "driver" full_driver "cp -a" full_cp 1.25
    remove_folder "$DST"
}

rerun_driver() { timed "$DRIVER" --date-check "$SRC" "$DST"; }
rerun_rsync() { timed rsync -a "$SRC/" "$DST/"; }
rerun_cp() { timed cp -au "$SRC/." "$DST/"; }
rerun_rclone() { timed rclone copy --transfers 16 --checkers 16 "$SRC" "$DST"; }
rerun_xargs() { timed xargs -0 -r -a "$TOP_LIST" -P "$CORES" -n 1 cp -au -t "$DST"; }

# A destination equal to the source, checked by an unchanged re-run.
mirrored_destination() {
    remove_folder "$DST"
    parallel_copy "$SRC" "$DST"
    sync
    COUNTING=0 rerun_driver
    expect_copied_count 0 "unchanged re-run"
}

scenario_rerun_date_check() {
    base_tree
    note "unchanged re-run with the date check"
    mirrored_destination
    measure nothing_to_prepare rerun_driver rerun_rsync
    add_row "unchanged re-run, date check on" "driver --date-check" rerun_driver "rsync -a (re-run)" rerun_rsync 0.8
    remove_folder "$DST"
}

sync_driver() { timed "$DRIVER" --sync --no-trash "$SYNC_SRC" "$DST"; }
sync_driver_dated() { timed "$DRIVER" --sync --date-check --no-trash "$SYNC_SRC" "$DST"; }
sync_rsync() { flushed rsync -a --delete "$SYNC_SRC/" "$DST/"; }
sync_rclone() { flushed rclone sync --transfers 16 --checkers 16 "$SYNC_SRC" "$DST"; }

# The stale copy is written whole once a scenario. After that, every tool
# leaves a mirror of the source behind, and only what a synchronize changes is
# put back: the old copies of the changed files and the destination-only
# entries. Writing it whole before every run would free and write the whole
# tree each time; on a disk that discards freed blocks, the disk is then
# still busy with that when the next tool starts.
STALE_WRITTEN=0
stale_destination() {
    if [ "$STALE_WRITTEN" = 1 ]; then
        (cd "$WORK/stale" && xargs -0 -r -a "$WORK/restore.list" -P "$CORES" -n 64 cp -a --parents -t "$DST")
    else
        remove_folder "$DST"
        parallel_copy "$WORK/stale" "$DST"
        STALE_WRITTEN=1
    fi
    warm_source "$SYNC_SRC"
    sync
}

# restore_list: the stale copy's entries that a synchronize replaces or
# removes, relative to it, NUL-separated (generated names hold no blanks).
restore_list() {
    { diff -rq "$SYNC_SRC" "$WORK/stale" || true; } | awk -v stale="$WORK/stale" '
        function relative(path) { return path == stale ? "" : substr(path, length(stale) + 2) }
        /^Files / { printf "%s%c", relative($4), 0 }
        /^Only in / {
            folder = substr($3, 1, length($3) - 1)
            if (folder != stale && index(folder, stale "/") != 1) next
            folder = relative(folder)
            printf "%s%s%c", (folder == "" ? "" : folder "/"), $4, 0
        }' >"$WORK/restore.list"
}

# A source with 5 % of its files changed in $SYNC_SRC and a stale copy with
# 5 % destination-only files in $WORK/stale; the driver's first run checked,
# and the first restored stale copy too.
prepare_synchronize() {
    SYNC_SRC=$WORK/sync-src
    STALE_WRITTEN=0
    parallel_copy "$SRC" "$SYNC_SRC"
    parallel_copy "$SRC" "$WORK/stale"
    note "changed $("$TREEGEN" change "$SYNC_SRC" --percent 5 --seed 2) source files," \
        "added $("$TREEGEN" orphans "$WORK/stale" --percent 5 --seed 3) destination-only files"
    restore_list
    stale_destination
    COUNTING=0 sync_driver
    verify_mirror "$SYNC_SRC" "$DST" "synchronize"
    stale_destination
    verify_mirror "$WORK/stale" "$DST" "restoring the stale copy"
}

finish_synchronize() {
    remove_folder "$DST"
    remove_folder "$SYNC_SRC"
    remove_folder "$WORK/stale"
}

scenario_synchronize() {
    base_tree
    note "synchronize after changing 5 % of the source and adding 5 % destination-only files"
    prepare_synchronize
    measure stale_destination sync_driver sync_driver_dated sync_rsync
    add_row "synchronize (5 % changed, 5 % orphans)" "driver --sync" sync_driver "rsync -a --delete" sync_rsync 0.6
    add_row "synchronize (5 % changed, 5 % orphans)" "driver --sync --date-check" sync_driver_dated \
        "rsync -a --delete" sync_rsync 0.6
    finish_synchronize
}

# Tools that time themselves write their microseconds to a file; that figure
# replaces the process's wall time, which includes their start-up.
self_timed() {
    local time_file=$1 times=$WORK/times.$CURRENT_TOOL before=0
    shift
    [ -f "$times" ] && before=$(wc -l <"$times")
    rm -f "$time_file"
    timed "$@"
    if [ -f "$times" ] && [ "$(wc -l <"$times")" -gt "$before" ] && [ -s "$time_file" ]; then
        sed -i '$d' "$times"
        cat "$time_file" >>"$times"
    fi
}

# --- through the main window -------------------------------------------------
# The same full copy and unchanged re-run, started from the main window on the
# offscreen platform with the progress line live. The window's figure is the
# run itself, from the click on the execute button to the result box, so the
# toolkit's start-up (about 50 ms, paid once a session) stays out of it.

WINDOW_DRIVER=$BUILD/bench/quorvel-window-driver

window_timed() { self_timed "$WORK/window.us" "$WINDOW_DRIVER" --time-file "$WORK/window.us" "$@"; }

window_full() { window_timed "$SRC" "$DST"; }
window_rerun() { window_timed --date-check "$SRC" "$DST"; }

scenario_main_window() {
    if [ ! -x "$WINDOW_DRIVER" ]; then
        note "main window: $WINDOW_DRIVER missing (built with the user interface only); skipped"
        return 0
    fi
    base_tree
    note "full copy and unchanged re-run through the main window"
    empty_destination
    COUNTING=0 window_full
    verify_mirror "$SRC" "$DST" "main window full copy"
    measure empty_destination full_driver window_full
    add_row "full copy, through the main window" "window" window_full "driver" full_driver 1.15
    remove_folder "$DST"
    parallel_copy "$SRC" "$DST"
    sync
    COUNTING=0 window_rerun
    expect_copied_count 0 "main window re-run"
    measure nothing_to_prepare rerun_driver window_rerun
    add_row "unchanged re-run, through the main window" "window --date-check" window_rerun "driver --date-check" \
        rerun_driver 1.15
    remove_folder "$DST"
}

# --- system calls -----------------------------------------------------------
# Counted once, not timed: every call of the driver and its workers during a
# full copy into an empty destination, per copied file.

SYSCALLS_LINE=

count_syscalls() {
    SYSCALLS_LINE="system calls per copied file: not counted (strace missing)"
    command -v strace >/dev/null || return 0
    base_tree
    empty_destination
    if ! strace -c -f -o "$WORK/strace.out" "$DRIVER" "$SRC" "$DST" >/dev/null 2>&1; then
        SYSCALLS_LINE="system calls per copied file: not counted (the traced run failed)"
        return 0
    fi
    local files calls
    files=$FILE_COUNT
    calls=$(awk '$NF == "total" { print $4 }' "$WORK/strace.out")
    SYSCALLS_LINE=$(awk -v c="$calls" -v f="$files" 'BEGIN { printf "system calls per copied file (full copy, strace -c -f): %.2f (%d calls, %d files)", c / f, c, f }')
    note "$SYSCALLS_LINE"
    remove_folder "$DST"
}
scenario_syscalls() { count_syscalls; }

# --- the larger trees --------------------------------------------------------
# Each against all its peers. The floor takes whole folders per thread, so in
# one folder it is a single thread: the machine's limit for one folder's lock.

floor_run() {
    self_timed "$WORK/floor.us" "$FLOOR" --threads "$CORES" --flush --time-file "$WORK/floor.us" "$SRC" "$DST"
}
FLOOR_LABEL="the floor ($CORES threads)"
XARGS_LABEL="xargs -P$CORES cp -a"

# folders_for FILES: 25 files a folder.
folders_for() { echo $(($1 / 25 > 0 ? $1 / 25 : 1)); }

# small_files_tree NAME FILES SEED: FILES files of 1-16 KiB, 25 a folder.
small_files_tree() {
    make_tree "$1" "$(count "$2") files of 1-16 KiB in $(folders_for "$2") folders" \
        --files "$2" --folders "$(folders_for "$2")" --min-kib 1 --max-kib 16 --big 0 --seed "$3"
    use_tree "$1"
}

# A hundred leaf folders under each top-level folder.
many_tree() { small_files_tree many "$(scaled 100000)" 4; }

# measure_full_copy LABEL: the driver's full copy, checked, then against every peer.
measure_full_copy() {
    empty_destination
    COUNTING=0 full_driver
    verify_mirror "$SRC" "$DST" "$1"
    measure empty_destination full_driver full_cp full_rsync full_rclone full_xargs floor_run
}

scenario_many_full_copy() {
    many_tree
    local label="full copy, $(count "$FILE_COUNT") files, many folders"
    note "$label"
    measure_full_copy "$label"
    add_row "$label" "driver" full_driver "$XARGS_LABEL" full_xargs 1.0
    add_row "$label" "driver" full_driver "cp -a" full_cp 0.2
    add_row "$label" "driver" full_driver "rsync -a" full_rsync -
    add_row "$label" "driver" full_driver "rclone copy, 16 transfers" full_rclone -
    add_row "$label" "driver" full_driver "$FLOOR_LABEL" floor_run -
    remove_folder "$DST"
}

scenario_many_rerun() {
    many_tree
    local label="unchanged re-run, $(count "$FILE_COUNT") files, many folders"
    note "$label"
    mirrored_destination
    measure nothing_to_prepare rerun_driver rerun_cp rerun_rsync rerun_rclone rerun_xargs
    add_row "$label" "driver --date-check" rerun_driver "xargs -P$CORES cp -au" rerun_xargs 1.0
    add_row "$label" "driver --date-check" rerun_driver "cp -au" rerun_cp -
    add_row "$label" "driver --date-check" rerun_driver "rsync -a" rerun_rsync -
    add_row "$label" "driver --date-check" rerun_driver "rclone copy, 16 transfers" rerun_rclone -
    remove_folder "$DST"
}

scenario_many_synchronize() {
    many_tree
    local label="sync, $(count "$FILE_COUNT") files (5 % chg, 5 % orphans)"
    note "$label"
    prepare_synchronize
    measure stale_destination sync_driver_dated sync_rsync sync_rclone
    add_row "$label" "driver --sync --date-check" sync_driver_dated "rclone sync, 16 transfers" sync_rclone 0.5
    add_row "$label" "driver --sync --date-check" sync_driver_dated "rsync -a --delete" sync_rsync -
    finish_synchronize
    drop_tree many
}

scenario_one_folder() {
    local files
    files=$(scaled 50000)
    make_tree flat "$(count "$files") files of 1-16 KiB in one folder" \
        --files "$files" --layout flat --min-kib 1 --max-kib 16 --big 0 --seed 5
    use_tree flat
    local label="full copy, $(count "$FILE_COUNT") files, one folder"
    note "$label"
    empty_destination
    COUNTING=0 full_driver
    verify_mirror "$SRC" "$DST" "$label"
    measure empty_destination full_driver full_cp full_rsync full_rclone floor_run
    add_row "$label" "driver" full_driver "cp -a" full_cp 0.5
    add_row "$label" "driver" full_driver "rsync -a" full_rsync -
    add_row "$label" "driver" full_driver "rclone copy, 16 transfers" full_rclone -
    add_row "$label" "driver" full_driver "the floor (1 thread)" floor_run -
    remove_folder "$DST"
    drop_tree flat
}

scenario_deep_tree() {
    local files chains=16 depth=50
    files=$(scaled 20000)
    make_tree deep "$(count "$files") files of 1-16 KiB in $chains chains of $depth folders" \
        --files "$files" --layout deep --depth $depth --folders $((chains * depth)) --min-kib 1 --max-kib 16 \
        --big 0 --seed 6
    use_tree deep
    local label="full copy, $(count "$FILE_COUNT") files, $depth levels deep"
    note "$label"
    measure_full_copy "$label"
    add_row "$label" "driver" full_driver "cp -a" full_cp -
    add_row "$label" "driver" full_driver "rsync -a" full_rsync -
    add_row "$label" "driver" full_driver "rclone copy, 16 transfers" full_rclone -
    add_row "$label" "driver" full_driver "$XARGS_LABEL" full_xargs -
    add_row "$label" "driver" full_driver "$FLOOR_LABEL" floor_run -
    remove_folder "$DST"
    drop_tree deep
}

# --- 1,000,000 empty files (--large) -------------------------------------------
# Per-file time against the same shape at a tenth of the size, and the peak
# memory against the file-list text the run keeps plus 32 MiB.

empty_tree() { # NAME FILES
    make_tree "$1" "$(count "$2") empty files in $(folders_for "$2") folders" \
        --files "$2" --folders "$(folders_for "$2")" --min-kib 0 --max-kib 0 --big 0 --seed 7
    use_tree "$1"
}

full_driver_tenth() { full_driver; }

# The bytes of the file list the driver prints after its report.
file_list_bytes() {
    local with without
    empty_destination
    "$DRIVER" "$SRC" "$DST" | wc -c >"$WORK/without.bytes"
    empty_destination
    "$DRIVER" --file-list "$SRC" "$DST" | wc -c >"$WORK/with.bytes"
    with=$(cat "$WORK/with.bytes")
    without=$(cat "$WORK/without.bytes")
    echo $((with - without))
}

scenario_million() {
    [ "$LARGE" = 1 ] || return 0
    local files tenth list_bytes
    files=$(scaled 1000000)
    tenth=$((files / 10))
    LARGE_TREE=1
    empty_tree empty-tenth "$tenth"
    note "full copy, $(count "$FILE_COUNT") empty files (for the per-file time)"
    measure empty_destination full_driver_tenth
    drop_tree empty-tenth
    empty_tree million "$files"
    local label="full copy, $(count "$FILE_COUNT") empty files"
    note "$label"
    list_bytes=$(file_list_bytes)
    measure_full_copy "$label"
    add_row "$label" "driver" full_driver "driver, $(count "$tenth") empty files" full_driver_tenth 1.2
    add_row "$label" "driver" full_driver "cp -a" full_cp -
    add_row "$label" "driver" full_driver "rsync -a" full_rsync -
    add_row "$label" "driver" full_driver "rclone copy, 16 transfers" full_rclone -
    add_row "$label" "driver" full_driver "$XARGS_LABEL" full_xargs -
    add_row "$label" "driver" full_driver "$FLOOR_LABEL" floor_run -
    EXTRA_LINES+=("$(awk -v k="$(peak_kib full_driver)" -v l="$list_bytes" -v f="$(count "$FILE_COUNT")" 'BEGIN {
        limit = l / 1048576 + 32
        printf "driver peak memory at %s files: %.1f MiB, limit %.1f MiB (file list %.1f MiB + 32): %s",
            f, k / 1024, limit, l / 1048576, (k / 1024 <= limit ? "ok" : "OVER") }')")
    note "${EXTRA_LINES[-1]}"
    remove_folder "$DST"
    drop_tree million
    LARGE_TREE=0
}

# --- a USB drive and a network share ------------------------------------------
# A small tree onto an NTFS image through ntfs-3g and onto an sshfs share of a
# local folder served by an sshd of its own on 127.0.0.1, each timed against
# cp -a onto the same mount (full copy) and rsync -a (unchanged re-run). Both
# need root; without it, or without the tools, the table says so, and a run
# that named the scenario with --only fails.

DRIVE_MOUNT=     # the mount point while a drive scenario runs
SHARE_SERVER=    # the pid of the share's sshd
SHARE_PORT=

unmount_drive() {
    [ -n "$DRIVE_MOUNT" ] || return 0
    fusermount -u "$DRIVE_MOUNT" 2>/dev/null || umount -l "$DRIVE_MOUNT" 2>/dev/null || true
    DRIVE_MOUNT=
    DST=$WORK/dst
}

stop_share_server() {
    [ -n "$SHARE_SERVER" ] || return 0
    kill "$SHARE_SERVER" 2>/dev/null || true
    wait "$SHARE_SERVER" 2>/dev/null || true
    SHARE_SERVER=
}

# system_tool NAME: the path of a tool, root's folders included.
system_tool() { PATH=$PATH:/usr/sbin:/sbin command -v "$1"; }

# drive_needs_missing TOOL...: what is missing of root and the tools.
drive_needs_missing() {
    local tool missing=
    [ "$(id -u)" = 0 ] || missing="root "
    for tool in "$@"; do
        system_tool "$tool" >/dev/null || missing+="$tool "
    done
    echo "$missing"
}

not_run() {
    EXTRA_LINES+=("$1: not run (missing: $2)")
    note "${EXTRA_LINES[-1]}"
    [ -z "$ONLY" ] || FAILED=1
}

small_tree() { small_files_tree small "$(scaled 2000)" 8; }

# measure_on_mount LABEL: full copy against cp -a, unchanged re-run against
# rsync -a, with the destination on $DRIVE_MOUNT.
measure_on_mount() {
    local label=$1
    DST=$DRIVE_MOUNT/dst
    empty_destination
    COUNTING=0 full_driver
    verify_mirror "$SRC" "$DST" "$label full copy"
    measure empty_destination full_driver full_cp
    add_row "full copy, $label" "driver" full_driver "cp -a" full_cp -
    mirrored_destination
    measure nothing_to_prepare rerun_driver rerun_rsync
    add_row "unchanged re-run, $label" "driver --date-check" rerun_driver "rsync -a (re-run)" rerun_rsync -
    remove_folder "$DST"
}

scenario_ntfs_drive() {
    local label="NTFS drive (ntfs-3g)" missing
    missing=$(drive_needs_missing mkntfs ntfs-3g fusermount)
    [ -z "$missing" ] || { not_run "$label" "$missing"; return 0; }
    small_tree
    note "$(count "$FILE_COUNT") files onto an NTFS image through ntfs-3g"
    truncate -s 1G "$WORK/ntfs.img"
    "$(system_tool mkntfs)" -F -Q "$WORK/ntfs.img" >/dev/null 2>&1
    mkdir -p "$WORK/ntfs"
    ntfs-3g "$WORK/ntfs.img" "$WORK/ntfs"
    DRIVE_MOUNT=$WORK/ntfs
    measure_on_mount "$label"
    unmount_drive
    rm -f "$WORK/ntfs.img"
}

# start_share_server: an sshd on 127.0.0.1 that lets root in with a key made
# for it; sets SHARE_PORT. A port another program holds makes sshd end at
# once, and another one is tried.
start_share_server() {
    local ssh=$WORK/ssh attempt
    mkdir -p "$ssh" /run/sshd
    ssh-keygen -q -t ed25519 -N "" -f "$ssh/host_key"
    ssh-keygen -q -t ed25519 -N "" -f "$ssh/client_key"
    cp "$ssh/client_key.pub" "$ssh/authorized_keys"
    printf '%s\n' "ListenAddress 127.0.0.1" "HostKey $ssh/host_key" "PidFile none" \
        "AuthorizedKeysFile $ssh/authorized_keys" "PermitRootLogin prohibit-password" \
        "PasswordAuthentication no" "KbdInteractiveAuthentication no" "UsePAM no" "StrictModes no" \
        "Subsystem sftp internal-sftp" >"$ssh/sshd_config"
    for attempt in 1 2 3 4 5; do
        SHARE_PORT=$((20000 + RANDOM % 40000))
        "$(system_tool sshd)" -D -e -p "$SHARE_PORT" -f "$ssh/sshd_config" 2>"$ssh/sshd.log" &
        SHARE_SERVER=$!
        for _ in $(seq 100); do
            kill -0 "$SHARE_SERVER" 2>/dev/null || break
            (exec 3<>"/dev/tcp/127.0.0.1/$SHARE_PORT") 2>/dev/null && return 0
            sleep 0.05
        done
        stop_share_server
    done
    echo "run.sh: sshd did not start:" >&2
    tail -5 "$ssh/sshd.log" >&2
    return 1
}

scenario_sshfs_share() {
    local label="sshfs share" missing
    missing=$(drive_needs_missing sshd ssh-keygen sshfs fusermount)
    [ -z "$missing" ] || { not_run "$label" "$missing"; return 0; }
    small_tree
    note "$(count "$FILE_COUNT") files onto an sshfs share of 127.0.0.1"
    mkdir -p "$WORK/remote" "$WORK/share"
    start_share_server || { FAILED=1; return 0; }
    sshfs -o "IdentityFile=$WORK/ssh/client_key,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null" \
        -o "BatchMode=yes,port=$SHARE_PORT" "root@127.0.0.1:$WORK/remote" "$WORK/share"
    DRIVE_MOUNT=$WORK/share
    measure_on_mount "$label"
    unmount_drive
    stop_share_server
}

# --- checking a backup ------------------------------------------------------
# The driver's check of an equal mirror against the tools that compare two
# trees by content: rclone check (sizes and hashes, 16 checkers) and diff -rq.
# Large files against reading both trees at once, which is as fast as their
# content can be had.

check_driver() { timed "$DRIVER" --check "$SRC" "$DST"; }
check_rclone() { timed rclone check --checkers 16 "$SRC" "$DST"; }
check_diff() { timed diff -rq "$SRC" "$DST"; }
check_read_both() { timed sh -c 'find "$1" "$2" -type f -print0 | xargs -0 -r -P "$3" -n 1 cat >/dev/null' read "$SRC" "$DST" "$CORES"; }

# prepare_check LABEL: an equal mirror of the scenario's tree, the driver's
# check of it confirmed, and a file that differs found.
prepare_check() {
    remove_folder "$DST"
    parallel_copy "$SRC" "$DST"
    sync
    COUNTING=0 check_driver
    if ! grep -q "内容が違うファイルの数：【 0 】" "$WORK/last.out"; then
        echo "run.sh: $1: the driver's check of an equal mirror found differences:" >&2
        head -5 "$WORK/last.out" >&2
        FAILED=1
    fi
    local file
    file=$(find "$DST" -type f -size +0 -print -quit)
    cp -a "$file" "$WORK/check.kept"
    printf 'x' | dd of="$file" bs=1 seek=0 conv=notrunc status=none
    if "$DRIVER" --check "$SRC" "$DST" >"$WORK/check.out" 2>&1 || ! grep -q "^Differs : " "$WORK/check.out"; then
        echo "run.sh: $1: the driver's check missed a changed file" >&2
        FAILED=1
    fi
    cp -a "$WORK/check.kept" "$file"
}

scenario_check() {
    many_tree
    local label="check, $(count "$FILE_COUNT") files, equal mirror"
    note "$label"
    prepare_check "$label"
    measure nothing_to_prepare check_driver check_rclone check_diff
    add_row "$label" "driver --check" check_driver "rclone check, 16 checkers" check_rclone 1.0
    add_row "$label" "driver --check" check_driver "diff -rq" check_diff 0.5
    remove_folder "$DST"
    make_tree check_large "8 files of 256 MiB" --files 1 --folders 1 --big 8 --big-mib 256 --seed 7
    use_tree check_large
    label="check, 8 x 256 MiB, equal mirror"
    note "$label"
    prepare_check "$label"
    measure nothing_to_prepare check_driver check_read_both check_diff
    add_row "$label (in memory)" "driver --check" check_driver "cat of both trees, -P$CORES" check_read_both -
    add_row "$label (in memory)" "driver --check" check_driver "diff -rq" check_diff -
    # The disk's read rate: both trees read from the disk by every tool.
    if [ "$(id -u)" = 0 ]; then
        measure cold_caches check_driver check_read_both
        add_row "$label, from the disk" "driver --check" check_driver "cat of both trees, -P$CORES" check_read_both 1.25
    else
        note "$label, from the disk: needs root to drop the caches"
    fi
    remove_folder "$DST"
    drop_tree check_large
}

# --- the 100,000-file tree under load and after rclone -------------------------

# Busy loops, one a core, run only while a loaded tool is timed.
start_busy_loops() {
    local core
    for ((core = 0; core < CORES; core++)); do
        bash -c 'while :; do :; done' &
        BUSY_LOOPS+=($!)
    done
}

stop_busy_loops() {
    [ ${#BUSY_LOOPS[@]} -gt 0 ] || return 0
    kill "${BUSY_LOOPS[@]}" 2>/dev/null || true
    wait "${BUSY_LOOPS[@]}" 2>/dev/null || true
    BUSY_LOOPS=()
}

loaded() {
    start_busy_loops
    "$@"
    stop_busy_loops
}

loaded_driver() { loaded full_driver; }
loaded_xargs() { loaded full_xargs; }

scenario_many_loaded() {
    many_tree
    local label="full copy, $(count "$FILE_COUNT") files, $CORES busy loops"
    note "$label"
    measure empty_destination loaded_driver loaded_xargs
    add_row "$label" "driver" loaded_driver "$XARGS_LABEL (same load)" loaded_xargs 1.0
    remove_folder "$DST"
}

# Both pinned to the first two processors; xargs runs as many copies as it has.
two_core_driver() { timed taskset -c 0,1 "$DRIVER" "$SRC" "$DST"; }
two_core_xargs() { flushed taskset -c 0,1 xargs -0 -r -a "$TOP_LIST" -P 2 -n 1 cp -a -t "$DST"; }

scenario_many_two_cores() {
    local label="full copy, two cores (taskset -c 0,1)"
    if [ "$CORES" -lt 2 ] || ! command -v taskset >/dev/null; then
        not_run "$label" "two processors and taskset"
        return 0
    fi
    many_tree
    label="full copy, $(count "$FILE_COUNT") files, on two cores"
    note "$label"
    measure empty_destination two_core_driver two_core_xargs
    add_row "$label" "driver" two_core_driver "xargs -P2 cp -a, same cores" two_core_xargs 1.0
    remove_folder "$DST"
}

# rclone's copy of the tree written, removed and flushed; then the source is
# read once more, as before every full copy, and the driver's copy is timed.
full_driver_after_rclone() {
    remove_folder "$DST"
    mkdir "$DST"
    if ! rclone copy --transfers 16 --checkers 16 "$SRC" "$DST" >"$WORK/rclone.out" 2>&1; then
        echo "run.sh: rclone copy failed:" >&2
        head -5 "$WORK/rclone.out" >&2
        FAILED=1
    fi
    remove_folder "$DST"
    mkdir "$DST"
    sync
    warm_source "$SRC"
    full_driver
}

scenario_after_rclone() {
    many_tree
    local label="full copy after rclone's, $(count "$FILE_COUNT") files"
    note "$label"
    empty_destination
    COUNTING=0 full_driver_after_rclone
    verify_mirror "$SRC" "$DST" "$label"
    measure empty_destination full_driver full_driver_after_rclone
    add_row "$label" "driver after rclone copy" full_driver_after_rclone "driver, its own full copy" full_driver 1.2
    remove_folder "$DST"
}

# --- large files ---------------------------------------------------------------
# Sizes scale with --scale. Each scenario checks the free space first and
# removes its files when done.

# have_room BYTES LABEL: whether the benchmark's disk holds BYTES and 1 GiB
# more; if not, the row is not run and says so.
have_room() {
    local free
    free=$(df --output=avail -B1 "$WORK" | tail -1)
    [ "$free" -ge $(($1 + (1 << 30))) ] && return 0
    not_run "$2" "$((($1 >> 30) + 2)) GiB of free disk space, $((free >> 30)) GiB free"
    return 1
}

# big_tree NAME FILES MIB SEED: FILES random files of MIB MiB.
big_tree() {
    make_tree "$1" "$2 random file(s) of $3 MiB" --files 0 --layout flat --big "$2" --big-mib "$3" --seed "$4"
    use_tree "$1"
}

# The disk's direct-write rate: one of the files, from memory, past the page cache.
direct_dd() { timed dd if="$SRC/big0.bin" of="$DST/direct.bin" bs=64M oflag=direct conv=fsync status=none; }

# add_rate_row SCENARIO TOOL TOOL_BYTES PEER_LABEL PEER PEER_BYTES TARGET: the
# tool's MB/s against the peer's; the ratio must reach TARGET.
add_rate_row() {
    local scenario=$1 tool=$2 bytes=$3 peer_label=$4 peer=$5 peer_bytes=$6 target=$7
    if [ ! -s "$WORK/times.$tool" ] || [ ! -s "$WORK/times.$peer" ]; then
        ROWS+=("$(printf '| %-46s | %-26s | no completed run of it or of %s' "$scenario" "$tool" "$peer_label")")
        FAILED=1
        note "${ROWS[-1]}"
        return 0
    fi
    ROWS+=("$(awk -v s="$scenario" -v a="$(median_us "$tool")" -v ba="$bytes" -v pl="$peer_label" \
        -v b="$(median_us "$peer")" -v bb="$peer_bytes" -v t="$target" -v m="$(peak_kib "$tool")" \
        -v load="${TOOL_LOAD[$tool]}" 'BEGIN {
            ra = ba / a; rb = bb / b; r = ra / rb
            printf "| %-46s | %-26s | %8.3f s | %8s | %-28s | %8.3f s | %8s | %6.3f | >= %-4s %-4s | %6.1f MiB | %6.2f |",
                s, sprintf("driver, %d MB/s", ra), a / 1e6, "-", sprintf("%s, %d MB/s", pl, rb), b / 1e6, "-",
                r, t, (r >= t ? "ok" : "LOW"), m / 1024, load }')")
    note "${ROWS[-1]}"
}

scenario_large_files() {
    local files=4 mib label
    mib=$(scaled 1024)
    label="full copy, $files random files of $mib MiB"
    # The source, its copy and dd's file.
    have_room $(((2 * files + 1) * mib << 20)) "$label" || return 0
    big_tree large "$files" "$mib" 9
    note "$label"
    empty_destination
    COUNTING=0 full_driver
    verify_mirror "$SRC" "$DST" "$label"
    measure empty_destination full_driver full_cp direct_dd
    add_row "$label" "driver" full_driver "cp -a" full_cp 1.0
    add_rate_row "$label" full_driver $((files * mib << 20)) "dd oflag=direct" direct_dd $((mib << 20)) 0.9
    remove_folder "$DST"
    drop_tree large
}

# One large file changed in its middle since its copy was made: the copy
# gets its old middle and its old time back before every run, so each tool
# finds the same single file to copy.
CHANGED_MIB=0
old_middle_destination() {
    dd if="$WORK/old-middle" of="$DST/big0.bin" bs=1M seek=$((CHANGED_MIB / 2)) conv=notrunc status=none
    touch -r "$WORK/old-stamp" "$DST/big0.bin"
    sync
}

update_cp() { flushed cp -au "$SRC/." "$DST/"; }

scenario_changed_large() {
    local label
    CHANGED_MIB=$(scaled 1024)
    label="one $CHANGED_MIB MiB file changed in its middle"
    # The source and its copy.
    have_room $((2 * CHANGED_MIB << 20)) "$label" || return 0
    big_tree changed 1 "$CHANGED_MIB" 10
    note "$label"
    remove_folder "$DST"
    parallel_copy "$SRC" "$DST"
    touch -r "$DST/big0.bin" "$WORK/old-stamp"
    dd if="$SRC/big0.bin" of="$WORK/old-middle" bs=1M skip=$((CHANGED_MIB / 2)) count=1 status=none
    dd if=/dev/urandom of="$SRC/big0.bin" bs=1M seek=$((CHANGED_MIB / 2)) count=1 conv=notrunc status=none
    sync
    COUNTING=0 rerun_driver
    expect_copied_count 1 "$label"
    verify_mirror "$SRC" "$DST" "$label"
    old_middle_destination
    cmp -s "$SRC/big0.bin" "$DST/big0.bin" && { echo "run.sh: $label: the old copy was not put back" >&2; FAILED=1; }
    measure old_middle_destination rerun_driver update_cp
    add_row "$label" "driver --date-check" rerun_driver "cp -au; sync -f" update_cp 1.0
    remove_folder "$DST"
    drop_tree changed
    rm -f "$WORK/old-middle" "$WORK/old-stamp"
}

SCENARIOS=(full_copy rerun_date_check synchronize main_window syscalls many_full_copy many_loaded many_two_cores
    after_rclone many_rerun check many_synchronize large_files changed_large one_folder deep_tree ntfs_drive sshfs_share
    million)

# --- main ------------------------------------------------------------------

print_table() {
    echo
    echo "Quorvel copy benchmark on $CORES cores: median of $RUNS runs after one warm-up; µs per file of the tree"
    echo "tools in a new order every round, seed $SEED (--seed $SEED repeats it); rclone's runs apart, then a settle"
    # "µ" is two bytes, which printf counts as two columns.
    printf '| %-46s | %-26s | %10s | %9s | %-28s | %10s | %9s | %6s | %-12s | %10s | %6s |\n' \
        "scenario" "tool" "median" "µs/file" "compared with" "median" "µs/file" "ratio" "target" "tool RSS" "load"
    local width line=
    for width in 48 28 12 10 30 12 10 8 14 12 8; do
        line+="|$(printf -- '-%.0s' $(seq "$width"))"
    done
    echo "$line|"
    printf '%s\n' "${ROWS[@]}"
    [ -z "$SYSCALLS_LINE" ] || echo "$SYSCALLS_LINE"
    [ "$DRIVER_PEAK_KIB" = 0 ] || awk -v k="$DRIVER_PEAK_KIB" -v limit="$RSS_LIMIT_KIB" 'BEGIN {
        printf "driver peak memory (RSS): %.1f MiB, limit %.0f MiB: %s\n", k / 1024, limit / 1024, (k < limit ? "ok" : "OVER") }'
    [ ${#EXTRA_LINES[@]} -eq 0 ] || printf '%s\n' "${EXTRA_LINES[@]}"
    echo "trees:"
    printf '  %s\n' "${TREES[@]}"
}

main() {
    BASE_FILES=$(scaled "$FILES")
    note "the tools' order comes from seed $SEED (--seed $SEED repeats it)"
    local scenario
    if [ -n "$ONLY" ]; then
        IFS=, read -r -a SCENARIOS <<<"$ONLY"
    fi
    for scenario in "${SCENARIOS[@]}"; do
        declare -F "scenario_$scenario" >/dev/null || { echo "run.sh: no scenario $scenario" >&2; return 2; }
    done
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

#!/usr/bin/env bash
# Runs the copy driver on a small temporary tree and checks its exit status,
# what it prints and what it leaves on disk.
# usage: driver_cli_test.sh DRIVER
set -uo pipefail

DRIVER=$1
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-driver-test.XXXXXX")
trap 'chmod -R u+w "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT
failures=0
# Removals go to the desktop trash by default: keep it inside the test folder.
export XDG_DATA_HOME=$WORK/data
mkdir -p "$XDG_DATA_HOME"

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run NAME EXPECTED_STATUS ARGS...: runs the driver, keeps stdout in
# $WORK/NAME.out and stderr in $WORK/NAME.err.
run() {
    local name=$1 expected=$2
    shift 2
    "$DRIVER" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err"
    local status=$?
    [ "$status" -eq "$expected" ] || fail "$name: exit status $status, expected $expected"
}

expect_output() { # NAME, the expected bytes on stdin
    local name=$1
    cat >"$WORK/$name.expected"
    if ! cmp -s "$WORK/$name.expected" "$WORK/$name.out"; then
        fail "$name: unexpected output"
        diff <(od -c "$WORK/$name.expected") <(od -c "$WORK/$name.out") | head -20 >&2
    fi
}

hyphens=-------------------------------------------------
report() { # SELECTED COPIED ALL
    printf 'コピーを終えました。\r\n%s\r\n条件選定対象のファイル数：【 %s 】\r\nコピーしたファイルの数　：【 %s 】\r\n指定ディレクトリ配下の全ファイル数：【 %s 】\r\n' \
        "$hyphens" "$1" "$2" "$3"
}

mkdir -p "$WORK/src/sub/deeper" "$WORK/src/skip"
printf 'alpha' >"$WORK/src/a.txt"
printf 'beta' >"$WORK/src/sub/b.txt"
printf 'gamma' >"$WORK/src/sub/deeper/c.log"
printf 'hidden' >"$WORK/src/.hidden"
printf 'skipped' >"$WORK/src/skip/d.txt"
chmod a-w "$WORK/src/a.txt"

# Usage errors are refused before anything is touched.
run unknown 2 --fast "$WORK/src" "$WORK/dst"
grep -q -- '--fast' "$WORK/unknown.err" || fail "unknown: stderr does not name the option"
[ -s "$WORK/unknown.out" ] && fail "unknown: printed to stdout"
run one_path 2 "$WORK/src"
run bad_date 2 --from 2000-01-01 "$WORK/src" "$WORK/dst"
run no_value 2 "$WORK/src" "$WORK/dst" --dir
[ -e "$WORK/dst" ] && fail "a refused command line created the destination"
run help 0 --help
grep -q 'usage: quorvel-driver' "$WORK/help.out" || fail "help: no usage text"

# A copy run walks sub-folders, leaves hidden files and excluded folders out
# and prints the report exactly.
run copy 0 --dir skip "$WORK/src" "$WORK/dst"
expect_output copy < <(report 3 3 3)
cmp -s "$WORK/src/a.txt" "$WORK/dst/a.txt" || fail "copy: a.txt differs"
cmp -s "$WORK/src/sub/deeper/c.log" "$WORK/dst/sub/deeper/c.log" || fail "copy: c.log differs"
[ -e "$WORK/dst/.hidden" ] && fail "copy: hidden file copied"
[ -e "$WORK/dst/skip" ] && fail "copy: excluded folder created"

# A second run with the date check copies nothing, and the file list after
# the report says so; the read-only copy is no obstacle.
run rerun 0 --date-check --dir skip --file-list "$WORK/src" "$WORK/dst"
expect_output rerun < <(report 3 0 3; printf '\r\nなし')

# Synchronizing removes what only the destination holds.
printf 'old' >"$WORK/dst/sub/old.txt"
run sync 0 --sync --dir skip --file-list "$WORK/src" "$WORK/dst"
grep -q "Remove : $WORK/dst/sub/old.txt" "$WORK/sync.out" || fail "sync: removal not listed"
[ -e "$WORK/dst/sub/old.txt" ] && fail "sync: old.txt still there"
[ -e "$XDG_DATA_HOME/Trash/files/old.txt" ] || fail "sync: old.txt is not in the trash"

# A dry run prints its decisions and the report, and changes nothing.
mkdir -p "$WORK/dry/src" "$WORK/dry/dst/olddir"
echo new >"$WORK/dry/src/a"
echo orphan >"$WORK/dry/dst/orphan"
snapshot() { find "$WORK/dry" -printf '%p %m %T@ %s\n' | sort; }
before=$(snapshot)
run dry 0 --dry-run --sync "$WORK/dry/src" "$WORK/dry/dst"
grep -q "^Copy : $WORK/dry/src/a"$'\r'"\$" "$WORK/dry.out" || fail "dry: no Copy line"
grep -q "^Remove : $WORK/dry/dst/orphan"$'\r'"\$" "$WORK/dry.out" || fail "dry: no Remove line"
grep -q "^RemDir : $WORK/dry/dst/olddir"$'\r'"\$" "$WORK/dry.out" || fail "dry: no RemDir line"
grep -q "コピーしたファイルの数　：【 1 】" "$WORK/dry.out" || fail "dry: no report"
[ "$(snapshot)" = "$before" ] || fail "dry: the trees changed"

# A check lists each difference, exits 1 when there is one and 0 when the
# copies equal their sources, and changes nothing.
mkdir -p "$WORK/check/src" "$WORK/check/dst"
echo same >"$WORK/check/src/same"; cp "$WORK/check/src/same" "$WORK/check/dst/same"
echo new >"$WORK/check/src/changed"; echo old >"$WORK/check/dst/changed"
echo only >"$WORK/check/dst/extra"
snapshot() { find "$WORK/check" -printf '%p %m %T@ %s\n' | sort; }
before=$(snapshot)
run check 1 --check --sync "$WORK/check/src" "$WORK/check/dst"
grep -q "^Differs : $WORK/check/src/changed"$'\r'"\$" "$WORK/check.out" || fail "check: no Differs line"
grep -q "^Extra : $WORK/check/dst/extra"$'\r'"\$" "$WORK/check.out" || fail "check: no Extra line"
grep -q "内容が違うファイルの数：【 1 】" "$WORK/check.out" || fail "check: no report"
[ "$(snapshot)" = "$before" ] || fail "check: the trees changed"
cp "$WORK/check/src/changed" "$WORK/check/dst/changed"
run check_equal 0 --check "$WORK/check/src" "$WORK/check/dst"
grep -q "^照合を終えました。" "$WORK/check_equal.out" || fail "check_equal: the report does not come first"

# The filter options reach the job's matching setters: a one-day window,
# only .txt endings, no sub-folders, names in the list; nothing is created.
mkdir -p "$WORK/dated/sub"
for entry in "old.txt|1999-12-31 23:59:59" "mid.txt|2000-01-01 12:00:00" "mid.log|2000-01-01 12:00:00" \
    "new.txt|2000-01-02 00:00:00" "sub/deep.txt|2000-01-01 12:00:00"; do
    printf 'x' >"$WORK/dated/${entry%%|*}"
    touch -d "${entry#*|}" "$WORK/dated/${entry%%|*}"
done
run filtered 0 --list-only --from 20000101 --to 20000101 --ext .TXT --exts-only --no-subdirs --names \
    --file-list "$WORK/dated" "$WORK/listed"
expect_output filtered < <(printf 'ファイルリストを作成しました。\r\n%s\r\n条件選定対象のファイル数：【 1 】\r\n対象となったファイルの数：【 1 】\r\n\r\n指定ディレクトリ配下の全ファイル数：【 4 】\r\n\r\nmid.txt\r\n' \
    "$hyphens")
[ -e "$WORK/listed" ] && fail "filtered: a list-only run created the destination"

# A synchronizing run whose source lies inside the destination is refused
# with a reason, and nothing is removed.
mkdir -p "$WORK/outer/inner"
printf 'keep' >"$WORK/outer/keep.txt"
printf 'x' >"$WORK/outer/inner/x.txt"
run refused 1 --sync "$WORK/outer/inner" "$WORK/outer"
[ -s "$WORK/refused.err" ] || fail "refused: no reason on stderr"
[ -e "$WORK/outer/keep.txt" ] || fail "refused: keep.txt removed"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all driver checks passed"

#!/bin/sh
# Several unattended scans at once from ONE installation, each started from
# a working folder of its own, as a laboratory's scripts may start them:
# every run must save exactly what a run alone saves, codes at the same
# positions, and leave nothing behind in the installation.
# Usage: overlapping_runs_test.sh BIN_DIR RESOURCES_DIR
set -eu
bin=$1 resources=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/installation.sh"
# Under a sanitizer build, LeakSanitizer's exit-time scan of four loaded
# processes at once has crashed in its own tracer; leaks are checked by the
# single runs of the other tests, the results are what this one compares.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export ASAN_OPTIONS
program="$work/program"
install_program "$program"

scan() { # name
    mkdir -p "$work/$1"
    cd "$work/$1"
    "$program/Orvanta" --scan --template Rack100-96 --output "$work/$1/results.csv" > out.txt 2> err.txt
}

# The reference: one run alone, after a first start has unpacked the files.
( scan alone )
installed=$(cd "$program" && ls -A | sort)

failed=0
for runs in 2 2 4 4; do
    round=$((${round:-0} + 1))
    pids=
    i=1
    while [ "$i" -le "$runs" ]; do
        scan "r$round-$i" &
        pids="$pids $!"
        i=$((i + 1))
    done
    i=1
    for pid in $pids; do
        name="r$round-$i"
        if ! wait "$pid"; then
            echo "FAIL: $runs at once, run $i: exit status not 0" >&2
            cat "$work/$name/out.txt" "$work/$name/err.txt" >&2
            failed=1
        elif ! cmp -s "$work/alone/results.csv" "$work/$name/results.csv"; then
            echo "FAIL: $runs at once, run $i saved other results than a run alone:" >&2
            diff "$work/alone/results.csv" "$work/$name/results.csv" | head -20 >&2 || true
            failed=1
        elif [ "$(grep '^Box' "$work/alone/out.txt")" != "$(grep '^Box' "$work/$name/out.txt")" ]; then
            echo "FAIL: $runs at once, run $i printed other counts than a run alone:" >&2
            cat "$work/alone/out.txt" "$work/$name/out.txt" >&2
            failed=1
        fi
        i=$((i + 1))
    done
    echo "$runs runs at once: done"
done
now=$(cd "$program" && ls -A | sort)
if [ "$now" != "$installed" ]; then
    echo "FAIL: the runs left files in the installation:" >&2
    echo "$now" >&2
    failed=1
fi
exit $failed

#!/bin/sh
# The unattended command end to end, as a laboratory's script runs it: a
# fresh installation (the program, the data source manager and the flatbed's
# picture in a folder of their own), no display, the sample scan's template;
# then the failures a script must be able to tell from success.
# Usage: unattended_scan_test.sh BIN_DIR RESOURCES_DIR TRUTH PYTHON CHECKER
set -eu
bin=$1 resources=$2 truth=$3 python=$4 checker=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/installation.sh"
program="$work/program"
install_program "$program"

failed=0
check() { # expected-exit description command...
    expected=$1 what=$2
    shift 2
    status=0
    "$@" > "$work/out.txt" 2> "$work/err.txt" || status=$?
    if [ "$status" -ne "$expected" ]; then
        echo "FAIL: $what: exit $status, expected $expected" >&2
        cat "$work/out.txt" "$work/err.txt" >&2
        failed=1
    fi
}

check 0 "scan to a workbook" "$program/Orvanta" --scan --template Rack100-96 --output "$work/results.xlsx"
cat "$work/out.txt"
cp "$work/out.txt" "$work/summary.txt"
"$python" "$checker" "$work/results.xlsx" "$truth" "$work/summary.txt" || failed=1

check 1 "unknown template" "$program/Orvanta" --scan --template NoSuchRack --output "$work/none.xlsx"
grep -q 'no template "NoSuchRack"' "$work/err.txt" || { echo "FAIL: unknown template not named" >&2; failed=1; }
check 1 "unwritable output" "$program/Orvanta" --scan --template Rack100-96 --output "$work/missing/r.csv"
grep -q 'not saved' "$work/err.txt" || { echo "FAIL: unwritable output not explained" >&2; failed=1; }
check 2 "no output named" "$program/Orvanta" --scan
check 1 "nothing on the glass" env ORVANTA_FLATBED_IMAGE="$work/missing.jpg" \
    "$program/Orvanta" --scan --output "$work/none.csv"
for leftover in "$work/none.xlsx" "$work/none.csv" "$work/missing"; do
    [ ! -e "$leftover" ] || { echo "FAIL: $leftover written by a failed run" >&2; failed=1; }
done
exit $failed

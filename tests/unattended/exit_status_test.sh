#!/bin/sh
# The unattended command's exit status for each way a job can end, one row
# per case: every failure exits non-zero with its reason on standard error
# and writes nothing, and no run, failed or not, changes Config.ini.
# Each row runs from a fresh installation (program, manager, flatbed picture).
# Usage: exit_status_test.sh BIN_DIR RESOURCES_DIR
set -eu
bin=$1 resources=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/installation.sh"

# Sets KEY of [SECTION] in the program's Config.ini (CR LF lines).
set_key() { # section key value
    sed -i -e "/^\[$1\]\r\$/,/^\[/ s/^$2=.*\r\$/$2=$3\r/" Config.ini
}
# The flatbed scans this picture instead of its bundled one.
on_the_glass() { # file
    ORVANTA_FLATBED_IMAGE=$1
    export ORVANTA_FLATBED_IMAGE
}

failed=0
row=0
# Where every row saves; emptied before each.
O="$work/out"
run_case() { # status what stderr-text setup [arguments after --scan...]
    expected=$1 what=$2 says=$3 setup=$4
    shift 4
    row=$((row + 1))
    program="$work/$row/program" out="$work/out"
    rm -rf "$out"
    mkdir -p "$out" "$work/$row/cwd"
    install_program "$program"
    status=0
    (
        cd "$program"
        eval "$setup"
        cp Config.ini "$work/$row/Config.before"
        cd "$work/$row/cwd"
        exec "$program/Orvanta" --scan "$@"
    ) > "$work/$row/stdout" 2> "$work/$row/stderr" || status=$?
    problem=
    [ "$status" -eq "$expected" ] || problem="exit $status, expected $expected"
    if [ "$expected" -eq 0 ]; then
        [ -n "$(ls -A "$out")" ] || problem="$problem; nothing saved"
    else
        [ -z "$(ls -A "$out")" ] || problem="$problem; a failed run wrote $(ls -A "$out")"
        grep -q -e "$says" "$work/$row/stderr" || problem="$problem; standard error does not say \"$says\""
    fi
    cmp -s "$work/$row/Config.before" "$program/Config.ini" || problem="$problem; Config.ini changed"
    if [ -n "$problem" ]; then
        echo "FAIL: row $row ($what): $problem" >&2
        cat "$work/$row/stdout" "$work/$row/stderr" >&2
        failed=1
    else
        echo "ok: row $row ($what): exit $status"
    fi
}

run_case 0 "a scan to CSV with a named template" "" : --template Rack100-96 --output "$O/r.csv"
run_case 0 "the configured template" "" : --output "$O/r.xlsx"
run_case 0 "the default template by the blank name" "" : --template "" --output "$O/r.csv"
run_case 0 "a template named in another letter case" "" : --template rack100-96 --output "$O/r.csv"
run_case 1 "unknown template" 'no template "NoSuchRack"' : --template NoSuchRack --output "$O/r.csv"
run_case 1 "box 1 entirely right of the scan" "box 1 lies outside the scanned image" \
    "set_key Rack100-96 B1Left 300" --template Rack100-96 --output "$O/r.csv"
run_case 1 "box 2 entirely below the scan" "box 2 lies outside the scanned image" \
    "set_key Rack100-96 B2Top 400" --template Rack100-96 --output "$O/r.csv"
run_case 1 "box 1 with whole columns past the scan" "box 1 lies outside the scanned image" \
    "set_key Rack100-96 B1Left 200" --template Rack100-96 --output "$O/r.csv"
run_case 1 "box 1 of 0 rows" "box 1: rows and columns" \
    "set_key Rack100-96 B1Row 0" --template Rack100-96 --output "$O/r.csv"
run_case 1 "box 1 of -1 rows" "box 1: rows and columns" \
    "set_key Rack100-96 B1Row -1" --template Rack100-96 --output "$O/r.csv"
run_case 1 "box 2 of 0 columns" "box 2: rows and columns" \
    "set_key Rack100-96 B2Column 0" --template Rack100-96 --output "$O/r.csv"
run_case 1 "box 1 of 70000 rows" "box 1: rows and columns" \
    "set_key Rack100-96 B1Row 70000" --template Rack100-96 --output "$O/r.csv"
run_case 1 "box 1 of 5000 rows: positions under a pixel" "smaller than a pixel" \
    "set_key Rack100-96 B1Row 5000" --template Rack100-96 --output "$O/r.csv"
run_case 1 "box 1 rows past any integer" "box 1: the template's values" \
    "set_key Rack100-96 B1Row 99999999999" --template Rack100-96 --output "$O/r.csv"
run_case 1 "decoder library that is no library" "decoder library .* could not be loaded" \
    "printf 'not a library' > libQuorvex.so" --template Rack100-96 --output "$O/r.csv"
run_case 1 "decoder library without QuorvexImage1" "decoder library .* could not be loaded" \
    "cp libTWAIN_32.so libQuorvex.so" --template Rack100-96 --output "$O/r.csv"
run_case 1 "decoder library that is a folder" "decoder library .* could not be loaded" \
    "mkdir libQuorvex.so" --template Rack100-96 --output "$O/r.csv"
run_case 1 "nothing on the glass" "no image" \
    "on_the_glass \"$work/missing.jpg\"" --output "$O/r.csv"
run_case 1 "truncated flatbed JPEG" "no image" \
    "head -c 300000 virtual_flatbed.jpg > cut.jpg; on_the_glass \"\$PWD/cut.jpg\"" --output "$O/r.csv"
run_case 1 "output folder missing" "not saved" : --template Rack100-96 --output "$O/missing/r.csv"
run_case 2 "no output named" "usage" :
exit $failed

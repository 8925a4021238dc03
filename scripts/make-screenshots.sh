#!/bin/sh
# Starts the workstation under a virtual X server, once per language face and
# page, and saves what it shows as PNG files in docs/; then the pictures after
# a scan of the sample scan.
# Usage: scripts/make-screenshots.sh [BUILD_DIR]   (default: build)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}

# A virtual display, a CJK font for the Chinese face, and a screen grabber.
packages="xvfb xauth fonts-wqy-microhei imagemagick"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    $sudo apt-get update
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
fi

cmake --build "$build" --target Orvanta scan_screenshots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shot NAME LANGUAGE SCANNER: a fresh program directory whose Config.ini
# differs from the shipped one in Language and ScannerID. Without a scanner
# the program opens on its configuration page.
shot() {
    dir="$work/$1"
    mkdir -p "$dir"
    cp "$build/bin/Orvanta" "$dir/"
    sed -e "s/^Language=.*\r\$/Language=$2\r/" -e "s/^ScannerID=.*\r\$/ScannerID=$3\r/" \
        resources/Config.ini > "$dir/Config.ini"
    # The screen is the window's size, so the window fills it exactly.
    xvfb-run -a -s "-screen 0 732x595x24" sh -c '
        "$1/Orvanta" & pid=$!
        sleep 3
        import -window root "$2"
        kill $pid
    ' shot "$dir" "docs/$1.png"
    echo "docs/$1.png"
}

shot orvanta-english English "CanoScan 9000F"
shot orvanta-chinese Chinese "CanoScan 9000F"
shot orvanta-configuration-english English ""
shot orvanta-configuration-chinese Chinese ""

# After a scan of the bundled sample scan: drawn by the program itself,
# headless (it needs a build with the tests).
QT_QPA_PLATFORM=offscreen "$build/bin/scan_screenshots" docs

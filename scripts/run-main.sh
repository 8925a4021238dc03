#!/bin/sh
# The main job: builds the workstation and starts it on the virtual flatbed,
# which scans the bundled sample scan (two boxes laid out as the "Rack100-96"
# template); press SCAN to read every vial position.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-main -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEX_TESTS=OFF
cmake --build build-main
bin=build-main/bin

# The manager's own settings for this job: the virtual flatbed is the default
# source and scans its default picture, the sample scan.
settings=build-main/main-job-twain.ini
printf '[Manager]\nDefaultSource=Virtual Flatbed\n' > "$settings"
ORVANTA_TWAIN_SETTINGS="$(pwd)/$settings"
export ORVANTA_TWAIN_SETTINGS
unset ORVANTA_FLATBED_IMAGE

# First start: the shipped settings with the flatbed as scanner and the sample
# scan's template picked. An existing Config.ini is the operator's and stays.
if [ ! -f "$bin/Config.ini" ]; then
    sed -e 's/^ScannerID=.*\r$/ScannerID=Virtual Flatbed\r/' \
        -e 's/^DefaultTemplateDesc=.*\r$/DefaultTemplateDesc=Rack100-96\r/' \
        resources/Config.ini > "$bin/Config.ini"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Orvanta is built ($bin/Orvanta) but there is no display to show its window:" >&2
    echo "neither DISPLAY nor WAYLAND_DISPLAY is set. Run this command in a desktop session" >&2
    echo "(or over ssh -X); scripts/run-tests.sh runs the same scan headless in its tests." >&2
    exit 1
fi
exec "$bin/Orvanta"

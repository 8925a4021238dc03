#!/bin/sh
# The main job: builds the workstation and starts it on the virtual flatbed,
# which scans the bundled sample scan (two boxes laid out as the "Rack100-96"
# template); press SCAN to read every vial position and SAVE AS to save them.
# Without a display it runs the same job unattended: one scan, the codes read
# saved to build-main/rack100-96-results.xlsx, a summary line per box.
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
    echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running the job unattended." >&2
    exec "$bin/Orvanta" --scan --template Rack100-96 --output build-main/rack100-96-results.xlsx
fi
exec "$bin/Orvanta"

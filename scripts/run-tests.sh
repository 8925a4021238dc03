#!/bin/sh
# Builds everything and runs every test.
set -eu
cd "$(dirname "$0")/.."
# The export tests read the saved workbooks back with openpyxl and convert
# through LibreOffice.
scripts/install-deps.sh python3-openpyxl libreoffice-calc-nogui
cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-tests
ctest --test-dir build-tests --output-on-failure -j"$(nproc)"

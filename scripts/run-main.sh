#!/bin/sh
# The main job: builds the decoder and reads the bundled sample images.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-main -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEX_TESTS=OFF
cmake --build build-main
exec build-main/bin/quorvex samples/*

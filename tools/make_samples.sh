#!/bin/sh
# Regenerates samples/: vial-style Data Matrix symbols rendered by zint, an
# encoder independent of ours. Deterministic; needs the zint command.
set -eu
out="$(dirname "$0")/../samples"
mkdir -p "$out"
render() {  # name text version scale [extra zint options]
    name=$1 text=$2 version=$3 scale=$4
    shift 4
    zint --barcode=71 --square --vers="$version" --scale="$scale" --quietzones \
         --data="$text" --output="$out/$name" "$@" >/dev/null
}
render tube-12x12.png 4015550123 2 4
render tube-14x14.bmp 4015550456 3 4
render tube-16x16-reversed.png 4015550789 4 5 --reverse
render rack-label-24x24.bmp "RACK-2026-000417/B" 8 3

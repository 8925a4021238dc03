#!/bin/sh
# Installs the Debian packages that building and testing need.
# Usage: scripts/install-deps.sh [extra packages...]
set -eu
packages="cmake ninja-build g++ pkg-config binutils libpng-dev libjpeg62-turbo-dev zlib1g-dev libgtest-dev libzint-dev qt6-base-dev libsane-dev libsane1 libxlsxwriter-dev $*"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing

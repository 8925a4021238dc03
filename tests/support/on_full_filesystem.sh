#!/bin/sh
# Runs a test command with ORVANTA_FULL_FS naming an empty 64 MiB tmpfs,
# mounted in a private mount namespace so that nothing outside the test sees
# it. 64 MiB leaves room for the decoder library that each start writes and
# keeps loaded (over 2 MiB in a sanitizer build), several times over. The
# test lays out its files there and then fills the rest (see
# full_filesystem.h) to try its writes on a full disk.
# Exits 77, which CTest counts as skipped, where no such mount can be made.
# Usage: on_full_filesystem.sh COMMAND [ARGUMENTS...]
set -eu
skip() {
    echo "skipped: $1" >&2
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "mounting a private tmpfs needs root (CI runs as root)"
command -v unshare >/dev/null 2>&1 || skip "unshare is not installed"
unshare --mount --propagation private true 2>/dev/null || skip "no private mount namespace here"
mountpoint=$(mktemp -d)
trap 'rmdir "$mountpoint"' EXIT
# Not exec: the trap removes the mount point once the namespace is gone.
status=0
unshare --mount --propagation private sh -c '
    mount -t tmpfs -o size=64m,mode=0777 tmpfs "$1" || exit 77
    ORVANTA_FULL_FS=$1
    export ORVANTA_FULL_FS
    shift
    exec "$@"' on_full_filesystem "$mountpoint" "$@" || status=$?
exit "$status"

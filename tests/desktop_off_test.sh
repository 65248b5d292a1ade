#!/usr/bin/env bash
# A build without the desktop program needs neither libsixel nor terminfo: the tree configures with
# -DINTRO_DESKTOP=OFF where pkg-config finds no library at all, and (the check that the hiding
# works) fails to configure there with the desktop program in.
# Usage: desktop_off_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source=$1
work=$2
rm -rf "$work"
mkdir -p "$work/no-pkgconfig"
export PKG_CONFIG_LIBDIR=$work/no-pkgconfig PKG_CONFIG_PATH=

if ! cmake -S "$source" -B "$work/off" -G Ninja -DINTRO_DESKTOP=OFF >"$work/off.log" 2>&1; then
    cat "$work/off.log"
    echo "FAIL: configuring with -DINTRO_DESKTOP=OFF needs a library pkg-config gives" >&2
    exit 1
fi
if cmake -S "$source" -B "$work/on" -G Ninja -DINTRO_DESKTOP=ON >"$work/on.log" 2>&1; then
    echo "FAIL: the desktop program configured without pkg-config's libraries: the test hides nothing" >&2
    exit 1
fi
grep -q 'libsixel\|tinfo' "$work/on.log" || { cat "$work/on.log"; echo "FAIL: not for want of libsixel or tinfo" >&2; exit 1; }
echo "configures without libsixel and tinfo when the desktop program is left out"

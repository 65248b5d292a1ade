#!/usr/bin/env bash
# The frame rate of the DOS program inside DOSBox: ZMETER.COM (ZORVANE.COM with a frame counter)
# animates for a while, then a key ends it and it reports the frames presented against BIOS timer
# ticks (18.2065 a second of emulated time). One line for each emulated speed: DOSBox's default
# configuration (no cycles line, which means cycles=auto), cycles=fixed 3000 and cycles=max, or
# the cycles settings named on the command line.
# usage: bench/dos_fps.sh [SECONDS [CYCLES...]]   (after cmake --build --preset release or dev)
#   e.g. bench/dos_fps.sh 10 'fixed 30000'
set -u
cd "$(dirname "$0")/.."
seconds=${1:-10}
shift $(($# > 0 ? 1 : 0))
[ $# -gt 0 ] || set -- auto 'fixed 3000' max
dos_dir=
for preset in release dev clang; do
    [ -f "build/$preset/dos/ZMETER.COM" ] && { dos_dir=build/$preset/dos; break; }
done
[ -n "$dos_dir" ] || { echo "build the project first: no build/*/dos/ZMETER.COM" >&2; exit 1; }
. tests/dos/dosbox.sh

# One measurement in a shell of its own (its own Xvfb and DOSBox, cleaned up when it ends).
measure() (
    if [ "$1" = auto ]; then dos_cycles=; else dos_cycles=$1; fi
    dosbox_setup "$PWD/build/dos-fps"
    cp "$dos_dir/ZMETER.COM" "$dos_c/"
    printf '@echo off\nZMETER.COM >METER.TXT\nexit\n' >"$dos_c/RUN.BAT"
    dosbox_start
    dosbox_wait_graphics >/dev/null || dosbox_fail "the animation never showed"
    sleep "$seconds"
    dosbox_keys space
    dosbox_wait_exit 60 || dosbox_fail "DOSBox did not close"
    read -r _ frames _ ticks _ <"$dos_c/METER.TXT" || dosbox_fail "no report: $(cat "$dos_c/METER.TXT")"
    [ "$1" = auto ] && label="default (auto)" || label=$1
    awk -v f="$frames" -v t="$ticks" -v c="$label" 'BEGIN {
        printf "cycles=%-14s %7d frames in %4d ticks (%5.1f s emulated): %8.2f frames a second\n",
               c, f, t, t / 18.2065, f * 18.2065 / t }'
)

status=0
for cycles in "$@"; do
    measure "$cycles" || status=1
done
exit $status

#!/usr/bin/env bash
# The frame rate of the DOS program inside DOSBox: ZMETER.COM (ZORVANE.COM with a frame counter)
# animates for a while at a fixed emulated speed, then a key ends it and it reports the frames
# presented against BIOS timer ticks (18.2065 a second of emulated time).
# usage: bench/dos_fps.sh [CYCLES [SECONDS]]   (after cmake --build --preset release or dev)
set -u
cd "$(dirname "$0")/.."
dos_cycles=${1:-3000}
seconds=${2:-10}
dos_dir=
for preset in release dev clang; do
    [ -f "build/$preset/dos/ZMETER.COM" ] && { dos_dir=build/$preset/dos; break; }
done
[ -n "$dos_dir" ] || { echo "build the project first: no build/*/dos/ZMETER.COM" >&2; exit 1; }
. tests/dos/dosbox.sh
dosbox_setup "$PWD/build/dos-fps"
cp "$dos_dir/ZMETER.COM" "$dos_c/"
printf '@echo off\nZMETER.COM >METER.TXT\nexit\n' >"$dos_c/RUN.BAT"
dosbox_start
dosbox_wait_graphics >/dev/null || dosbox_fail "the animation never showed"
sleep "$seconds"
dosbox_keys space
dosbox_wait_exit 60 || dosbox_fail "DOSBox did not close"
read -r _ frames _ ticks _ <"$dos_c/METER.TXT" || dosbox_fail "no report: $(cat "$dos_c/METER.TXT")"
awk -v f="$frames" -v t="$ticks" -v c="$dos_cycles" 'BEGIN {
    printf "cycles=fixed %d: %d frames in %d ticks (%.1f s emulated): %.1f frames a second\n",
           c, f, t, t / 18.2065, f * 18.2065 / t }'

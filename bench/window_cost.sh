#!/usr/bin/env bash
# The desktop program's cost in a window beside the floor's (window_floor: two copies, palette
# lookup and nearest-neighbour scaling into the window surface), one at a time on an Xvfb of
# 1920x1080 of their own: CPU seconds a second of the program and the X server together while
# animating, at 640x480, 1280x960 and 1920x1080, and the program's peak resident memory; then
# the time from exec to the first picture (the median of five, by first_picture).
# Usage: bench/window_cost.sh INTRO BENCH_DIR [SECONDS]   (BENCH_DIR: the built window_floor and
# first_picture, e.g. build/release/bench)
set -euo pipefail
intro=$1
floor=$2/window_floor
first_picture=$2/first_picture
seconds=${3:-5}
work=$(mktemp -d)
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1920x1080x24 -nolisten tcp -noreset -br 2>/dev/null &
xvfb=$!
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; kill "$xvfb" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
read -r -t 30 -u "$fd" number
export DISPLAY=:$number
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
# measure NAME WIDTH HEIGHT COMMAND...: started, its window sized, then measured.
measure() {
    local name=$1 width=$2 height=$3
    shift 3
    setsid "$@" </dev/null >"$work/out" 2>"$work/err" &
    pid=$!
    local window=
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1) || true
        [ -n "$window" ] && break
        sleep 0.1
    done
    xdotool windowsize "$window" "$width" "$height"
    sleep 2
    local i0 x0 t0 i1 x1 t1
    i0=$(ticks "$pid"); x0=$(ticks "$xvfb"); t0=$(date +%s.%N)
    sleep "$seconds"
    i1=$(ticks "$pid"); x1=$(ticks "$xvfb"); t1=$(date +%s.%N)
    local peak
    peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
    kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
    awk -v n="$name" -v s="${width}x${height}" -v i="$((i1 - i0))" -v x="$((x1 - x0))" -v hz="$hz" \
        -v t0="$t0" -v t1="$t1" -v peak="$peak" 'BEGIN {
        wall = t1 - t0
        printf "%-12s %-10s CPU %.3f s/s (program %.3f, X %.3f)  peak %.1f MiB\n", n, s, (i + x) / hz / wall,
               i / hz / wall, x / hz / wall, peak / 1024
    }'
}
for size in "640 480" "1280 960" "1920 1080"; do
    read -r width height <<<"$size"
    measure intro "$width" "$height" "$intro"
    measure floor "$width" "$height" "$floor" "$width" "$height"
done
# first NAME COMMAND...: the median of five starts.
first() {
    local name=$1
    shift
    for _ in 1 2 3 4 5; do
        "$first_picture" "$@" 2>/dev/null | awk '{print $1}'
        sleep 0.5
    done | sort -n | awk -v n="$name" '{ t[NR] = $1 } END { printf "%-12s first picture %.1f ms (median of %d)\n", n, t[int((NR + 1) / 2)], NR }'
}
first intro "$intro"
first floor "$floor" 960 720

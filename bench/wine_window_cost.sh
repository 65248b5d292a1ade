#!/usr/bin/env bash
# The Windows program's cost under Wine beside the Linux program's, each in a window of
# WIDTHxHEIGHT on an Xvfb of 1920x1080 of its own (bench/window_cost.sh's way): CPU seconds a
# second of the program, the X server and (for Wine) the wineserver together while animating.
# Usage: bench/wine_window_cost.sh EXE LINUX_INTRO [SECONDS [WIDTH HEIGHT]]   (a Wine prefix of its
# own is made first, which takes some seconds)
set -euo pipefail
exe=$1
intro=$2
seconds=${3:-5}
width=${4:-960}
height=${5:-720}
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
env -u DISPLAY wineboot -i >/dev/null 2>&1
wineserver -k 2>/dev/null || true  # its desktop has no display: the program would have no windows there
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1920x1080x24 -nolisten tcp -noreset -br 2>/dev/null &
xvfb=$!
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    wineserver -k 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
read -r -t 30 -u "$fd" number
export DISPLAY=:$number
ticks() { [ -n "$1" ] && awk '{print $14 + $15}' "/proc/$1/stat" || echo 0; }
hz=$(getconf CLK_TCK)
# measure NAME COMMAND...: started, its window sized, then measured.
measure() {
    local name=$1
    shift
    setsid "$@" </dev/null >"$work/out" 2>"$work/err" &
    pid=$!
    local window=
    for _ in $(seq 300); do
        window=$(xdotool search --onlyvisible --name '^Zorvane Net$' 2>/dev/null | head -1) || true
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "$name: no window; stderr:" >&2; cat "$work/err" >&2; exit 1; }
    xdotool windowsize "$window" "$width" "$height"
    sleep 2
    local program server
    program=$(xdotool getwindowpid "$window")
    server=
    if [ "$name" = wine ]; then
        for p in $(pgrep wineserver || true); do  # this prefix's, not another's
            tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && server=$p
        done
    fi
    local i0 x0 w0 t0 i1 x1 w1 t1
    i0=$(ticks "$program"); x0=$(ticks "$xvfb"); w0=$(ticks "$server"); t0=$(date +%s.%N)
    sleep "$seconds"
    i1=$(ticks "$program"); x1=$(ticks "$xvfb"); w1=$(ticks "$server"); t1=$(date +%s.%N)
    kill "$program" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
    wineserver -k 2>/dev/null || true
    awk -v n="$name" -v s="${width}x${height}" -v i="$((i1 - i0))" -v x="$((x1 - x0))" -v w="$((w1 - w0))" \
        -v hz="$hz" -v t0="$t0" -v t1="$t1" 'BEGIN {
        wall = t1 - t0
        printf "%-8s %-10s CPU %.3f s/s (program %.3f, X %.3f, wineserver %.3f)\n", n, s, (i + x + w) / hz / wall,
               i / hz / wall, x / hz / wall, w / hz / wall
    }'
}
measure wine wine "$exe"
measure linux env -u WAYLAND_DISPLAY "$intro"

#!/usr/bin/env bash
# The desktop program's CPU use while it animates: seconds of CPU per second of wall time, of
# the intro (all its threads) and of the X server, over a measured stretch on an Xvfb of its own.
# Usage: bench/desktop_cpu.sh INTRO [SECONDS]   (extra SDL_* variables pass through, e.g.
# SDL_RENDER_DRIVER=software)
set -euo pipefail
intro=$1
seconds=${2:-10}
work=$(mktemp -d)
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null &
xvfb=$!
cleanup() { kill "$intro_pid" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
read -r -t 30 -u "$fd" number
export DISPLAY=:$number
setsid "$intro" </dev/null >"$work/out" 2>"$work/err" &
intro_pid=$!
sleep 2  # window open, animation running
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
i0=$(ticks "$intro_pid"); x0=$(ticks "$xvfb"); t0=$(date +%s.%N)
sleep "$seconds"
i1=$(ticks "$intro_pid"); x1=$(ticks "$xvfb"); t1=$(date +%s.%N)
awk -v i="$((i1 - i0))" -v x="$((x1 - x0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" 'BEGIN {
    wall = t1 - t0
    printf "over %.2f s of wall time: intro %.3f CPU s/s, Xvfb %.3f CPU s/s\n", wall, i / hz / wall, x / hz / wall
}'

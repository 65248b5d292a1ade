#!/usr/bin/env bash
# The frame rate of the DOS program inside DOSBox: ZMETER.COM (ZORVANE.COM with a frame counter)
# animates for a while, then a key ends it and it reports the frames presented against BIOS timer
# ticks (18.2065 a second of emulated time). One line for each emulated speed, with the host CPU
# that the emulator took meanwhile (100 % is one core): DOSBox's default configuration (no cycles
# line, which means cycles=auto and core=auto), cycles=fixed 3000 with the normal core and with
# DOSBox's default core, fixed 10000 and max (normal core), then QEMU (TCG, SeaBIOS) booting the
# FreeDOS floppy of shared/dos-test/ beside the checkout, with its standard VGA and with its
# Cirrus; or the settings named on the command line, each a DOSBox cycles value with an optional
# " core=CORE" (normal unless named), or qemu-std or qemu-cirrus.
# usage: bench/dos_fps.sh [SECONDS [SETTING...]]   (after cmake --build --preset release or dev;
#        DOS_DIR=folder measures the ZMETER.COM in that folder instead)
#   e.g. bench/dos_fps.sh 10 'fixed 30000' 'fixed 3000 core=auto' qemu-cirrus
set -u
cd "$(dirname "$0")/.."
seconds=${1:-10}
shift $(($# > 0 ? 1 : 0))
[ $# -gt 0 ] || set -- auto 'fixed 3000 core=normal' 'fixed 3000 core=auto' 'fixed 10000' max qemu-std qemu-cirrus
dos_dir=${DOS_DIR:-}
if [ -z "$dos_dir" ]; then
    for preset in release dev clang; do
        [ -f "build/$preset/dos/ZMETER.COM" ] && { dos_dir=build/$preset/dos; break; }
    done
fi
[ -f "$dos_dir/ZMETER.COM" ] || { echo "build the project first: no build/*/dos/ZMETER.COM" >&2; exit 1; }
. tests/dos/dosbox.sh

# The CPU time (user and system, in clock ticks) that DOSBox has taken so far: the child of the
# timeout that dosbox_launch starts it under.
cpu_ticks() {
    awk '{print $14 + $15}' "/proc/$(pgrep -P "$dosbox_pid" -x dosbox | head -n 1)/stat"
}

# One measurement in a shell of its own (its own Xvfb and DOSBox, cleaned up when it ends).
measure() (
    setting=$1
    dos_core=
    case $setting in *" core="*) dos_core=${setting##* core=}; setting=${setting% core=*} ;; esac
    if [ "$setting" = auto ]; then dos_cycles=; else dos_cycles=$setting; fi
    dosbox_setup "$PWD/build/dos-fps"
    cp "$dos_dir/ZMETER.COM" "$dos_c/"
    printf '@echo off\nZMETER.COM >METER.TXT\nexit\n' >"$dos_c/RUN.BAT"
    dosbox_start
    dosbox_wait_graphics >/dev/null || dosbox_fail "the animation never showed"
    local cpu_before cpu_after start end
    cpu_before=$(cpu_ticks)
    start=$(date +%s.%N)
    sleep "$seconds"
    cpu_after=$(cpu_ticks)
    end=$(date +%s.%N)
    dosbox_keys space
    dosbox_wait_exit 60 || dosbox_fail "DOSBox did not close"
    read -r _ frames _ ticks _ <"$dos_c/METER.TXT" || dosbox_fail "no report: $(cat "$dos_c/METER.TXT")"
    if [ "$1" = auto ]; then label="default (auto)"; else label="$dos_cycles core=${dos_core:-normal}"; fi
    awk -v f="$frames" -v t="$ticks" -v c="$label" -v cpu=$((cpu_after - cpu_before)) \
        -v hz="$(getconf CLK_TCK)" -v s="$start" -v e="$end" 'BEGIN {
        printf "%-24s %7d frames in %4d ticks (%5.1f s emulated): %6.2f frames a second, host CPU %3.0f %%\n",
               c, f, t, t / 18.2065, f * 18.2065 / t, 100 * cpu / hz / (e - s) }'
)

# The same under FreeDOS on QEMU with the VGA named (std or cirrus), from a floppy of its own.
measure_qemu() {
    python3 - "$dos_dir/ZMETER.COM" "$1" "$seconds" "$PWD/build/dos-fps-qemu" <<'EOF'
import os, shutil, sys, time
sys.path.insert(0, 'tests/dos')
from pc import Qemu, fail, floppy_file, freedos_floppy, plain_config, text_rows, wait_for
meter, vga, seconds, work = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
image = freedos_floppy(work, [meter], ['ZMETER.COM >METER.TXT', 'echo end of the run'], plain_config)
pc = Qemu(work, image, vga)
def cpu_ticks():
    with open(f'/proc/{pc.process.pid}/stat') as f:
        fields = f.read().rsplit(')', 1)[1].split()
    return int(fields[11]) + int(fields[12])
try:
    if not wait_for(lambda: pc.peek(0x449, 1) == b'\x13', 60):
        fail('the animation never showed')
    cpu_before, start = cpu_ticks(), time.monotonic()
    time.sleep(seconds)
    cpu_after, end = cpu_ticks(), time.monotonic()
    pc.keys([' '])
    if not wait_for(lambda: any('end of the run' in row for row in text_rows(pc)), 30):
        fail('ZMETER.COM did not end after the key')
finally:
    pc.off()
if not floppy_file(image, 'METER.TXT', os.path.join(work, 'METER.TXT')):
    fail('no report from ZMETER.COM')
_, frames, _, ticks = open(os.path.join(work, 'METER.TXT')).read().split()[:4]
frames, ticks = int(frames), int(ticks)
cpu = 100 * (cpu_after - cpu_before) / os.sysconf('SC_CLK_TCK') / (end - start)
print(f"{'QEMU -vga ' + vga + ' (TCG)':<24} {frames:7d} frames in {ticks:4d} ticks ({ticks / 18.2065:5.1f} s emulated): "
      f"{frames * 18.2065 / ticks:6.2f} frames a second, host CPU {cpu:3.0f} %")
EOF
}

status=0
for setting in "$@"; do
    case $setting in
    qemu-*) measure_qemu "${setting#qemu-}" || status=1 ;;
    *) measure "$setting" || status=1 ;;
    esac
done
exit $status

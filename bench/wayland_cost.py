#!/usr/bin/env python3
"""The desktop program's window under Wayland with no GPU, beside the floor's (window_floor), one
at a time in a headless sway of their own (pixman; run as nobody when started as root, sway
refusing root): CPU seconds a second of the program and sway together while animating, in a
floating window of 640x480, 1280x960 and 1920x1080 pixels.
Usage: bench/wayland_cost.py INTRO BENCH_DIR [SECONDS]   (BENCH_DIR: the built window_floor)"""

import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

HZ = os.sysconf("SC_CLK_TCK")


def ticks(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def sway(width, height):
    user = pwd.getpwnam("nobody") if os.getuid() == 0 else pwd.getpwuid(os.getuid())
    runtime = tempfile.mkdtemp(prefix="zorvane-wayland-bench-")
    os.chown(runtime, user.pw_uid, user.pw_gid)
    os.chmod(runtime, 0o700)
    config = os.path.join(runtime, "config")
    with open(config, "w") as out:
        out.write("output HEADLESS-1 resolution %dx%d\ndefault_border none\n"
                  "for_window [title=\".*\"] floating enable\n" % (width + 64, height + 64))

    def become():
        if os.getuid() != user.pw_uid:
            os.setgroups([])
            os.setgid(user.pw_gid)
            os.setuid(user.pw_uid)

    env = {"PATH": "/usr/bin:/bin", "HOME": runtime, "XDG_RUNTIME_DIR": runtime,
           "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman",
           "WLR_HEADLESS_OUTPUTS": "1"}
    process = subprocess.Popen(["sway", "-c", config], env=env, preexec_fn=become,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not os.path.exists(os.path.join(runtime, "wayland-1")):
        time.sleep(0.05)
    return process, runtime


def measure(name, width, height, command, seconds):
    compositor, runtime = sway(width, height)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY="wayland-1")
    env.pop("DISPLAY", None)
    program = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    time.sleep(1.5)
    socket = [f for f in os.listdir(runtime) if f.startswith("sway-ipc")]
    subprocess.run(["swaymsg", "-s", os.path.join(runtime, socket[0]),
                    "[pid=%d] resize set %d %d" % (program.pid, width, height)],
                   capture_output=True, timeout=30)
    time.sleep(1.5)
    p0, c0, t0 = ticks(program.pid), ticks(compositor.pid), time.monotonic()
    time.sleep(seconds)
    p1, c1, t1 = ticks(program.pid), ticks(compositor.pid), time.monotonic()
    program.kill()
    program.wait()
    compositor.terminate()
    compositor.wait()
    shutil.rmtree(runtime, ignore_errors=True)
    wall = t1 - t0
    program_cpu = (p1 - p0) / HZ / wall
    compositor_cpu = (c1 - c0) / HZ / wall
    print("%-6s %4dx%-4d CPU %.3f s/s (program %.3f, sway %.3f)"
          % (name, width, height, program_cpu + compositor_cpu, program_cpu, compositor_cpu))
    return program_cpu + compositor_cpu


def main():
    intro, bench = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 5
    for width, height in ((640, 480), (1280, 960), (1920, 1080)):
        cost = measure("intro", width, height, [intro], seconds)
        floor = measure("floor", width, height, [os.path.join(bench, "window_floor"),
                                                 str(width), str(height)], seconds)
        print("       intro / floor at %dx%d: %.2f" % (width, height, cost / floor))


if __name__ == "__main__":
    main()

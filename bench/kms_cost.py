#!/usr/bin/env python3
"""The desktop program's CPU on a virtual console's screen through KMS, beside window_floor's (two
copies, palette lookup and nearest-neighbour scaling into the same surface SDL's kmsdrm driver
gives, nothing else), each in turn in the QEMU guest of the KMS tests (tests/desktop/kms_test.py:
Debian's kernel, TCG with 4 CPUs, the screen at its own mode). Information, not a target: the
guest's CPUs are emulated.

Usage: bench/kms_cost.py INTRO BENCH_DIR VT_STATE [--adapter std|virtio] [--seconds N]
       (BENCH_DIR: the built window_floor; VT_STATE: tests/desktop/vt-state of the same build)
"""

import argparse
import os
import sys
import time
import types

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "desktop"))
from kms_test import started_guest  # noqa: E402


def cpu_share(guest, seconds):
    """The share of one guest CPU the program took over seconds, once it has run a while."""
    time.sleep(8)  # its picture up, the start-up's work done
    guest.tell("cpu")
    first = guest.line("zorvane: cpu", 30).split()[2:]
    time.sleep(seconds)
    guest.tell("cpu")
    last = guest.line("zorvane: cpu", 30).split()[2:]
    ticks = sum(int(b) - int(a) for a, b in zip(first[:2], last[:2]))
    return ticks / (float(last[2]) - float(first[2]))  # clock ticks of 1/100 s each


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("intro")
    parser.add_argument("bench_dir")
    parser.add_argument("vt_state")
    parser.add_argument("--adapter", default="std", choices=["std", "virtio"])
    parser.add_argument("--seconds", type=float, default=10)
    options = parser.parse_args()
    build = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(options.intro))))
    args = types.SimpleNamespace(
        intro=os.path.abspath(options.intro), vt_state=os.path.abspath(options.vt_state),
        floor=os.path.join(os.path.abspath(options.bench_dir), "window_floor"),
        cache=os.path.join(build, "kms-kernel"), guest=os.path.join(build, "kms-bench"),
        work=os.path.join(build, "kms-bench", "work"), lsan_suppressions=[], guest_env=[])
    os.makedirs(args.work, exist_ok=True)
    shares = {}
    for name, program in (("zorvane-intro", None), ("window_floor", "window-floor")):
        guest = started_guest(args, options.adapter, program=program)
        try:
            shares[name] = cpu_share(guest, options.seconds)
            size = guest.screendump(name)[:2]
        finally:
            guest.close()
        print("%-14s %5.0f%% of one guest CPU at %dx%d (%s)" % (name, shares[name], size[0], size[1], options.adapter))
    print("ratio          %5.2f" % (shares["zorvane-intro"] / shares["window_floor"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The terminal picture over ssh links of several rates and delays: frames a second (half blocks:
bytes a second), a key -> the closing text, and fg -> the picture flowing again, for each way.
Uses the slow-link test's private sshd, relay and answering terminal (tests/desktop).

  bench/slow_link_table.py --intro build/release/platform/desktop/zorvane-intro --work /tmp/t
      [--ways kitty,sixel,blocks] [--rates 1000,7000,20000,100000] [--delays 0,0.15,0.6]
      [--jobs 6] [--warm 4]

Each cell runs on its own sshd; --jobs cells run side by side (fewer are less noisy)."""

import argparse
import concurrent.futures
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "desktop"))

from slow_link_test import CLOSING, FRAME_MARK, Far, Sshd, flowing  # noqa: E402

MEASURE = 6.0  # seconds the frames are counted over
LIMIT = 30.0   # seconds a key or fg is waited for


class Args:
    def __init__(self, intro, work):
        self.intro = intro
        self.work = work
        self.lsan_suppressions = None


def wait_for_any(far, needles, seconds, since):
    """Seconds until one of needles has come after the offset since; None if none does."""
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        if any(n is not None and n in far.seen[since:] for n in needles):
            return time.monotonic() - start
        far.read(0.05)
    return None


def cell(intro, work, warm, way, rate, delay):
    """One cell: (way, rate, delay, frames or bytes a second, key -> text, fg -> picture), after
    warm seconds of picture; None where nothing came within LIMIT."""
    os.makedirs(work, exist_ok=True)
    args = Args(intro, work)
    sshd = Sshd(work)
    try:
        far = Far(args, sshd, way, rate=rate, delay=delay)
        try:
            screen = far.wait_for(b"\x1b[?1049h", LIMIT)
            if screen is None:
                return way, rate, delay, None, None, None
            far.read(warm)
            figure = flowing(far, way, MEASURE)
            offset = len(far.seen)
            os.write(far.master, b"x")
            key = far.wait_for(CLOSING, LIMIT, offset)
        finally:
            far.close()
        far = Far(args, sshd, way, shell=True, rate=rate, delay=delay)
        fg = None
        try:
            if far.wait_for(b"$ ", LIMIT) is not None:
                os.write(far.master, far.command.encode() + b"\r")
                if far.wait_for(b"\x1b[?1049h", LIMIT) is not None:
                    far.read(warm)
                    offset = len(far.seen)
                    os.write(far.master, b"\x1a")
                    if far.wait_for(b"Stopped", 10, offset) is not None:
                        far.read(1.0)
                        offset = len(far.seen)
                        os.write(far.master, b"fg\r")
                        back = far.wait_for(b"\x1b[?1049h", LIMIT, offset)
                        if back is not None:
                            screen_at = far.seen.rfind(b"\x1b[?1049h")
                            # The way's frame, or a half block where the link is too slow for
                            # its images.
                            frame = wait_for_any(far, [FRAME_MARK[way], b"\xe2\x96\x80"],
                                                 LIMIT - back, screen_at)
                            fg = back + frame if frame is not None else None
            os.write(far.master, b"\x03")
            far.read(0.5)
            os.write(far.master, b"kill -9 %1 2>/dev/null; exit\r")
            far.read(0.5)
        finally:
            far.close()
        return way, rate, delay, figure, key, fg
    finally:
        sshd.close()


def shown(seconds):
    return "none in %.0f s" % LIMIT if seconds is None else "%.2f s" % seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--intro", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--ways", default="kitty,sixel,blocks")
    parser.add_argument("--rates", default="1000,7000,20000,100000")
    parser.add_argument("--delays", default="0,0.15,0.6")
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--warm", type=float, default=4.0,
                        help="seconds of picture before the frames are counted and the key typed")
    args = parser.parse_args()
    intro = os.path.abspath(args.intro)
    cells = [(way, int(rate), float(delay)) for way in args.ways.split(",")
             for rate in args.rates.split(",") for delay in args.delays.split(",")]
    started = time.monotonic()
    with concurrent.futures.ProcessPoolExecutor(args.jobs) as pool:
        results = list(pool.map(cell, [intro] * len(cells),
                                [os.path.join(args.work, "%s-%d-%g" % c) for c in cells],
                                [args.warm] * len(cells), *zip(*cells)))
    print("| way | B/s | delay each way | frames/s (half blocks: B/s) | key -> text | fg -> picture |")
    print("|---|---|---|---|---|---|")
    for way, rate, delay, figure, key, fg in results:
        print("| %s | %d | %.0f ms | %s | %s | %s |" % (
            way, rate, delay * 1000, "no picture" if figure is None else "%.1f" % figure,
            shown(key), shown(fg)))
    print("(%.0f s)" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())

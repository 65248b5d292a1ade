#!/usr/bin/env python3
"""The terminal picture on the real loop: the intro with no display in a local pseudo-terminal
that takes everything at once, each way forced in turn; the frames a second it shows and the
bytes a second it sends, over a measured stretch.
Usage: bench/tty_graphics_rate.py INTRO [SECONDS]   (a release build measures what users get)"""

import fcntl
import os
import select
import struct
import subprocess
import sys
import termios
import time

# (way, cells, cell pixels): 80x25 and 200x60 cells of 8x16 pixels (sixel at one and three times
# the frame at 4:3), and 160x48 of 6x13, xterm's, where sixel is twice the frame at 4:3. The
# intro's requests after its frames are answered at once, as a terminal on a fast link does.
CASES = [(way, cols, rows, cw, ch) for way in ("kitty", "sixel", "blocks")
         for cols, rows, cw, ch in ((80, 25, 8, 16), (200, 60, 8, 16), (160, 48, 6, 13))
         if way == "sixel" or cw == 8]
# What starts a frame, for counting them; half blocks send only changed cells and are not counted.
MARK = {"kitty": b"\x1b_Ga=T,", "sixel": b"\x1bP", "blocks": None}
ANSWER = b"\x1b[?62;4c"  # the device attributes: the questions' wait ends at once
# The requests the intro sends while it draws, answered at once as a terminal on a fast link does.
REQUESTS = [(b"\x1b[c", ANSWER), (b"\x1b[5n", b"\x1b[0n")]


def answer(master, tail, data):
    """Answers the requests that end in data (tail: the bytes read before it)."""
    text = tail[-8:] + data
    for request, reply in REQUESTS:
        at = text.find(request)
        while at >= 0:
            if at + len(request) > len(tail[-8:]):
                os.write(master, reply)
            at = text.find(request, at + 1)


def measure(intro, way, cols, rows, cw, ch, seconds):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, cols * cw, rows * ch))
    env = dict(os.environ, ZORVANE_PICTURE=way, LANG="C.UTF-8", COLORTERM="truecolor",
               INTRO_FRAME_LOG="1")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    intro = subprocess.Popen([intro], stdin=slave, stdout=slave, stderr=subprocess.PIPE, env=env,
                             start_new_session=True,
                             preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
    started = time.monotonic()
    seen = b""
    while b"\x1b[c" not in seen and time.monotonic() - started < 5:
        if way == "blocks":
            break
        if select.select([master], [], [], 0.05)[0]:
            seen += os.read(master, 65536)
    if way != "blocks":
        os.write(master, ANSWER)
    warm = time.monotonic() + 1
    last = b""
    while time.monotonic() < warm:
        if select.select([master], [], [], 0.05)[0]:
            data = os.read(master, 1 << 20)
            answer(master, last, data)
            last = data
    total = 0
    frames = 0
    tail = b""
    mark = MARK[way]
    begin = time.monotonic()
    while time.monotonic() - begin < seconds:
        if select.select([master], [], [], 0.05)[0]:
            data = os.read(master, 1 << 20)
            answer(master, last, data)
            last = data
            total += len(data)
            if mark:
                frames += (tail + data).count(mark)
                tail = data[-len(mark) + 1:]
    wall = time.monotonic() - begin
    os.write(master, b"x")
    while intro.poll() is None:
        if select.select([master], [], [], 0.1)[0]:
            data = os.read(master, 1 << 20)
            answer(master, last, data)
            last = data
    chosen = intro.stderr.read().decode(errors="replace").split("\n")[0]
    os.close(master)
    os.close(slave)
    fps = "%5.1f" % (frames / wall) if mark else "    -"
    print("%-6s %3dx%-3d cells of %2dx%-2d  %s frames/s  %8.0f bytes/s   (%s)"
          % (way, cols, rows, cw, ch, fps, total / wall, chosen))


def main():
    intro = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 5
    for case in CASES:
        measure(intro, *case, seconds)


if __name__ == "__main__":
    main()

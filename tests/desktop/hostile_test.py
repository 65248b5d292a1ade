#!/usr/bin/env python3
"""The desktop program in a pseudo-terminal that answers and types what no terminal should:
sizes past any screen, cells of odd shapes, a window of 65535x65535 cells, and key sequences
longer than any key's, in one read and byte by byte. Each time the intro goes on drawing, a key
ends it with status 0, and the terminal is exactly as it was: its mode (stty -g) and the screen
given back (the main screen, the cursor shown, line wrap on). ways_out: the ends no signal
brings (an exception nothing catches, memory that runs out, std::terminate) give the terminal
back too, say what happened in one line and end with status 1. One case a run:
hostile_test.py CASE --intro ... --way-out ... --work ..."""

import argparse
import contextlib
import fcntl
import os
import struct
import subprocess
import sys
import termios
import time

from intro_checks import Failure, check, run_checked
from terminal_test import read_for

TERM = "xterm-256color"


def tput(*capabilities):
    return b"".join(subprocess.run(["tput", "-T", TERM, c], capture_output=True, check=True).stdout
                    for c in capabilities)


# What the screen is given back with, as terminfo has it for TERM.
LEAVE = tput("sgr0", "smam", "cnorm", "rmcup")
ENTER = tput("smcup")


def stty(slave):
    return subprocess.run(["stty", "-g"], stdin=slave, capture_output=True, text=True,
                          check=True).stdout.strip()


@contextlib.contextmanager
def in_pty(args, command, environment=None):
    """command in a new 80x25 pseudo-terminal, its controlling terminal: (master, slave, process,
    the terminal's mode before it started), all of them ended afterwards."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    before = stty(slave)
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", COLORTERM="truecolor", TERM=TERM,
               INTRO_FRAME_LOG="1")
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "ZORVANE_PICTURE"):
        env.pop(name, None)
    env.update(environment or {})
    if args.lsan_suppressions:
        env["LSAN_OPTIONS"] = "print_suppressions=0:suppressions=" + args.lsan_suppressions
    process = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                               start_new_session=True, env=env,
                               preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
    try:
        yield master, slave, process, before
    finally:
        if process.poll() is None:
            process.kill()
        process.wait()
        os.close(master)
        os.close(slave)


def still_running(what, process):
    if process.poll() is not None:
        raise Failure("%s: the intro ended (status %s): %s"
                      % (what, process.poll(), process.stderr.read().decode(errors="replace")[-2000:]))


def wait_asked(master, what):
    shown = b""
    give_up = time.monotonic() + 10
    while b"\x1b[c" not in shown:
        check(time.monotonic() < give_up, "%s: not asked what the terminal can show" % what)
        shown += read_for(master, 0.02)
    return shown


def until_end(master, process, seconds=10):
    shown = b""
    give_up = time.monotonic() + seconds
    while process.poll() is None and time.monotonic() < give_up:
        shown += read_for(master, 0.1)
    return shown + read_for(master, 0.2)


def check_given_back(what, shown, slave, before):
    """The screen given back after the picture's last bytes, and the mode as it was."""
    entered = shown.rfind(ENTER)
    left = shown.rfind(LEAVE)
    check(entered >= 0 and left > entered, "%s: the screen not given back (%r) after it was taken: %r"
          % (what, LEAVE, shown[-300:]))
    after = stty(slave)
    check(after == before, "%s: the terminal's mode is %s, it was %s" % (what, after, before))


# What the terminal answers, the way it leads to, and what the frames must hold.
HOSTILE_ANSWERS = [
    # A sixel scale of 103,500: 6.9e14 bytes asked for, and the terminal left raw.
    ("cells of 900000 pixels", b"\x1b[6;900000;900000t\x1b[?63;1;2;4;6c", "sixel", b"\x1bP"),
    ("every size 999999", b"\x1b[6;999999;999999t\x1b[4;999999;999999t\x1b[?2;0;999999;999999S"
     b"\x1b[?63;4c", "sixel", b"\x1bP"),
    # A kitty box 0 cells wide: nothing drawn.
    ("a cell 100 times as wide as tall", b"\x1b_Gi=31;OK\x1b\\\x1b[6;1;100t\x1b[?62;4c", "kitty",
     b"\x1b_Ga=T,"),
    ("cells larger than the text area", b"\x1b_Gi=31;OK\x1b\\\x1b[6;500;500t\x1b[4;475;800t\x1b[?62;4c",
     "kitty", b"\x1b_Ga=T,"),
]


def answers_case(args):
    for what, answer, way, drawn in HOSTILE_ANSWERS:
        with in_pty(args, [args.intro]) as (master, slave, intro, before):
            shown = wait_asked(master, what)
            os.write(master, answer)
            shown += read_for(master, 1.5)
            still_running(what, intro)
            check(drawn in shown, "%s: no %r in what the terminal was sent" % (what, drawn))
            check(b",c=0," not in shown and b",r=0," not in shown, "%s: an empty kitty box" % what)
            os.write(master, b"x")
            shown += until_end(master, intro)
            check(intro.poll() == 0, "%s: status %s after a key" % (what, intro.poll()))
            check_given_back(what, shown, slave, before)
            chosen = intro.stderr.read().decode(errors="replace").split("\n")[0]
            check(chosen.startswith("terminal picture: %s," % way), "%s: %r" % (what, chosen))
            print("%s: %s; the intro went on and a key ended it" % (what, chosen))


def size_case(args):
    """A window of 65535x65535 cells and pixels, from the start and after a change."""
    for answer in (b"\x1b[?63;1;2;4;6c", b"\x1b_Gi=31;OK\x1b\\\x1b[?62;4c", b"\x1b[?62c"):
        with in_pty(args, [args.intro]) as (master, slave, intro, before):
            fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 65535, 65535, 65535, 65535))
            shown = wait_asked(master, "65535x65535")
            os.write(master, answer)
            shown += read_for(master, 1.0)
            fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 3000, 300, 65535, 65535))
            shown += read_for(master, 1.0)
            still_running(repr(answer), intro)
            fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            shown += read_for(master, 0.5)
            os.write(master, b"x")
            shown += until_end(master, intro)
            check(intro.poll() == 0, "%r: status %s after a key" % (answer, intro.poll()))
            check_given_back("65535x65535", shown, slave, before)
            chosen = intro.stderr.read().decode(errors="replace").split("\n")[0]
            print("a window of 65535x65535 cells, answered %r: %s; a key ended it" % (answer, chosen))


# Longer than any key: the same nothing however the reads cut it. The pieces go out back to back:
# a pause between them as long as a frame would make what came so far keys of their own, as a
# lone Escape is.
OVER_LONG = [b"\x1b[" + b"1;" * 20 + b"A", b"\x1b[" + b"1" * 40 + b"~"]


def keys_case(args):
    for sequence in OVER_LONG:
        for how, pieces in (("in one write", [sequence]),
                            ("cut after its 33rd byte", [sequence[:33], sequence[33:]]),
                            ("byte by byte", [bytes([b]) for b in sequence])):
            what = "%r... %s" % (sequence[:6], how)
            with in_pty(args, [args.intro], {"ZORVANE_PICTURE": "blocks"}) as (master, slave, intro, before):
                shown = read_for(master, 0.5)
                for piece in pieces:
                    os.write(master, piece)
                shown += read_for(master, 0.8)
                still_running(what + ": taken for keys", intro)
                os.write(master, b"x")
                shown += until_end(master, intro)
                check(intro.poll() == 0, "%s: status %s after a key" % (what, intro.poll()))
                check_given_back(what, shown, slave, before)
                print("%d bytes of a sequence longer than a key, %s: no key; then a key ended it"
                      % (len(sequence), how))


WAYS_OUT = [
    ("throw", "an exception nothing caught: a test's own exception"),
    ("no-memory", "out of memory"),
    ("new-handler", "out of memory"),
    ("terminate", "ended by std::terminate"),
]


def ways_out_case(args):
    for way, line in WAYS_OUT:
        with in_pty(args, [args.way_out, way]) as (master, slave, process, before):
            shown = b""
            give_up = time.monotonic() + 10
            while b"taken" not in shown:
                check(time.monotonic() < give_up and process.poll() is None,
                      "%s: the terminal not taken: %r" % (way, shown))
                shown += read_for(master, 0.02)
            shown += until_end(master, process)
            status = process.poll()
            check(status == 1, "%s: status %s" % (way, status))
            check_given_back(way, shown, slave, before)
            said = process.stderr.read().decode(errors="replace").strip().split("\n")
            check(said == ["zorvane-intro: " + line], "%s: said %r, expected %r" % (way, said, line))
            print("%s: the terminal given back, %r, status 1" % (way, said[0]))


def main():
    parser = argparse.ArgumentParser()
    cases = {"answers": answers_case, "size": size_case, "keys": keys_case, "ways_out": ways_out_case}
    parser.add_argument("case", choices=sorted(cases))
    parser.add_argument("--intro", required=True)
    parser.add_argument("--way-out", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--lsan-suppressions")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    return run_checked(args.case, cases[args.case], args)


if __name__ == "__main__":
    sys.exit(main())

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
import resource
import signal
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


def controlling_terminal(setup=None):
    """What the child does before it runs its command: the pseudo-terminal its controlling
    terminal, then setup."""
    def child():
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        if setup is not None:
            setup()
    return child


@contextlib.contextmanager
def in_pty(args, command, environment=None, setup=None):
    """command in a new 80x25 pseudo-terminal, its controlling terminal: (master, slave, process,
    the terminal's mode before it started), all of them ended afterwards; setup, when given,
    runs in the child before the command."""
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
                               preexec_fn=controlling_terminal(setup))
    try:
        yield master, slave, process, before
    finally:
        if process.poll() is None:
            process.kill()
        process.wait()
        for fd in (master, slave):
            with contextlib.suppress(OSError):
                os.close(fd)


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


def tic(work, source):
    """The entries of source compiled into a TERMINFO folder of work's."""
    folder = os.path.join(work, "terminfo")
    with open(os.path.join(work, "entries.src"), "w", encoding="ascii") as f:
        f.write(source)
    subprocess.run(["tic", "-x", "-o", folder, os.path.join(work, "entries.src")], check=True,
                   capture_output=True)
    return folder


# Entries broken or hostile: a capability that takes numbers asking for text (%s, with a width
# and flags) or a text's length (%l, %1l), which ncurses took the numbers for pointers to; and a
# way back from the picture's screen of 304 bytes.
CRAFTED = [
    ("setaf-text", "setaf=\\E[%p1%sm"),
    ("setaf-text-wide", "setaf=\\E[%p1%:-10sm"),
    ("setab-length", "setab=\\E[%p1%l%dm"),
    ("cup-length", "cup=\\E[%p1%1l%p2%dH"),
    ("cup-text", "cup=\\E[%i%p1%s;%p2%dH"),
    ("rmcup-304", "rmcup=" + "\\E[?1049l" * 38),
]


def terminfo_case(args):
    source = "".join("%s|a crafted entry,\n\t%s, use=xterm-256color,\n" % entry for entry in CRAFTED)
    folder = tic(args.work, source)
    for name, capability in CRAFTED:
        environment = {"TERM": name, "TERMINFO": folder, "COLORTERM": "", "ZORVANE_PICTURE": "blocks"}
        leave = b"".join(subprocess.run(["tput", "-T", name, c], capture_output=True, check=True,
                                        env=dict(os.environ, TERMINFO=folder)).stdout
                         for c in ("sgr0", "smam", "cnorm", "rmcup"))
        enter = subprocess.run(["tput", "-T", name, "smcup"], capture_output=True, check=True,
                               env=dict(os.environ, TERMINFO=folder)).stdout
        with in_pty(args, [args.intro], environment) as (master, slave, intro, before):
            shown = read_for(master, 1.0)
            if intro.poll() is None:
                os.write(master, b"x")
                shown += until_end(master, intro)
                status = intro.poll()
                said = intro.stderr.read().decode(errors="replace")[-500:]
                check(status == 0, "%s (%s): status %s after a key: %s" % (name, capability, status, said))
                entered = shown.rfind(enter)
                check(entered >= 0 and shown.rfind(leave) > entered,
                      "%s: the screen not given back (%r): %r" % (name, leave, shown[-300:]))
                how = "drawn, and a key ended it with status 0"
            else:
                said = intro.stderr.read().decode(errors="replace").strip().split("\n")
                check(intro.poll() == 1 and len(said) == 1 and enter not in shown,
                      "%s (%s): status %s, said %r" % (name, capability, intro.poll(), said))
                how = "refused at once: %r" % said[0]
            after = stty(slave)
            check(after == before, "%s: the terminal's mode is %s, it was %s" % (name, after, before))
            print("%s (%s): %s; the terminal's mode given back" % (name, capability, how))


def seconds_to_end(process, since):
    """Seconds from since until process ended, waiting at most 6 s."""
    while process.poll() is None and time.monotonic() - since < 6:
        time.sleep(0.05)
    return time.monotonic() - since


def stalled_case(args):
    """The terminal read for 3 s, then not at all (a stalled link, a paused emulator): each ending
    ends within 3 s, and gives the mode back."""
    for what, end in (("SIGTERM", signal.SIGTERM), ("SIGHUP", signal.SIGHUP),
                      ("SIGINT", signal.SIGINT), ("a key", None)):
        with in_pty(args, [args.intro], {"ZORVANE_PICTURE": "blocks"}) as (master, slave, intro, before):
            read_for(master, 3.0)
            time.sleep(1.0)  # what the terminal does not read fills the link
            still_running(what, intro)
            asked = time.monotonic()
            if end is None:
                os.write(master, b"x")
            else:
                os.kill(intro.pid, end)
            took = seconds_to_end(intro, asked)
            check(intro.poll() is not None and took <= 3.0,
                  "%s with a terminal that stopped reading: %s after %.1f s" % (
                      what, "ended" if intro.poll() is not None else "still running", took))
            after = stty(slave)
            check(after == before, "%s: the terminal's mode is %s, it was %s" % (what, after, before))
            print("%s with a terminal that stopped reading: ended in %.2f s (status %s), the mode "
                  "given back" % (what, took, intro.poll()))


def ignore_hangups():
    signal.signal(signal.SIGHUP, signal.SIG_IGN)


def block_hangups():
    signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGHUP])


def hangup_case(args):
    """SIGHUP ignored by the parent (nohup), or held back: the terminal's hang-up ends the intro
    all the same, by what its reads and writes say; a SIGHUP alone is ignored, and a key then
    ends it."""
    for how, setup in (("ignored", ignore_hangups), ("blocked", block_hangups)):
        with in_pty(args, [args.intro], {"ZORVANE_PICTURE": "blocks"}, setup) as (master, _, intro, _):
            read_for(master, 1.5)
            still_running("before the hang-up", intro)
            os.close(master)
            closed = time.monotonic()
            took = seconds_to_end(intro, closed)
            check(intro.poll() is not None and took <= 3.0,
                  "the terminal closed, SIGHUP %s: %s after %.1f s" % (
                      how, "ended" if intro.poll() is not None else "still running", took))
            said = intro.stderr.read().decode(errors="replace").strip().split("\n")[-1]
            print("the terminal closed, SIGHUP %s: ended in %.2f s, status %s, %r"
                  % (how, took, intro.poll(), said))
    with in_pty(args, [args.intro], {"ZORVANE_PICTURE": "blocks"}, ignore_hangups) as (
            master, slave, intro, before):
        shown = read_for(master, 1.0)
        os.kill(intro.pid, signal.SIGHUP)
        shown += read_for(master, 1.0)
        still_running("SIGHUP ignored by the parent", intro)
        os.write(master, b"x")
        shown += until_end(master, intro)
        check(intro.poll() == 0, "SIGHUP ignored, then a key: status %s" % intro.poll())
        check_given_back("SIGHUP ignored", shown, slave, before)
        print("SIGHUP sent, ignored as the parent had it: the intro went on, a key ended it with "
              "status 0")


def no_descriptors():
    resource.setrlimit(resource.RLIMIT_NOFILE, (4, 4))


def descriptors_case(args):
    """With 4 file descriptors (ulimit -n 4) terminfo cannot be read: the line says so, and does
    not call the terminal unknown."""
    # The leak checker needs descriptors of its own at the end.
    with in_pty(args, [args.intro], {"ASAN_OPTIONS": "detect_leaks=0"}, no_descriptors) as (
            master, _, intro, _):
        until_end(master, intro)
        said = intro.stderr.read().decode(errors="replace").strip().split("\n")
        check(intro.poll() == 1 and len(said) == 1, "ulimit -n 4: status %s, said %r" % (intro.poll(), said))
        check("Too many open files" in said[0] and "not known" not in said[0],
              "ulimit -n 4: %r" % said[0])
        print("ulimit -n 4: status 1, %r" % said[0])


SUBSTITUTED = ["xterm-kitty", "foot", "alacritty", "wezterm"]


def substitute_case(args):
    """TERM of a terminal that Debian's base entries lack, with only those in reach (a tmpfs over
    /usr/share/terminfo, in a mount namespace of the test's own): drawn with xterm-256color's
    entry, a key ends it with status 0, and one line names the entry used."""
    hide = ["unshare", "-m", "sh", "-c", "mount -t tmpfs none /usr/share/terminfo && exec \"$0\"",
            args.intro]
    for term in SUBSTITUTED:
        environment = {"TERM": term, "HOME": args.work, "TERMINFO": "", "TERMINFO_DIRS": ""}
        with in_pty(args, hide, environment) as (master, slave, intro, before):
            # This terminal answers nothing: the picture flows once the intro has found that out.
            shown = b""
            give_up = time.monotonic() + 8
            while b"\xe2\x96\x80" not in shown and time.monotonic() < give_up:
                shown += read_for(master, 0.1)
            still_running("TERM=" + term, intro)
            check(b"\x1b[?1049h" in shown and b"\xe2\x96\x80" in shown,
                  "TERM=%s: no picture drawn: %r" % (term, shown[-300:]))
            os.write(master, b"x")
            shown += until_end(master, intro)
            said = intro.stderr.read().decode(errors="replace").strip().split("\n")
            check(intro.poll() == 0, "TERM=%s: status %s after a key: %s" % (term, intro.poll(), said))
            check_given_back("TERM=" + term, shown, slave, before)
            told = [line for line in said if line.startswith("zorvane-intro:")]
            check(len(told) == 1 and "xterm-256color" in told[0] and term in told[0],
                  "TERM=%s: said %r" % (term, said))
            print("TERM=%s, not in reach: drawn, a key ended it with status 0, %r" % (term, told[0]))


def main():
    parser = argparse.ArgumentParser()
    cases = {"answers": answers_case, "size": size_case, "keys": keys_case, "ways_out": ways_out_case,
             "terminfo": terminfo_case, "stalled": stalled_case, "hangup": hangup_case,
             "descriptors": descriptors_case, "substitute": substitute_case}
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

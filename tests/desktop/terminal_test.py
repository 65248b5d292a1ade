#!/usr/bin/env python3
"""The desktop program with no display, drawing in the terminal it was started from: a tmux pane
on a private tmux server. One case a run: terminal_test.py CASE --intro ... --pane-check ...
The case "rate" measures the bytes the pane is sent a second while animating."""

import argparse
import contextlib
import fcntl
import os
import select
import shlex
import subprocess
import sys
import termios
import time

from intro_checks import CLOSING_LINES, Failure, check, tmux



class Pane:
    """The intro in the one pane of a tmux server of its own, with no display. The shell around
    it records the terminal's mode before and after and the intro's status, and writes nothing
    (but its own note of a signal that ended the intro)."""

    def __init__(self, args, cols, rows, colorterm, term):
        self.args = args
        self.work = args.work
        self.server = "zorvane-tty-%d-%s" % (os.getpid(), args.case)
        for name in ("status", "mode-before", "mode-after", "settings-after"):
            path = os.path.join(self.work, name)
            if os.path.exists(path):
                os.remove(path)
        env = ["LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TERM=" + term]
        if colorterm:
            env.append("COLORTERM=" + colorterm)
        if args.lsan_suppressions:
            env.append("LSAN_OPTIONS=print_suppressions=0:suppressions=" + args.lsan_suppressions)
        w = lambda name: shlex.quote(os.path.join(self.work, name))
        # SIGINT from Ctrl+C reaches the whole foreground group; the shell waits it out.
        script = ("trap : INT; stty -g > %s; env -u DISPLAY -u WAYLAND_DISPLAY %s %s; echo $? > %s; "
                  "stty -g > %s; stty -a > %s; exec sleep 600"
                  % (w("mode-before"), " ".join(env), shlex.quote(args.intro), w("status"),
                     w("mode-after"), w("settings-after")))
        self.tmux("new-session", "-d", "-x", str(cols), "-y", str(rows), "sh", "-c", script)
        self.tmux("set-option", "-g", "window-size", "manual")

    def tmux(self, *command):
        return tmux(self.server, *command)

    def query(self, what):
        return self.tmux("display-message", "-p", what).strip()

    def size(self):
        cols, rows = self.query("#{pane_width} #{pane_height}").split()
        return int(cols), int(rows)

    def wait_for(self, condition, what, timeout=20):
        give_up = time.monotonic() + timeout
        while not condition():
            check(time.monotonic() < give_up, "waited %d s for %s; the pane shows:\n%s"
                  % (timeout, what, self.tmux("capture-pane", "-p")))
            time.sleep(0.05)

    def wait_for_picture(self):
        self.wait_for(lambda: self.query("#{alternate_on}") == "1", "the alternate screen")
        check(self.query("#{cursor_flag}") == "0", "the cursor shows over the picture")

    def check_picture(self, mode, name):
        """One capture of the pane that equals one of the intro's frames: the pane may be caught
        between two frames, so a few captures are taken."""
        cols, rows = self.size()
        capture = os.path.join(self.work, name + ".txt")
        verdict = ""
        for _ in range(40):
            with open(capture, "w") as out:
                out.write(self.tmux("capture-pane", "-p", "-e", "-N"))
            result = subprocess.run([self.args.pane_check, capture, str(cols), str(rows), mode,
                                     "--picture", os.path.join(self.work, name + ".ppm")],
                                    capture_output=True, text=True)
            verdict = result.stdout.strip()
            if result.returncode == 0:
                print("%s (%dx%d): %s" % (name, cols, rows, verdict))
                return
            time.sleep(0.05)
        raise Failure("%s (%dx%d): no capture shows a frame: %s" % (name, cols, rows, verdict))

    def status(self):
        path = os.path.join(self.work, "status")
        self.wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, "the intro to end")
        self.wait_for(lambda: os.path.exists(os.path.join(self.work, "settings-after")),
                      "the shell to record the mode")
        time.sleep(0.1)
        with open(path) as status:
            return int(status.read())

    def check_given_back(self):
        """Main screen, cursor shown, the mode as it was, echo on."""
        check(self.query("#{alternate_on}") == "0", "the pane is still on the alternate screen")
        check(self.query("#{cursor_flag}") == "1", "the cursor is hidden")
        read = lambda name: open(os.path.join(self.work, name)).read()
        check(read("mode-after") == read("mode-before"), "terminal mode not given back: %r, was %r"
              % (read("mode-after"), read("mode-before")))
        check(" echo " in " " + read("settings-after").replace("\n", " "), "echo is off")

    def lines(self):
        return [line.rstrip() for line in self.tmux("capture-pane", "-p").split("\n")][:self.size()[1]]

    def close(self):
        subprocess.run(["tmux", "-L", self.server, "kill-server"], capture_output=True, timeout=30)


class ShellPane(Pane):
    """An interactive bash with job control in the one pane of a tmux server of its own, no
    display: commands are typed at its prompt, as a person does."""

    def __init__(self, args, cols, rows):  # pylint: disable=super-init-not-called
        self.args = args
        self.work = args.work
        self.server = "zorvane-job-%d-%s" % (os.getpid(), args.case)
        self.commands = 0
        for name in os.listdir(self.work):
            if name.startswith("out-"):
                os.remove(os.path.join(self.work, name))
        env = ["LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TERM=tmux-256color", "COLORTERM=truecolor", "PS1='$ '",
               "HISTFILE=/dev/null"]
        if args.lsan_suppressions:
            env.append("LSAN_OPTIONS=print_suppressions=0:suppressions=" + args.lsan_suppressions)
        self.tmux("new-session", "-d", "-x", str(cols), "-y", str(rows),
                  "env -u DISPLAY -u WAYLAND_DISPLAY %s bash --norc --noprofile -i" % " ".join(env))
        self.tmux("set-option", "-g", "window-size", "manual")
        self.shell = self.query("#{pane_pid}")
        self.before = self.run("stty -g")

    def type_line(self, line):
        self.tmux("send-keys", "-l", line)
        self.tmux("send-keys", "Enter")

    def run(self, command):
        """Types command at the prompt and gives back what it wrote on standard output."""
        self.commands += 1
        out = os.path.join(self.work, "out-%d" % self.commands)
        self.type_line("%s > %s.part; mv %s.part %s" % (command, out, out, out))
        self.wait_for(lambda: os.path.exists(out), "the shell to run %r" % command)
        with open(out) as result:
            return result.read().strip()

    def start_intro(self, suffix="", prefix=""):
        self.type_line(prefix + shlex.quote(self.args.intro) + suffix)
        give_up = time.monotonic() + 20
        while True:
            found = subprocess.run(["pgrep", "-P", self.shell], capture_output=True, text=True).stdout.split()
            if found:
                self.intro = int(found[0])
                return
            check(time.monotonic() < give_up, "the intro did not start")
            time.sleep(0.05)

    def intro_state(self):
        """The intro's process state: "T" stopped, "R" or "S" running, None once it has ended."""
        try:
            with open("/proc/%d/stat" % self.intro) as stat:
                state = stat.read().rsplit(")", 1)[1].split()[0]
        except FileNotFoundError:
            return None
        return None if state == "Z" else state

    def wait_stopped(self, what):
        self.wait_for(lambda: self.intro_state() == "T", "the intro to stop (%s)" % what)

    def check_no_picture(self, when):
        """Nothing of the picture on the shell's screen (a frame cut short by a stop, finished
        there)."""
        shown = self.tmux("capture-pane", "-p")
        check("\u2580" not in shown, "%s: the shell's screen shows picture cells:\n%s" % (when, shown))

    def check_mode(self, when):
        now = self.run("stty -g")
        check(now == self.before, "%s: terminal mode %r, was %r" % (when, now, self.before))

    def check_picture_back(self, when):
        self.wait_for_picture()
        check(self.intro_state() in ("R", "S"), "%s: the intro is not running" % when)
        self.check_picture("24", when)
        shown = self.tmux("capture-pane", "-p", "-e")
        self.wait_for(lambda: self.tmux("capture-pane", "-p", "-e") != shown, "%s: the next frame" % when)

    def end_with_key(self):
        self.tmux("send-keys", "x")
        self.wait_for(lambda: self.intro_state() is None, "the intro to end after a key")
        status = self.run("echo $?")
        check(status == "0", "status %s after a key" % status)
        shown = self.lines()
        check(CLOSING_LINES[0] in shown
              and shown[shown.index(CLOSING_LINES[0]):][:len(CLOSING_LINES)] == CLOSING_LINES,
              "no closing text; the pane shows %r" % shown)
        self.check_no_picture("after the end")
        self.check_mode("after the end")

    def end_with_break(self):
        self.tmux("send-keys", "C-c")
        self.wait_for(lambda: self.intro_state() is None, "the intro to end after Ctrl+C")
        status = self.run("echo $?")
        check(status == "255", "status %s after Ctrl+C" % status)
        check("^C" in self.lines(), "no ^C; the pane shows %r" % self.lines())
        self.check_no_picture("after Ctrl+C")
        self.check_mode("after Ctrl+C")


def job_control(args, pane):
    """Stopped and continued as a shell's job, the intro gives the terminal back as it found it
    while stopped (main screen, cursor shown, its mode), and takes it back to animate on; keys
    and Ctrl+C end it as before."""
    if args.case == "background_start":
        pane.start_intro(" &")
        pane.wait_stopped("started in the background")
        check(pane.query("#{alternate_on}") == "0", "the stopped job shows its screen")
        pane.check_mode("started in the background")
        pane.type_line("fg")
        pane.check_picture_back("brought to the foreground")
        pane.end_with_key()
        return
    if args.case == "background_dumb":
        # Nothing to draw with: it says so at once, not stopped until brought to the foreground.
        pane.start_intro(" &", prefix="TERM=dumb ")
        pane.wait_for(lambda: pane.intro_state() in (None, "T"), "the intro to end or stop")
        check(pane.intro_state() is None, "stopped in the background, with nothing to draw with")
        status = pane.run("wait %d; echo $?" % pane.intro)
        check(status == "1", "status %s" % status)
        check("cannot move its cursor" in "".join(pane.lines()),  # wrapped at the pane's width
              "no line saying why; the pane shows %r" % pane.lines())
        pane.check_mode("after the end")
        return
    pane.start_intro()
    pane.wait_for_picture()
    if args.case == "ctrl_z":
        # Twice: the second stop as the first.
        for time_round in ("first", "second"):
            pane.tmux("send-keys", "C-z")
            pane.wait_stopped("Ctrl+Z")
            pane.check_given_back_to_shell("Ctrl+Z, the %s time" % time_round)
            if time_round == "first":
                pane.type_line("fg")
                pane.check_picture_back("fg, the first time")
    elif args.case == "stop_cont":
        # Stopped from outside, the shell takes the terminal back; continued, the intro is a
        # background job that stops again at the terminal.
        os.kill(pane.intro, 19)
        pane.wait_stopped("SIGSTOP")
        # SIGSTOP cannot be caught: an answer to the intro's last request that the terminal had
        # not yet sent (a loaded machine's tmux can take longer than the intro waits) reaches the
        # shell as typed text. What this case looks at is the mode, so that line is dropped.
        time.sleep(0.3)
        pane.tmux("send-keys", "C-u")
        pane.check_mode("stopped by SIGSTOP")
        os.kill(pane.intro, 18)
        pane.wait_stopped("continued in the background")
        pane.check_mode("continued in the background")
    elif args.case == "bg":
        pane.tmux("send-keys", "C-z")
        pane.wait_stopped("Ctrl+Z")
        pane.type_line("bg")
        time.sleep(0.5)
        pane.wait_stopped("bg")
        pane.check_given_back_to_shell("bg")
    pane.type_line("fg")
    pane.check_picture_back("fg")
    if args.case == "stop_cont":
        pane.end_with_break()
    else:
        pane.end_with_key()


def check_given_back_to_shell(pane, when):
    check(pane.query("#{alternate_on}") == "0", "%s: the pane is still on the alternate screen" % when)
    check(pane.query("#{cursor_flag}") == "1", "%s: the cursor is hidden" % when)
    pane.check_no_picture(when)
    pane.check_mode(when)


ShellPane.check_given_back_to_shell = check_given_back_to_shell


def expect_screen(pane, lines):
    shown = pane.lines()
    check(shown[:len(lines)] == lines and not any(shown[len(lines):]),
          "the pane shows %r, expected %r from the top left" % (shown, lines))


def read_for(master, seconds):
    data = b""
    give_up = time.monotonic() + seconds
    while time.monotonic() < give_up:
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                data += os.read(master, 65536)
            except OSError:
                break
    return data


@contextlib.contextmanager
def intro_in_pty(args, changes=None):
    """The intro with no display in a new 80x25 pseudo-terminal, its controlling terminal:
    (master, slave, process), and all of them ended afterwards. changes: environment variables
    to set, or to remove where None."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, b"\x19\x00\x50\x00\x00\x00\x00\x00")  # 80x25
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", COLORTERM="truecolor",
               TERM="xterm-256color")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    for name, value in (changes or {}).items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    if args.lsan_suppressions:
        env["LSAN_OPTIONS"] = "print_suppressions=0:suppressions=" + args.lsan_suppressions
    intro = subprocess.Popen([args.intro], stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                             start_new_session=True, env=env,
                             preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
    try:
        yield master, slave, intro
    finally:
        if intro.poll() is None:
            intro.kill()
        intro.wait()
        os.close(master)
        os.close(slave)


def after_drain(args):
    """Keys typed after the drain are left in the terminal's input for whoever reads it next.
    The terminal stops reading and its output is filled up, so that once a key has ended the
    animation the intro waits to leave the picture's screen, its keys drained; keys typed then
    are still waiting after it has ended."""
    with intro_in_pty(args) as (master, slave, intro):
        check(b"\x1b[?1049h" in read_for(master, 1.0), "no picture in the terminal")
        # This terminal answers nothing: once the intro has found that out (its requests after
        # the first frames go unanswered for two seconds), it writes whatever the terminal takes.
        read_for(master, 2.5)
        fill = os.open(os.ttyname(slave), os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY)
        for chunk in (b"." * 4096, b"."):
            try:
                while True:
                    os.write(fill, chunk)
            except BlockingIOError:
                pass
        os.close(fill)
        os.write(master, b"x")
        # Waiting to write to the full terminal (in a poll, system call 7, or a write, 1), past
        # the drain.
        syscall = "/proc/%d/syscall" % intro.pid
        give_up = time.monotonic() + 20
        while open(syscall).read().split()[0] not in ("1", "7"):  # "running" while it runs
            check(intro.poll() is None and time.monotonic() < give_up,
                  "the intro did not wait for the terminal after the key")
            time.sleep(0.05)
        os.write(master, b"ls")
        give_up = time.monotonic() + 10
        while intro.poll() is None and time.monotonic() < give_up:
            read_for(master, 0.1)
        check(intro.poll() == 0, "status %s after the key" % intro.poll())
        waiting = os.read(slave, 100) if select.select([slave], [], [], 0.5)[0] else b""
        check(waiting == b"ls", "the terminal's input after the intro ended: %r, expected %r"
              % (waiting, b"ls"))
        print("typed after the drain and left for the shell: %r" % waiting)


def stalled(args):
    """A terminal that takes nothing for five seconds, as a stalled link does: the intro keeps
    no backlog of frames for it (what comes when it reads again is what the pseudo-terminal
    itself held, which Linux allows up to 640 KiB, and a frame or two), and a key then ends it."""
    with intro_in_pty(args) as (master, slave, intro):
        shown = read_for(master, 1.0)
        check(b"\x1b[?1049h" in shown, "no picture in the terminal: %r" % shown[:200])
        time.sleep(5)
        burst = read_for(master, 0.5)
        flowing = read_for(master, 1.0)
        os.write(master, b"x")
        ending = b""
        give_up = time.monotonic() + 10
        while intro.poll() is None and time.monotonic() < give_up:
            ending += read_for(master, 0.1)
        check(intro.poll() == 0, "status %s after the key; stderr %r"
              % (intro.poll(), intro.stderr.read() if intro.poll() is not None else ""))
        check(b"Cya l8er m8(s)" in ending + read_for(master, 0.2), "no closing text")
        print("after the stall the terminal was sent %d bytes at once, then %d in a second"
              % (len(burst), len(flowing)))
        # Five seconds of 70 frames would be nearly two megabytes here.
        check(len(burst) < 800 * 1024, "a backlog of %d bytes after the stall" % len(burst))
        check(len(flowing) > 0, "no frames once the terminal reads again")


def until_end(master, intro, seconds=10):
    """What the terminal is sent until the intro ends."""
    shown = b""
    give_up = time.monotonic() + seconds
    while intro.poll() is None and time.monotonic() < give_up:
        shown += read_for(master, 0.1)
    return shown + read_for(master, 0.2)


def no_picture(args):
    """Where terminfo does not say how to move the cursor (TERM=dumb, TERM unset, a terminal it
    does not know), no picture is drawn: with no display, one line on standard error, status 1,
    and not a byte sent to the terminal."""
    for term in ("dumb", None, "no-such-terminal"):
        with intro_in_pty(args, {"TERM": term}) as (master, _, intro):
            shown = until_end(master, intro)
            check(intro.poll() is not None, "TERM=%s: still running, the terminal shows %r"
                  % (term, shown[:100]))
            lines = intro.stderr.read().decode(errors="replace").splitlines()
            check(intro.returncode == 1, "TERM=%s: status %s" % (term, intro.returncode))
            # No window was asked for (no DISPLAY): the terminal's reason, in its own words.
            check(len(lines) == 1 and lines[0].startswith("zorvane-intro: cannot draw in the terminal: ")
                  and "TERM" in lines[0] and "cannot open a window" not in lines[0],
                  "TERM=%s: standard error %r" % (term, lines))
            check(shown == b"", "TERM=%s: the terminal was sent %r" % (term, shown[:100]))
            print("TERM=%s: %s" % (term or " (unset)", lines[0]))


def window_failed(args):
    """A window asked for (DISPLAY names a server that is not there) that cannot open: the
    picture is drawn in the terminal, and once it has ended one line on standard error says why,
    not before."""
    unused = next(n for n in range(900, 1000) if not os.path.exists("/tmp/.X11-unix/X%d" % n))
    with intro_in_pty(args, {"DISPLAY": ":%d" % unused}) as (master, _, intro):
        check(b"\x1b[?1049h" in read_for(master, 1.5), "no picture in the terminal")
        early = select.select([intro.stderr], [], [], 0)[0]
        check(not early, "standard error while the picture shows: %r"
              % (intro.stderr.read1(200) if early else b""))
        os.write(master, b"x")
        until_end(master, intro)
        check(intro.returncode == 0, "status %s after the key" % intro.returncode)
        lines = intro.stderr.read().decode(errors="replace").splitlines()
        expected = "zorvane-intro: the picture was drawn in the terminal instead: " \
                   "cannot open a window: DISPLAY=:%d: " % unused
        check(len(lines) == 1 and lines[0].startswith(expected), "standard error %r, expected one "
              "line beginning %r" % (lines, expected))
        print(lines[0])


def charsets(args):
    """The closing text in the terminal's character set: UTF-8, Latin-1 (a locale made for the
    test, since a fresh machine has none) and ASCII (the C locale), where the filled square of
    the first line becomes "?"."""
    locales = os.path.join(args.work, "locales")
    latin1 = "en_US.ISO-8859-1"
    if not os.path.isdir(os.path.join(locales, latin1)):
        os.makedirs(locales, exist_ok=True)
        made = subprocess.run(["localedef", "-i", "en_US", "-f", "ISO-8859-1",
                               os.path.join(locales, latin1)], capture_output=True, text=True)
        check(os.path.isdir(os.path.join(locales, latin1)), "localedef: %s" % made.stderr)
    for locale, encoding in (("C.UTF-8", "utf-8"), (latin1, "latin-1"), ("C", "ascii")):
        changes = {"LANG": locale, "LC_ALL": locale, "LOCPATH": locales if locale == latin1 else None}
        with intro_in_pty(args, changes) as (master, _, intro):
            check(b"\x1b[?1049h" in read_for(master, 1.0), "%s: no picture" % locale)
            os.write(master, b"x")
            shown = until_end(master, intro)
            check(intro.returncode == 0, "%s: status %s" % (locale, intro.returncode))
            clear = b"\x1b[H\x1b[2J"
            text = shown[shown.rfind(clear) + len(clear):]
            expected = b"".join(line.encode(encoding, errors="replace") + b"\r\n"
                                for line in CLOSING_LINES)
            check(text == expected, "%s: the closing text is %r, expected %r"
                  % (locale, text[:60], expected[:60]))
            print("%s: %r" % (locale, text[:20]))


def run_case(args, pane):
    if args.case in PICTURES:
        pane.wait_for_picture()
        mode, _ = PICTURES[args.case]
        pane.check_picture(mode, "picture-" + mode)
        pane.tmux("send-keys", "x")
        check(pane.status() == 0, "status %d after a key" % pane.status())
        expect_screen(pane, CLOSING_LINES)
        pane.check_given_back()
    elif args.case == "ctrl_c":
        pane.wait_for_picture()
        pane.tmux("send-keys", "C-c")
        check(pane.status() == 255, "status %d after Ctrl+C" % pane.status())
        expect_screen(pane, ["^C"])
        pane.check_given_back()
    elif args.case == "sigterm":
        pane.wait_for_picture()
        pid = pane.query("#{pane_pid}")
        intro = subprocess.run(["pgrep", "-P", pid], capture_output=True, text=True).stdout.split()
        check(len(intro) == 1, "cannot tell the intro's process among %r" % intro)
        os.kill(int(intro[0]), 15)
        check(pane.status() == 128 + 15, "status %d after SIGTERM" % pane.status())
        expect_screen(pane, ["Terminated"])  # the shell's note
        pane.check_given_back()
    elif args.case == "resize":
        pane.wait_for_picture()
        pane.check_picture("24", "before-resize")
        pane.tmux("resize-window", "-x", "150", "-y", "50")
        pane.wait_for(lambda: pane.size() == (150, 50), "the new size")
        pane.check_picture("24", "after-resize")
        pane.tmux("resize-window", "-x", "61", "-y", "33")
        pane.wait_for(lambda: pane.size() == (61, 33), "the new size")
        pane.check_picture("24", "after-second-resize")
        pane.tmux("send-keys", "Enter")
        check(pane.status() == 0, "status %d after a key" % pane.status())
        expect_screen(pane, CLOSING_LINES)
        pane.check_given_back()
    elif args.case == "rate":
        pane.wait_for_picture()
        time.sleep(1)
        piped = os.path.join(pane.work, "piped")
        if os.path.exists(piped):
            os.remove(piped)
        pane.tmux("pipe-pane", "-O", "cat > " + shlex.quote(piped))
        time.sleep(5)
        pane.tmux("pipe-pane")
        time.sleep(0.5)
        cols, rows = pane.size()
        print("%dx%d, COLORTERM=%s: %.0f bytes a second"
              % (cols, rows, args.colorterm or "(unset)", os.path.getsize(piped) / 5))
        pane.tmux("send-keys", "x")
        check(pane.status() == 0, "status %d after a key" % pane.status())
    else:
        raise Failure("no case " + args.case)


JOB_CASES = ("ctrl_z", "stop_cont", "bg", "background_start", "background_dumb")

# The cases that look at the picture: its colours, and the terminal (TERM, COLORTERM unset but
# for key) that has them. tmux's own default is "screen", of 8 colours.
PICTURES = {
    "key": ("24", "tmux-256color"),
    "key_256": ("256", "tmux-256color"),
    "key_16": ("16", "xterm-16color"),
    "key_8": ("8", "screen"),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case")
    parser.add_argument("--intro", required=True)
    parser.add_argument("--pane-check", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--size", default="80x25")
    parser.add_argument("--colorterm", default="truecolor")
    parser.add_argument("--lsan-suppressions")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    cols, rows = (int(n) for n in args.size.split("x"))
    pane = None
    try:
        alone = {"stalled": stalled, "after_drain": after_drain, "no_picture": no_picture,
                 "charsets": charsets, "window_failed": window_failed}
        if args.case in alone:
            alone[args.case](args)
            print("ok:", args.case)
            return 0
        if args.case in JOB_CASES:
            pane = ShellPane(args, cols, rows)
            job_control(args, pane)
        else:
            term = PICTURES.get(args.case, ("", "tmux-256color"))[1]
            colorterm = args.colorterm if args.case not in PICTURES or args.case == "key" else ""
            pane = Pane(args, cols, rows, colorterm, term)
            run_case(args, pane)
    except Failure as failure:
        print("FAILED:", failure)
        return 1
    finally:
        if pane is not None:
            pane.close()
    print("ok:", args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())

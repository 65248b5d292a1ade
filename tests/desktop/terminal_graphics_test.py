#!/usr/bin/env python3
"""The desktop program with no display, drawing in terminals that show images: kitty (kitty
graphics) and xterm as a VT340 (sixel), each on an Xvfb server of its own, and the way it
chooses where the terminal answers otherwise. One case a run:
terminal_graphics_test.py CASE --intro ... --work ...

kitty, xterm: a screenshot of the terminal's window, read back at the centres of the frame's
pixels, equals one of the golden frames, before and after a resize; a key gives the closing
text and status 0.
tmux: tmux answers for itself and passes no images: half blocks.
answers: a pseudo-terminal that answers as scripted, or not at all; keys typed while it is
asked still count. late: answers that come after the wait are not keys.
ways_out: Ctrl+C and SIGTERM take the image away before the main screen. stop_while_asking: a
stop during the asking leaves the main screen alone."""

import argparse
import os
import select
import shlex
import signal
import subprocess
import sys
import time

from desktop_test import Xvfb
from intro_checks import CLOSING_LINES, Failure, check, run_checked
from terminal_test import intro_in_pty, read_for

HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN_GIF = os.path.join(HERE, "..", "golden", "frames.gif")
BACKGROUND = "336699"  # a colour no palette index has: where it ends, the picture begins
FRAME = 320 * 200 * 3


def golden_frames():
    data = subprocess.run(["convert", GOLDEN_GIF, "-coalesce", "-depth", "8", "rgb:-"],
                          capture_output=True, check=True, timeout=120).stdout
    return [data[i:i + FRAME] for i in range(0, len(data), FRAME)]


def xterm_colour(rgb):
    """A colour as xterm shows a sixel colour register: sent in whole percent, kept in 16 bits."""
    out = bytearray()
    for v in rgb:
        percent = (v * 100 + 127) // 255
        out.append(percent * 65535 // 100 >> 8)
    return bytes(out)


def screenshot_rows(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True,
                          check=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                          check=True).stdout
    return [data[y * width * 3:(y + 1) * width * 3] for y in range(height)], width, height


def sample(path, box=None):
    """The picture in a screenshot, read at the centres of 320x200 pixels over box, by default
    the box that is not the terminal's background: (RGB bytes, box)."""
    rows, width, height = screenshot_rows(path)
    if box is None:
        background = bytes.fromhex(BACKGROUND)
        ys = [y for y in range(height) if rows[y] != background * width]
        check(ys, "the screenshot shows nothing but the background")
        top, bottom = ys[0], ys[-1] + 1
        xs = [x for x in range(width)
              if any(rows[y][3 * x:3 * x + 3] != background for y in range(top, bottom))]
        left, right = xs[0], xs[-1] + 1
        box = (left, top, right - left, bottom - top)
    left, top = box[0], box[1]
    picture = bytearray()
    for y in range(200):
        row = rows[top + (2 * y + 1) * box[3] // 400]
        for x in range(320):
            at = 3 * (left + (2 * x + 1) * box[2] // 640)
            picture += row[at:at + 3]
    return bytes(picture), box


def unlike(a, b):
    return sum(1 for i in range(0, FRAME, 3) if a[i:i + 3] != b[i:i + 3])


class Terminal:
    """A terminal emulator on its own X server running the intro with no display, in a shell
    that records the intro's status and its log of the way chosen."""

    def __init__(self, args, xvfb, command, wm_class):
        self.args = args
        self.display = xvfb.display
        self.wm_class = wm_class
        self.status_path = os.path.join(args.work, "status")
        self.log_path = os.path.join(args.work, "log")
        for path in (self.status_path, self.log_path):
            if os.path.exists(path):
                os.remove(path)
        lsan = ("LSAN_OPTIONS=print_suppressions=0:suppressions=" + args.lsan_suppressions
                if args.lsan_suppressions else "")
        self.script = ("env -u DISPLAY -u WAYLAND_DISPLAY INTRO_FRAME_LOG=1 LANG=C.UTF-8 %s %s 2> %s; "
                       "echo $? > %s.new; mv %s.new %s; %%s exec sleep 600"
                       % (lsan, shlex.quote(args.intro), shlex.quote(self.log_path),
                          self.status_path, self.status_path, self.status_path))
        self.process = None
        self.command = command

    def start(self, after=""):
        env = dict(os.environ, DISPLAY=self.display, LIBGL_ALWAYS_SOFTWARE="1")
        self.process = subprocess.Popen(self.command + ["sh", "-c", self.script % after], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = self.wait_for(self.find_window, "the terminal's window")
        log = self.wait_for(lambda: "terminal picture:" in self.log() and self.log(),
                            "the intro to choose its way")
        print(log.split("\n")[0])
        return log

    def x(self, *command):
        return subprocess.run(list(command), env=dict(os.environ, DISPLAY=self.display),
                              capture_output=True, text=True, timeout=30)

    def find_window(self):
        found = self.x("xdotool", "search", "--onlyvisible", "--class", self.wm_class).stdout.split()
        return found[0] if found else None

    def log(self):
        return open(self.log_path).read() if os.path.exists(self.log_path) else ""

    def placed(self):
        """The last way and size of the picture the intro's log tells, or ""."""
        told = [line for line in self.log().split("\n") if line.startswith("terminal picture now:")]
        return told[-1] if told else ""

    def wait_for(self, condition, what, timeout=30):
        give_up = time.monotonic() + timeout
        while True:
            got = condition()
            if got:
                return got
            check(time.monotonic() < give_up and self.process.poll() is None,
                  "waited %d s for %s; the intro's log: %r" % (timeout, what, self.log()))
            time.sleep(0.1)

    def check_picture(self, frames, colour, name, box=None):
        """A screenshot that shows one of the frames exactly, of a few taken: one may catch the
        terminal between two frames. The picture found as sample finds it, or over box."""
        expected = [b"".join(colour(f[i:i + 3]) for i in range(0, FRAME, 3)) for f in frames]
        wanted = {picture: n + 1 for n, picture in enumerate(expected)}
        nearest = None
        for attempt in range(10):
            path = os.path.join(self.args.work, "%s-%d.png" % (name, attempt))
            result = self.x("import", "-window", self.window, path)
            check(result.returncode == 0, "import: " + result.stderr)
            picture, found = sample(path, box)
            if picture in wanted:
                box = found
                print("%s shows frame %d over %dx%d pixels at (%d, %d): %s"
                      % (self.wm_class, wanted[picture], box[2], box[3], box[0], box[1], path))
                return box
            differing = min((unlike(picture, e), n + 1) for n, e in enumerate(expected[::15]))
            nearest = (differing, found, path)
        raise Failure("no screenshot shows a frame; the last, %s, over %r, differs from the nearest "
                      "of every 15th frame in %d pixels" % (nearest[2], nearest[1], nearest[0][0]))

    def resize(self, width, height):
        result = self.x("xdotool", "windowsize", "--sync", self.window, str(width), str(height))
        check(result.returncode == 0, "xdotool windowsize: " + result.stderr)

    def press_key(self):
        self.x("xdotool", "windowfocus", "--sync", self.window)
        result = self.x("xdotool", "key", "x")  # XTEST: xterm ignores sent events
        check(result.returncode == 0, "xdotool key: " + result.stderr)

    def status(self):
        self.wait_for(lambda: os.path.exists(self.status_path), "the intro to end")
        return int(open(self.status_path).read())

    def close(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)


def kitty_case(args):
    frames = golden_frames()
    socket = os.path.join(args.work, "kitty.sock")
    if os.path.exists(socket):
        os.remove(socket)
    with Xvfb() as xvfb:
        terminal = Terminal(args, xvfb, [
            "kitty", "--config", "NONE", "-o", "background=#" + BACKGROUND,
            "-o", "window_padding_width=0", "-o", "remember_window_size=no",
            "-o", "initial_window_width=100c", "-o", "initial_window_height=30c",
            "-o", "allow_remote_control=socket-only", "--listen-on", "unix:" + socket], "kitty")
        try:
            log = terminal.start()
            check("terminal picture: kitty," in log, "kitty graphics not chosen: %r" % log)
            box = terminal.check_picture(frames, lambda rgb: rgb, "kitty-100x30")
            check(abs(box[2] * 3 - box[3] * 4) <= box[2] // 40, "the box %r is not 4:3" % (box,))
            terminal.resize(1200, 600)  # 133x33 cells: the box 88x33 cells, 792x594 pixels
            time.sleep(0.5)
            box = terminal.check_picture(frames, lambda rgb: rgb, "kitty-133x33")
            check(box[2:] == (792, 594), "after the resize the picture is %dx%d" % box[2:])
            terminal.press_key()
            check(terminal.status() == 0, "status %d after a key" % terminal.status())
            text = subprocess.run(["kitty", "@", "--to", "unix:" + socket, "get-text"],
                                  capture_output=True, text=True, timeout=30)
            check(text.returncode == 0, "kitty @ get-text: " + text.stderr)
            lines = [line.rstrip() for line in text.stdout.split("\n")]
            check(lines[:len(CLOSING_LINES)] == CLOSING_LINES and not any(lines[len(CLOSING_LINES):]),
                  "kitty shows %r, expected the closing text from the top left" % lines)
        finally:
            terminal.close()


def kitty_long_case(args):
    """Real kitty with no window manager (nothing resizes its window) for a minute: screenshots
    after 8, 20 and 60 s each show a frame, banner and all (it froze on an image without the
    banner from about 19 s)."""
    frames = golden_frames()
    with Xvfb() as xvfb:
        terminal = Terminal(args, xvfb, [
            "kitty", "--config", "NONE", "-o", "background=#" + BACKGROUND,
            "-o", "window_padding_width=0", "-o", "remember_window_size=no",
            "-o", "initial_window_width=100c", "-o", "initial_window_height=30c"], "kitty")
        try:
            log = terminal.start()
            started = time.monotonic()
            check("terminal picture: kitty," in log, "kitty graphics not chosen: %r" % log)
            for at in (8, 20, 60):
                time.sleep(max(0.0, started + at - time.monotonic()))
                terminal.check_picture(frames, lambda rgb: rgb, "kitty-%ds" % at)
            terminal.press_key()
            check(terminal.status() == 0, "status %d after a key" % terminal.status())
        finally:
            terminal.close()


def sixel_box(cols, rows, scale):
    """Where xterm (6x13 cells, a border of 2 pixels) shows the picture at scale: centred in the
    text area above its last row, on whole cells."""
    left = (cols * 6 - 320 * scale) // 2 // 6
    height = 240 * scale
    top = ((rows - 1) * 13 - height) // 2 // 13
    return (2 + 6 * left, 2 + 13 * top, 320 * scale, height)


def check_black_around(path, box):
    """The text area around the picture is black, as the half blocks paint it: white-background
    xterm erased it in white."""
    rows, width, height = screenshot_rows(path)
    left, top, w, h = box
    spots = [(x, y) for y in (4, top // 2, top + h // 2, (top + h + height) // 2, height - 5)
             for x in (4, left // 2, (left + w + width) // 2, width - 5)
             if not (left <= x < left + w and top <= y < top + h)]
    colours = {rows[y][3 * x:3 * x + 3] for x, y in spots}
    check(colours == {b"\0\0\0"}, "around the picture: %r, not black" % sorted(colours))
    print("the screen around the sixel picture is black at %d points" % len(spots))


def xterm_case(args):
    frames = golden_frames()
    printed = os.path.join(args.work, "printed")
    if os.path.exists(printed):
        os.remove(printed)
    with Xvfb() as xvfb:
        # 170x50 cells of 6x13 pixels: room for twice the frame at 4:3 (640x480) above the last
        # row; xterm's window is its text area and a border of 2 pixels. A white background, as
        # xterm's own: the screen around the picture must be black all the same.
        terminal = Terminal(args, xvfb, [
            "xterm", "-ti", "vt340", "-bg", "white", "-geometry", "170x50",
            "-xrm", "XTerm*printerCommand: cat > " + printed, "-xrm", "XTerm*printAttributes: 0",
            "-e"], "xterm")
        try:
            log = terminal.start("printf '\\033[i';")  # the screen's text, printed once it ends
            check("terminal picture: sixel," in log, "sixel not chosen: %r" % log)
            box = terminal.check_picture(frames, xterm_colour, "xterm-170x50", sixel_box(170, 50, 2))
            around = os.path.join(args.work, "xterm-170x50-around.png")
            check(terminal.x("import", "-window", terminal.window, around).returncode == 0, "import")
            check_black_around(around, box)
            # Smaller: once the frame at 4:3; smaller than that: half blocks; and back to the
            # first size, where xterm's largest image (its window's size when asked) has grown.
            terminal.resize(6 * 80 + 4, 13 * 30 + 4)
            time.sleep(0.5)
            terminal.check_picture(frames, xterm_colour, "xterm-80x30", sixel_box(80, 30, 1))
            terminal.resize(300, 200)
            terminal.wait_for(lambda: terminal.placed().startswith("terminal picture now: blocks"),
                              "half blocks in a terminal smaller than the frame")
            terminal.resize(6 * 170 + 4, 13 * 50 + 4)
            terminal.wait_for(lambda: terminal.placed() == "terminal picture now: sixel, 640x480 pixels",
                              "sixel again")
            time.sleep(0.3)
            terminal.check_picture(frames, xterm_colour, "xterm-170x50-again", sixel_box(170, 50, 2))
            terminal.press_key()
            check(terminal.status() == 0, "status %d after a key" % terminal.status())
            terminal.wait_for(lambda: os.path.exists(printed) and os.path.getsize(printed) > 0,
                              "xterm to print its screen")
            time.sleep(0.5)
            lines = [line.rstrip() for line in open(printed, encoding="utf-8").read().split("\n")]
            check(lines[:len(CLOSING_LINES)] == CLOSING_LINES and not any(lines[len(CLOSING_LINES):]),
                  "xterm shows %r, expected the closing text from the top left" % lines)
        finally:
            terminal.close()


def tmux_case(args):
    server = "zorvane-graphics-%d" % os.getpid()
    log = os.path.join(args.work, "log")
    status = os.path.join(args.work, "status")
    for path in (log, status):
        if os.path.exists(path):
            os.remove(path)
    tmux = lambda *command: subprocess.run(["tmux", "-L", server, "-f", "/dev/null"] + list(command),
                                           capture_output=True, text=True, timeout=30)
    script = ("env -u DISPLAY -u WAYLAND_DISPLAY INTRO_FRAME_LOG=1 %s 2> %s; echo $? > %s; exec sleep 600"
              % (shlex.quote(args.intro), shlex.quote(log), shlex.quote(status)))
    try:
        check(tmux("new-session", "-d", "-x", "80", "-y", "25", "sh", "-c", script).returncode == 0,
              "tmux did not start")
        give_up = time.monotonic() + 20
        while "terminal picture:" not in (open(log).read() if os.path.exists(log) else ""):
            check(time.monotonic() < give_up, "the intro chose no way in tmux")
            time.sleep(0.05)
        chosen = open(log).read().split("\n")[0]
        print("in tmux: " + chosen)
        check(chosen.startswith("terminal picture: blocks,"), "half blocks not chosen in tmux")
        tmux("send-keys", "x")
        while not (os.path.exists(status) and os.path.getsize(status) > 0):
            check(time.monotonic() < give_up + 20, "the intro did not end")
            time.sleep(0.05)
        check(open(status).read().strip() == "0", "status %s after a key" % open(status).read())
    finally:
        tmux("kill-server")


# What a scripted terminal answers, the way expected, and what the picture's bytes must hold.
ANSWERS = [
    ("kitty", None, b"\x1b_Gi=31;OK\x1b\\\x1b[6;19;10t\x1b[?62;4c", "kitty", b"\x1b_Ga=T,"),
    ("vt340", None, b"\x1b[?2;0;480;325S\x1b[?63;1;2;4;6c", "sixel", b"\x1bP"),
    ("forced to half blocks", "blocks", None, "blocks", b"\x1b[48;2;0;0;0m"),
    ("forced to sixel", "sixel", b"\x1b_Gi=31;OK\x1b\\\x1b[?62;4c", "sixel", b"\x1bP"),
    ("silent", None, b"", "blocks", b"\x1b[48;2;0;0;0m"),
]


def answers_case(args):
    for what, forced, answer, way, drawn in ANSWERS:
        os.environ["INTRO_FRAME_LOG"] = "1"  # the pseudo-terminal's intro has this environment
        os.environ.pop("ZORVANE_PICTURE", None)
        if forced:
            os.environ["ZORVANE_PICTURE"] = forced
        with intro_in_pty(args) as (master, _, intro):
            # The question, and a key typed before the answer: both reach their places.
            asked = b""
            if answer is not None:
                give_up = time.monotonic() + 10
                while b"\x1b[c" not in asked:
                    check(time.monotonic() < give_up, "%s: not asked; the terminal was sent %r"
                          % (what, asked[:200]))
                    asked += read_for(master, 0.05)
                os.write(master, b"x" + answer)
            shown = asked + read_for(master, 1.5)
            check(forced != "blocks" or b"\x1b_G" not in shown, "%s: asked all the same" % what)
            check(drawn in shown, "%s: no %r in what the terminal was sent" % (what, drawn))
            if answer is None:
                os.write(master, b"x")
            ending = b""
            give_up = time.monotonic() + 10
            while intro.poll() is None and time.monotonic() < give_up:
                ending += read_for(master, 0.1)
            check(intro.poll() == 0, "%s: status %s after the key typed" % (what, intro.poll()))
            check(b"Cya l8er m8(s)" in shown + ending + read_for(master, 0.2), "%s: no closing text" % what)
            log = intro.stderr.read().decode(errors="replace")
            chosen = log.split("\n")[0]
            print("%s: %s" % (what, chosen))
            check(chosen.startswith("terminal picture: %s," % way), "%s: %r, expected %s"
                  % (what, chosen, way))


# How the picture is ended, and what the terminal is sent last: the image deleted (or the
# screen cleared) before the main screen comes back, by a signal's handler too.
WAYS_OUT = [
    ("kitty", b"\x1b_Gi=31;OK\x1b\\\x1b[?62;4c", b"\x1b_Ga=T,", b"\x1b\\\x1b_Ga=d,d=I,q=2,i="),
    ("sixel", b"\x1b[?62;4c", b"\x1bP", b"\x1b\\\x1b[0m\x1b[2J"),
]


def wait_asked(master, what):
    """Reads what the intro sends the pseudo-terminal until it has asked its questions."""
    asked = b""
    give_up = time.monotonic() + 10
    while b"\x1b[c" not in asked:
        check(time.monotonic() < give_up, "%s: not asked" % what)
        asked += read_for(master, 0.02)


def late_case(args):
    """Answers that come after the wait, as over a slow link, are not read as keys: the intro
    goes on with half blocks until a key is typed."""
    os.environ.pop("ZORVANE_PICTURE", None)
    with intro_in_pty(args) as (master, _, intro):
        wait_asked(master, "late")
        shown = read_for(master, 0.8)
        os.write(master, b"\x1b_Gi=31;OK\x1b\\\x1b[6;19;10t\x1b[4;475;800t\x1b[?2;0;800;475S")
        shown += read_for(master, 0.3)
        os.write(master, b"\x1b[?62;4c")
        shown += read_for(master, 1.0)
        check(intro.poll() is None, "the late answers ended the intro (status %s)" % intro.poll())
        check(b"48;2;0;0;0m" in shown, "no half blocks")
        os.write(master, b"\x1b")  # Escape, on its own
        give_up = time.monotonic() + 10
        while intro.poll() is None and time.monotonic() < give_up:
            shown += read_for(master, 0.1)
        check(intro.poll() == 0, "status %s after Escape" % intro.poll())
        print("answers after the wait taken for answers; Escape then ended the intro")


def stop_while_asking_case(args):
    """Stopped while the terminal is asked what it can show (Ctrl+Z, here in a session of its own,
    which the stop leaves running): the main screen it gave back gets nothing of the picture, not
    even a clear, until the picture's screen is taken again."""
    os.environ.pop("ZORVANE_PICTURE", None)
    with intro_in_pty(args) as (master, _, intro):
        wait_asked(master, "stopped")
        intro.send_signal(signal.SIGTSTP)
        shown = read_for(master, 1.5)
        leave = shown.find(b"\x1b[?1049l")
        back = shown.find(b"\x1b[?1049h", leave)
        check(leave >= 0 and back > leave, "the screen not given back and taken again: %r" % shown[:300])
        between = shown[leave:back]
        check(b"\x1b[2J" not in between and b"48;2;" not in between,
              "the main screen was sent %r" % between[:200])
        os.write(master, b"x")
        give_up = time.monotonic() + 10
        while intro.poll() is None and time.monotonic() < give_up:
            read_for(master, 0.1)
        check(intro.poll() == 0, "status %s after the key" % intro.poll())
        print("stopped while asking: the main screen untouched until the picture's screen came back")


def ways_out_case(args):
    os.environ.pop("ZORVANE_PICTURE", None)
    for way, answer, frame, erase in WAYS_OUT:
        for how, status in (("Ctrl+C", 255), ("SIGTERM", -15)):
            with intro_in_pty(args) as (master, _, intro):
                wait_asked(master, way)
                os.write(master, answer)
                shown = read_for(master, 1.0)
                if how == "Ctrl+C":
                    os.write(master, b"\x03")
                else:
                    intro.terminate()
                give_up = time.monotonic() + 10
                while intro.poll() is None and time.monotonic() < give_up:
                    shown += read_for(master, 0.1)
                shown += read_for(master, 0.2)
                check(intro.poll() == status, "%s, %s: status %s" % (way, how, intro.poll()))
                leave = shown.rfind(b"\x1b[?1049l")
                erased = shown.rfind(erase, 0, max(leave, 0))
                check(leave >= 0 and erased > shown.rfind(frame, 0, leave),
                      "%s, %s: the picture not taken away after its last frame and before the main "
                      "screen: %r" % (way, how, shown[-300:]))
                check(how != "Ctrl+C" or shown.endswith(b"^C\r\n"), "%s: no ^C last: %r"
                      % (way, shown[-100:]))
                print("%s, %s: status %d, the picture taken away before the main screen"
                      % (way, how, status))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=["kitty", "kitty_long", "xterm", "tmux", "answers", "late", "ways_out",
                                         "stop_while_asking"])
    parser.add_argument("--intro", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--lsan-suppressions")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    cases = {"kitty": kitty_case, "kitty_long": kitty_long_case, "xterm": xterm_case, "tmux": tmux_case, "answers": answers_case,
             "late": late_case, "ways_out": ways_out_case, "stop_while_asking": stop_while_asking_case}
    return run_checked(args.case, cases[args.case], args)


if __name__ == "__main__":
    sys.exit(main())

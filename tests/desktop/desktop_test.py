#!/usr/bin/env python3
"""The desktop program as a person runs it: in a pseudo-terminal, its window on an Xvfb server of
its own, keys from xdotool. One case a run: desktop_test.py CASE --intro ... (see main)."""

import argparse
import fcntl
import glob
import os
import random
import select
import signal
import subprocess
import sys
import termios
import threading
import time

from intro_checks import CLOSING_LINES, Failure, check, run_checked

SCREEN = (1920, 1440)  # the window opens at 1600x1200 here: 5 and 6 screen pixels a picture pixel
WINDOW_NAME = "^Zorvane Net$"

CLEAR = b"\x1b[H\x1b[2J"
CLOSING_SCREEN = CLEAR + b"".join(line.encode() + b"\r\n" for line in CLOSING_LINES)
BREAK_SCREEN = b"^C\r\n"


class Xvfb:
    """An X server of its own, stopped on exit.

    It keeps running as it is when its last client leaves (-noreset): a server that resets
    refuses the clients that come meanwhile. Its display number is drawn at random from a wide
    range, so that servers started one after another do not take up a number just given up, and
    it is used only once a client has connected to it."""

    def __enter__(self):
        for _ in range(20):
            number = random.randrange(200, 30000)
            read_end, write_end = os.pipe()
            process = subprocess.Popen(
                ["Xvfb", ":%d" % number, "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % SCREEN,
                 "-nolisten", "tcp", "-noreset"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
            os.close(write_end)
            reported = b""
            while not reported.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [], 30)
                chunk = os.read(read_end, 16) if ready else b""
                if not chunk:
                    break  # the number was taken, or the server failed
                reported += chunk
            os.close(read_end)
            display = ":%d" % number
            if reported.strip() == str(number).encode() and subprocess.run(
                    ["xdpyinfo"], env=dict(os.environ, DISPLAY=display), stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL, timeout=30).returncode == 0:
                self.process = process
                self.display = display
                return self
            process.terminate()
            process.wait(timeout=10)
        raise Failure("no Xvfb server could be started")

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)


class WindowManager:
    """Openbox on the server: full screen is the window manager's to grant."""

    def __init__(self, display):
        self.display = display

    def __enter__(self):
        self.process = subprocess.Popen(["openbox", "--sm-disable"], env=dict(os.environ, DISPLAY=self.display),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while "window id" not in x(self.display, "xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check_status=False):
            check(time.monotonic() < deadline and self.process.poll() is None, "openbox did not start")
            time.sleep(0.1)
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)


# A shell with job control, reduced to one background job: the command in a process group of
# its own, which is not the terminal's foreground group. Its status is the job's, or 150 and a
# note on stderr if the job was stopped.
JOB_SHELL = """
import os, sys
job = os.fork()
if job == 0:
    os.setpgid(0, 0)
    os.execv(sys.argv[1], sys.argv[1:])
try:
    os.setpgid(job, job)
except OSError:  # the job has set it itself and gone on to exec
    pass
_, status = os.waitpid(job, os.WUNTRACED)
if os.WIFSTOPPED(status):
    sys.stderr.write("the background job was stopped by signal %d\\n" % os.WSTOPSIG(status))
    os.killpg(job, 9)
    os.waitpid(job, 0)
    sys.exit(150)
sys.exit(os.waitstatus_to_exitcode(status))
"""


# A shell with job control, reduced to one foreground job: as a shell does, it takes the terminal
# back while the job is stopped, and on SIGUSR1 (fg) gives it to the job again and continues it.
FG_SHELL = """
import os, signal, sys
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGUSR1])
job = os.fork()
if job == 0:
    os.setpgid(0, 0)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, [signal.SIGUSR1])
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execv(sys.argv[1], sys.argv[1:])
try:
    os.setpgid(job, job)
except OSError:  # the job has set it itself and gone on to exec
    pass
os.tcsetpgrp(0, job)
while True:
    _, status = os.waitpid(job, os.WUNTRACED)
    if not os.WIFSTOPPED(status):
        break
    os.tcsetpgrp(0, os.getpgrp())
    signal.sigwait([signal.SIGUSR1])
    os.tcsetpgrp(0, job)
    os.killpg(job, signal.SIGCONT)
sys.exit(os.waitstatus_to_exitcode(status))
"""


class Intro:
    """The intro in a new pseudo-terminal that is its controlling terminal; stderr on a pipe.
    background: started as a background job there, as "zorvane-intro &" in a shell; command:
    run in its place."""

    def __init__(self, args, env, background=False, command=None):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, b"\x19\x00\x50\x00\x00\x00\x00\x00")  # 80x25
        self.mode_before = termios.tcgetattr(self.slave)
        self.output = b""
        self.stderr_lines = []  # (monotonic time, line)
        if command is None:
            command = [sys.executable, "-c", JOB_SHELL, args.intro] if background else [args.intro]
        self.process = subprocess.Popen(
            command, stdin=self.slave, stdout=self.slave, stderr=subprocess.PIPE,
            start_new_session=True, preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0),
            env=env)
        self.readers = [threading.Thread(target=self._read_terminal, daemon=True),
                        threading.Thread(target=self._read_stderr, daemon=True)]
        for reader in self.readers:
            reader.start()

    def _read_terminal(self):
        while True:
            try:
                ready, _, _ = select.select([self.master], [], [], 0.1)
                if ready:
                    self.output += os.read(self.master, 65536)
                elif self.process.poll() is not None:
                    return
            except OSError:
                return

    def _read_stderr(self):
        for line in self.process.stderr:
            self.stderr_lines.append((time.monotonic(), line.decode(errors="replace")))

    def type(self, data):
        os.write(self.master, data)

    def finish(self, timeout=30):
        try:
            status = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Failure("the intro did not end within %d s" % timeout)
        for reader in self.readers:
            reader.join(timeout=5)
        self._close_terminal()
        return status

    def _close_terminal(self):
        self.mode_after = termios.tcgetattr(self.slave)
        os.close(self.master)
        os.close(self.slave)

    def stderr(self):
        return "".join(line for _, line in self.stderr_lines)


class IntroWithoutTerminal(Intro):
    """The intro with no controlling terminal: standard output to the file given, or a pipe."""

    def __init__(self, args, env, stdout=None):  # pylint: disable=super-init-not-called
        self.output = b""
        self.stderr_lines = []
        self.mode_before = self.mode_after = None
        self.process = subprocess.Popen(
            [args.intro], stdin=subprocess.DEVNULL, stdout=stdout or subprocess.PIPE, stderr=subprocess.PIPE,
            start_new_session=True, env=env)
        self.readers = [threading.Thread(target=self._read_stderr, daemon=True)]
        if stdout is None:
            self.readers.append(threading.Thread(target=self._read_stdout, daemon=True))
        for reader in self.readers:
            reader.start()

    def _read_stdout(self):
        self.output = self.process.stdout.read()

    def _close_terminal(self):
        pass


def x(display, *command, check_status=True):
    result = subprocess.run(list(command), env=dict(os.environ, DISPLAY=display),
                            capture_output=True, text=True, timeout=30)
    if check_status:
        check(result.returncode == 0, "%s failed: %s" % (" ".join(command), result.stderr))
    return result.stdout


def find_window(display, intro):
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        check(intro.process.poll() is None, "the intro ended before its window showed:\n" + intro.stderr())
        found = x(display, "xdotool", "search", "--onlyvisible", "--name", WINDOW_NAME, check_status=False).split()
        if found:
            time.sleep(1.0)  # let the animation run a while
            return found[0]
        time.sleep(0.1)
    drawn = b"\x1b[?1049h" in intro.output  # the picture in the terminal: SDL did not open
    raise Failure("no window appeared%s; the intro's stderr:\n%s"
                  % (" (the intro draws in its terminal)" if drawn else "", intro.stderr()))


def window_size(display, window):
    info = x(display, "xwininfo", "-id", window)
    fields = dict(line.strip().split(": ", 1) for line in info.splitlines() if ": " in line)
    return int(fields["Width"]), int(fields["Height"])


def key(display, window, *keys):
    x(display, "xdotool", "windowfocus", window)
    x(display, "xdotool", "key", *keys)
    # A key sent to a window that closes on it can stay down in the server, and the next
    # window to get the focus would see it held: released here whatever became of the window.
    x(display, "xdotool", "keyup", *keys, check_status=False)


def window_picture(display, window):
    width, height = window_size(display, window)
    rgb = subprocess.run(["import", "-window", window, "-depth", "8", "rgb:-"], capture_output=True,
                         env=dict(os.environ, DISPLAY=display), timeout=60).stdout
    check(len(rgb) == width * height * 3, "screenshot of %d bytes for %dx%d" % (len(rgb), width, height))
    return width, height, rgb


def capture_frames(args):
    """The 255 frames of the loop from intro-capture, as 320x200 RGB."""
    gif = os.path.join(args.work, "frames.gif")
    subprocess.run([args.capture, "--gif", gif], check=True, timeout=120)
    rgb = subprocess.run(["convert", gif, "-coalesce", "-depth", "8", "rgb:-"], check=True,
                         capture_output=True, timeout=120).stdout
    size = 320 * 200 * 3
    check(len(rgb) == 255 * size, "intro-capture gave %d bytes of frames" % len(rgb))
    return {rgb[i * size:(i + 1) * size]: i + 1 for i in range(255)}


def scaled_back(width, height, rgb, across, down):
    """The 320x200 picture of a window whose every picture pixel is an across x down block;
    None unless every block is one colour."""
    check((width, height) == (320 * across, 200 * down), "window is %dx%d" % (width, height))
    row_bytes = width * 3
    picture = []
    for y in range(200):
        first = rgb[y * down * row_bytes:(y * down + 1) * row_bytes]
        row = b"".join(first[x * across * 3:x * across * 3 + 3] for x in range(320))
        expanded = b"".join(row[x * 3:x * 3 + 3] * across for x in range(320))
        for r in range(y * down, (y + 1) * down):
            if rgb[r * row_bytes:(r + 1) * row_bytes] != expanded:
                return None
        picture.append(row)
    return b"".join(picture)


def shown_frame(display, window, frames, read, what):
    """A screenshot of the window and the picture that read finds in it, one of the frames.

    The frames are shown unsynchronised with the screenshot, so one screenshot in a while holds
    parts of two frames (more often on a loaded machine): a few more are taken then."""
    for attempt in range(10):
        width, height, rgb = window_picture(display, window)
        picture = read(width, height, rgb)
        if picture in frames:
            return width, height, rgb, picture
        print("screenshot %d %s holds no single frame; taking another" % (attempt + 1, what))
        time.sleep(0.2)
    raise Failure("%s, the window's picture is none of the 255 frames" % what)


def check_picture(args, display, window, frames):
    def sharp(width, height, rgb):
        picture = scaled_back(width, height, rgb, 5, 6)
        check(picture is not None, "the window's picture is not a sharp 5x6 scale of 320x200")
        return picture
    width, height, _, picture = shown_frame(display, window, frames, sharp, "as opened")
    print("window %dx%d shows frame %d of the loop" % (width, height, frames[picture]))
    screenshot(display, window, os.path.join(args.work, "window.png"))


def centres(width, height, rgb):
    return at_centres(width, rgb, picture_place(width, height))


def check_no_gl(intro):
    """Xvfb offers no direct rendering (neither DRI3 nor DRI2), so OpenGL could only draw on the
    CPU there: the window draws without it, and no GL library is loaded, not even to be tried."""
    with open("/proc/%d/maps" % intro.process.pid) as maps:
        loaded = sorted({line.split()[-1] for line in maps if ".so" in line})
    gl = [path for path in loaded if any(name in os.path.basename(path)
                                         for name in ("libGL", "libEGL", "_dri.so", "libLLVM"))]
    check(not gl, "GL libraries loaded on an X server without direct rendering: %s" % ", ".join(gl))
    print("no GL library loaded")


def picture_place(width, height):
    """Where the picture lies in a window of that size: 4:3, as large as fits, centred."""
    w, h = width, (width * 3 + 2) // 4
    if h > height:
        w, h = (height * 4 + 1) // 3, height
    return (width - w) // 2, (height - h) // 2, w, h


def at_centres(width, rgb, place):
    """The 320x200 picture read at each picture pixel's centre."""
    x0, y0, w, h = place
    columns = [(x0 + (2 * x + 1) * w // 640) * 3 for x in range(320)]
    picture = []
    for y in range(200):
        row = (y0 + (2 * y + 1) * h // 400) * width * 3
        picture.append(b"".join(rgb[row + c:row + c + 3] for c in columns))
    return b"".join(picture)


def whole_pixel_faults(width, rgb, place, picture):
    """The screen pixels, of those lying wholly within one picture pixel, not of its colour."""
    x0, y0, w, h = place
    spans = [((x * w + 319) // 320, (x + 1) * w // 320) for x in range(320)]  # whole columns
    faults = 0
    for y in range(200):
        expected = [picture[(y * 320 + x) * 3:(y * 320 + x) * 3 + 3] * (end - start)
                    for x, (start, end) in enumerate(spans)]
        for r in range(y0 + (y * h + 199) // 200, y0 + (y + 1) * h // 200):
            line = rgb[r * width * 3:(r + 1) * width * 3]
            faults += sum(line[(x0 + start) * 3:(x0 + end) * 3] != expected[x]
                          for x, (start, end) in enumerate(spans))
    return faults


def check_sizes(args, display, window, frames, blocks):
    """The window resized to each size: the picture at the pixel centres one of the frames; at
    the sizes in blocks, every screen pixel wholly within a picture pixel of its colour."""
    for width, height in ((640, 480), (960, 720), (1280, 960), (1000, 500)):
        x(display, "xdotool", "windowsize", window, str(width), str(height))
        deadline = time.monotonic() + 10
        while window_size(display, window) != (width, height):
            check(time.monotonic() < deadline, "window not resized to %dx%d" % (width, height))
            time.sleep(0.1)
        time.sleep(0.5)
        _, _, rgb, picture = shown_frame(display, window, frames, centres, "at %dx%d" % (width, height))
        note = ""
        if (width, height) in blocks:
            faults = whole_pixel_faults(width, rgb, picture_place(width, height), picture)
            check(faults == 0, "at %dx%d, %d runs of whole screen pixels differ from their picture pixel"
                  % (width, height, faults))
            note = ", each picture pixel's whole screen pixels of its colour"
        print("window %dx%d shows frame %d at the pixel centres%s" % (width, height, frames[picture], note))
        screenshot(display, window, os.path.join(args.work, "window-%dx%d.png" % (width, height)))


def check_end(intro, status, expected_status, expected_screen, expected_stderr=()):
    check(status == expected_status, "status %s, expected %s; stderr:\n%s" % (status, expected_status, intro.stderr()))
    check(intro.output == expected_screen, "terminal showed %r" % intro.output)
    check(intro.mode_after == intro.mode_before, "terminal mode not given back: %r, was %r"
          % (intro.mode_after, intro.mode_before))
    noise = [line.rstrip("\n") for _, line in intro.stderr_lines if not line.startswith("frames ")]
    check(noise == list(expected_stderr) or expected_status == 1,
          "stderr: %r, expected %r" % (noise, list(expected_stderr)))


def environment(args, display):
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm-256color")
    env.pop("WAYLAND_DISPLAY", None)
    if display is None:
        env.pop("DISPLAY", None)
    else:
        env["DISPLAY"] = display
    if args.lsan_suppressions:
        env["LSAN_OPTIONS"] = "print_suppressions=0:suppressions=" + args.lsan_suppressions
        # SDL unloads Mesa's software driver at exit; kept loaded, the memory its statics still
        # hold is not mistaken for a leak of unknown origin. Only the GL case loads it.
        drivers = glob.glob("/usr/lib/*/dri/swrast_dri.so")
        if drivers and args.case == "key_opengl":
            env["LD_PRELOAD"] = drivers[0]
            env["ASAN_OPTIONS"] = "verify_asan_link_order=0"
    return env


def run_case(args):
    if args.case == "no_display":
        # No display at all, and one named that no server serves; and no terminal to draw the
        # picture in instead (terminal_test.py has the picture in a terminal).
        unused = next(n for n in range(900, 1000) if not os.path.exists("/tmp/.X11-unix/X%d" % n))
        for display in (None, ":%d" % unused):
            intro = IntroWithoutTerminal(args, environment(args, display))
            status = intro.finish()
            check_end(intro, status, 1, b"")
            lines = intro.stderr().splitlines()
            # With no display named, no window was asked for: the terminal's reason first, the
            # missing display an aside. A display named that is not there: the window's first.
            expected = ("zorvane-intro: cannot draw in the terminal: no terminal" if display is None
                        else "zorvane-intro: cannot open a window: DISPLAY=%s: " % display)
            check(len(lines) == 1 and lines[0].startswith(expected), "stderr: %r" % lines)
            check(("; cannot draw in the terminal: no terminal" in lines[0]) == (display is not None)
                  and ("DISPLAY and WAYLAND_DISPLAY are not set" in lines[0]) == (display is None),
                  "stderr: %r" % lines)
            print(lines[0])
        return

    with Xvfb() as server:
        display = server.display
        env = environment(args, display)
        if args.case == "pace":
            env["INTRO_FRAME_LOG"] = "1"
        if args.case == "dumb_terminal":
            env["TERM"] = "dumb"
        if args.case == "key_opengl":
            env["SDL_RENDER_DRIVER"] = "opengl"  # the GL path, even where GL draws on the CPU
        frames = capture_frames(args) if args.case.startswith("key") or args.case == "fullscreen" else None
        if args.case == "fullscreen":
            with WindowManager(display):
                intro = Intro(args, env)
                full_screen(args, display, intro, find_window(display, intro), frames)
            return
        if args.case == "stopped":
            intro = Intro(args, env, command=[sys.executable, "-c", FG_SHELL, args.intro])
            stopped(display, intro, find_window(display, intro))
            return
        if args.case == "two_copies":
            two_copies(args, display, env)
            return
        if args.case == "icon":
            intro = Intro(args, env)
            window_icon(args, display, find_window(display, intro))
            key(display, find_window(display, intro), "Return")
            check_end(intro, intro.finish(), 0, CLOSING_SCREEN)
            return
        if args.case == "no_terminal":
            intro = IntroWithoutTerminal(args, env)
        elif args.case == "console_fails":
            intro = IntroWithoutTerminal(args, env, open("/dev/full", "wb"))
        elif args.case == "background":
            intro = Intro(args, env, background=True)
        else:
            intro = Intro(args, env)
        window = find_window(display, intro)
        if args.case in DISPLAY_LOSSES:
            lose, line = DISPLAY_LOSSES[args.case]
            lose(server, window)
            check_end(intro, intro.finish(), 1, b"")
            lines = intro.stderr().splitlines()
            check(lines == [line], "stderr: %r, expected %r" % (lines, [line]))
            print(lines[0])
            return
        if args.case == "key":
            check_no_gl(intro)
        if args.case in ("key", "key_opengl"):
            check_picture(args, display, window, frames)
            # The renderer's linear step (the GL way) mixes a second row or column at some
            # edges: there the pixel centres alone are compared.
            check_sizes(args, display, window, frames, ((960, 720), (1280, 960)) if args.case == "key" else ())
        if args.case == "resize":
            resized(args, display, intro, window)
        elif args.case == "pace":
            pace(display, intro, window)
        elif args.case in ENDINGS:
            end, status, screen = ENDINGS[args.case]
            end(args, display, window, intro)
            check_end(intro, intro.finish(), status, screen, STDERR.get(args.case, ()))
        else:
            raise Failure("unknown case " + args.case)


# The cases that end the intro one way and look at how it ended: what ends it, the status, and
# what the terminal shows.
ENDINGS = {
    "key": (lambda args, display, window, intro: key(display, window, "Return"), 0, CLOSING_SCREEN),
    "key_opengl": (lambda args, display, window, intro: key(display, window, "Return"), 0, CLOSING_SCREEN),
    "arrow": (lambda args, display, window, intro: key(display, window, "Up"), 0, CLOSING_SCREEN),
    # the up arrow, typed in the terminal
    "typed": (lambda args, display, window, intro: intro.type(b"\x1b[A"), 0, CLOSING_SCREEN),
    "sigint": (lambda args, display, window, intro: intro.process.send_signal(signal.SIGINT), 255, BREAK_SCREEN),
    "ctrl_c": (lambda args, display, window, intro: key(display, window, "ctrl+c"), 255, BREAK_SCREEN),
    "ctrl_break": (lambda args, display, window, intro: key(display, window, "ctrl+Pause"), 255, BREAK_SCREEN),
    # In the window Ctrl+Z is a key (1Ah), not the terminal's suspend.
    "ctrl_z": (lambda args, display, window, intro: key(display, window, "ctrl+z"), 0, CLOSING_SCREEN),
    # Started in the background, it leaves the terminal to the shell: the window is the keyboard.
    "background": (lambda args, display, window, intro: key(display, window, "Return"), 0, CLOSING_SCREEN),
    "close": (lambda args, display, window, intro: subprocess.run(
        [args.close_window, window], env=dict(os.environ, DISPLAY=display), check=True, timeout=30),
        0, CLOSING_SCREEN),
    # No controlling terminal: the closing text goes to standard output, uncleared, a file's LF
    # a line; a console that cannot be written ends the program with the I/O code of a failed
    # write, and says which output failed.
    "no_terminal": (lambda args, display, window, intro: key(display, window, "Return"), 0,
                    b"".join(line.encode() + b"\n" for line in CLOSING_LINES)),
    # A terminal that terminfo says cannot clear or move its cursor: plain lines, uncleared.
    "dumb_terminal": (lambda args, display, window, intro: key(display, window, "Return"), 0,
                      b"".join(line.encode() + b"\r\n" for line in CLOSING_LINES)),
    "console_fails": (lambda args, display, window, intro: key(display, window, "Return"), 101, b""),
    "sigterm": (lambda args, display, window, intro: intro.process.send_signal(signal.SIGTERM),
                -signal.SIGTERM, b""),
    "sighup": (lambda args, display, window, intro: intro.process.send_signal(signal.SIGHUP),
               -signal.SIGHUP, b""),
}


# What the cases of ENDINGS say on standard error, one line a list item; nothing where not listed.
STDERR = {
    "console_fails": ["zorvane-intro: cannot write the closing text to standard output: "
                      "No space left on device"],
}


# The display lost under the running intro, and the one line it says then: the terminal's mode is
# given back and its screen left as it was.
DISPLAY_LOSSES = {
    "x_server_killed": (lambda server, window: server.process.kill(),
                        "zorvane-intro: lost the connection to the display"),
    # xdotool windowkill: XKillClient, the server closes the intro's connection
    "window_killed": (lambda server, window: x(server.display, "xdotool", "windowkill", window),
                      "zorvane-intro: lost the connection to the display"),
    # xdotool windowclose: XDestroyWindow from another client
    "window_destroyed": (lambda server, window: x(server.display, "xdotool", "windowclose", window),
                         "zorvane-intro: the display closed the window"),
}


def stopped(display, intro, window):
    """A foreground job stopped by SIGTSTP gives the terminal back as it was found; continued
    in the foreground, the window animates on, keys typed in the terminal are keys again."""
    job = int(subprocess.run(["pgrep", "-P", str(intro.process.pid)], capture_output=True,
                             text=True).stdout.split()[0])
    os.kill(job, signal.SIGTSTP)
    give_up = time.monotonic() + 20
    while open("/proc/%d/stat" % job).read().rsplit(")", 1)[1].split()[0] != "T":
        check(time.monotonic() < give_up, "the intro did not stop on SIGTSTP")
        time.sleep(0.05)
    mode = termios.tcgetattr(intro.slave)
    check(mode == intro.mode_before, "stopped: terminal mode %r, was %r" % (mode, intro.mode_before))
    intro.process.send_signal(signal.SIGUSR1)  # fg
    time.sleep(0.5)
    first = window_picture(display, window)[2]
    time.sleep(0.5)
    check(window_picture(display, window)[2] != first, "the window does not animate after SIGCONT")
    intro.type(b"\x1b[A")  # the up arrow, typed in the terminal
    check_end(intro, intro.finish(), 0, CLOSING_SCREEN)


def two_copies(args, display, env):
    """Two copies on one terminal, the second started while the first has it raw: whichever
    way they end, the terminal's mode is the one the first found."""
    intro = Intro(args, env, command=["sh", "-c", 'intro="$1"; "$intro" | (sleep 2; exec "$intro")',
                                      "sh", args.intro])
    windows = []
    give_up = time.monotonic() + 60
    while len(windows) < 2:
        check(intro.process.poll() is None and time.monotonic() < give_up,
              "two windows did not show:\n" + intro.stderr())
        for window in x(display, "xdotool", "search", "--onlyvisible", "--name", WINDOW_NAME,
                        check_status=False).split():
            if window not in windows:
                windows.append(window)
        time.sleep(0.1)
    time.sleep(1.0)
    # The first copy ends first; a key of its own for each, since the key that closes a window
    # can stay down in the server.
    for window, name in zip(windows, ("Return", "space")):
        key(display, window, name)
        time.sleep(1.0)
    status = intro.finish()
    check(status == 0, "status %s; stderr:\n%s" % (status, intro.stderr()))
    check(intro.mode_after == intro.mode_before, "terminal mode not given back: %r, was %r"
          % (intro.mode_after, intro.mode_before))
    print("both copies ended, the terminal's mode as it was")


ICON = 64  # the window's icon: the program's 64x64 one


def rgba(picture):
    """A picture file's pixels, 4 bytes each (red, green, blue, alpha), by ImageMagick."""
    return subprocess.run(["convert", picture, "-depth", "8", "RGBA:-"], check=True, capture_output=True,
                          timeout=60).stdout


def window_icon(args, display, window):
    """The window's _NET_WM_ICON, as a desktop's task bar reads it: the package's 64x64 icon, pixel
    for pixel, and that is the first frame: 4:3 in the middle of the square, the rest transparent."""
    shown = x(display, "xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c", "=$0+", "_NET_WM_ICON")
    check("=" in shown, "the window has no _NET_WM_ICON: %r" % shown)
    values = [int(value) for value in shown.split("=", 1)[1].split(",")]
    check(values[:2] == [ICON, ICON] and len(values) == 2 + ICON * ICON,
          "_NET_WM_ICON holds %r and %d values, not one %dx%d icon" % (values[:2], len(values), ICON, ICON))
    # Each pixel a CARDINAL: alpha, red, green, blue from the top byte down.
    icon = b"".join(bytes(((v >> 16) & 255, (v >> 8) & 255, v & 255, v >> 24)) for v in values[2:])
    check(icon == rgba(args.icon), "the window's icon is not %s" % args.icon)

    top = (ICON - ICON * 3 // 4) // 2
    for row in range(ICON):
        alpha = {icon[(row * ICON + column) * 4 + 3] for column in range(ICON)}
        check(alpha == ({255} if top <= row < ICON - top else {0}), "icon row %d: alpha %r" % (row, alpha))
    # Of the loop's frames 1, 2 and 128 (intro-capture's), the first is the one whose averages over
    # the pixels each icon pixel covers lie nearest the icon's middle.
    frames = os.path.join(args.work, "frames")
    subprocess.run([args.capture, "--frames", "128", "--png", frames], check=True, timeout=120)
    distance = {number: icon_distance(icon, top, rgba(os.path.join(frames, "frame-%04d.png" % number)))
                for number in (1, 2, 128)}
    check(min(distance, key=distance.get) == 1, "the icon is not the first frame: %r" % distance)
    print("_NET_WM_ICON: %dx%d, the package's icon; the first frame's (mean difference of a colour, "
          "of 255, from frames 1, 2 and 128: %s)"
          % (ICON, ICON, ", ".join("%.2f" % distance[n] for n in (1, 2, 128))))


def icon_distance(icon, top, frame):
    """The mean difference of the icon's colours between its transparent bands from the averages
    of the 320x200 frame's pixels each icon pixel covers, whole or in part, by their share."""
    check(len(frame) == 320 * 200 * 4, "the frame is not 320x200")
    down, across = 200 / (ICON - 2 * top), 320 / ICON
    total = 0.0
    for row in range(top, ICON - top):
        y0, y1 = (row - top) * down, (row - top + 1) * down
        rows = [(y, min(y1, y + 1) - max(y0, y)) for y in range(int(y0), min(200, int(y1) + 1))]
        for column in range(ICON):
            x0, x1 = column * across, (column + 1) * across
            columns = [(x_, min(x1, x_ + 1) - max(x0, x_)) for x_ in range(int(x0), min(320, int(x1) + 1))]
            pixel = icon[(row * ICON + column) * 4:(row * ICON + column) * 4 + 3]
            for channel in range(3):
                mean = sum(dy * dx * frame[(y * 320 + x_) * 4 + channel]
                           for y, dy in rows if dy > 0 for x_, dx in columns if dx > 0) / (down * across)
                total += abs(pixel[channel] - mean)
    return total / ((ICON - 2 * top) * ICON * 3)


def screenshot(display, target, path):
    subprocess.run(["import", "-window", target, path], env=dict(os.environ, DISPLAY=display), check=True)
    print("screenshot:", path)


def full_screen(args, display, intro, window, frames):
    check(window_size(display, window) == (1600, 1200), "window opened at %dx%d" % window_size(display, window))
    key(display, window, "alt+Return")
    time.sleep(1.0)
    check(window_size(display, window) == SCREEN, "Alt+Enter: window %dx%d" % window_size(display, window))
    check(intro.process.poll() is None, "Alt+Enter ended the intro")
    width, height, _, picture = shown_frame(display, window, frames, centres, "full screen")
    print("full screen %dx%d shows frame %d at the pixel centres" % (width, height, frames[picture]))
    screenshot(display, "root", os.path.join(args.work, "fullscreen.png"))
    key(display, window, "F11")
    time.sleep(1.0)
    check(window_size(display, window) == (1600, 1200), "F11: window %dx%d" % window_size(display, window))
    check(intro.process.poll() is None, "F11 ended the intro")
    key(display, window, "space")
    check_end(intro, intro.finish(), 0, CLOSING_SCREEN)


def resized(args, display, intro, window):
    x(display, "xdotool", "windowsize", window, "1000", "500")
    time.sleep(1.0)
    width, height, rgb = window_picture(display, window)
    check((width, height) == (1000, 500), "resized to %dx%d" % (width, height))
    left, right = (1000 - 667) // 2, (1000 - 667) // 2 + 667  # a 667x500 picture, centred
    bars = [rgb[(y * width + x0) * 3:(y * width + x1) * 3] for y in range(height)
            for x0, x1 in ((0, left), (right, width))]
    check(all(b.count(0) == len(b) for b in bars), "the bars beside the picture are not black")
    inside = b"".join(rgb[(y * width + left) * 3:(y * width + right) * 3] for y in range(height))
    check(inside.count(0) < len(inside) * 0.99, "the picture area is black")
    screenshot(display, window, os.path.join(args.work, "resized.png"))
    key(display, window, "Escape")
    check_end(intro, intro.finish(), 0, CLOSING_SCREEN)


def pace(display, intro, window):
    """Frames over 5 s of the test's own clock, from the frame counts the intro reports."""
    time.sleep(7.0)
    key(display, window, "Return")
    check_end(intro, intro.finish(), 0, CLOSING_SCREEN)
    reports = [(t, int(line.split()[1])) for t, line in intro.stderr_lines if line.startswith("frames ")]
    check(reports, "no frame reports on stderr")
    start = next(r for r in reports if r[0] >= reports[0][0] + 1.0)
    end = next((r for r in reports if r[0] >= start[0] + 5.0), None)
    check(end is not None, "frame reports stop early: %r" % reports[-3:])
    per_5s = (end[1] - start[1]) / (end[0] - start[0]) * 5.0
    print("%.1f frames in 5 s (%d frames in %.3f s)" % (per_5s, end[1] - start[1], end[0] - start[0]))
    check(abs(per_5s - 350.0) <= 350.0 * 0.03, "pace of %.1f frames in 5 s, expected 350 +-3%%" % per_5s)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case")
    parser.add_argument("--intro", required=True)
    parser.add_argument("--capture", required=True)
    parser.add_argument("--close-window", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--lsan-suppressions")
    parser.add_argument("--icon", help="the program's 64x64 icon (PNG), the window's own")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    return run_checked(args.case, run_case, args)


if __name__ == "__main__":
    sys.exit(main())

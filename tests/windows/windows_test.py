#!/usr/bin/env python3
"""The Windows program as a person runs it, under Wine: its window on an Xvfb server of its own
with openbox, started in a tmux pane (Wine makes the pane its console), keys from xdotool and
tmux; and the .exe's imports and the zip. One case a run: windows_test.py CASE --exe ... (see
main). The case "prefix" makes the Wine prefix the others use, once a run."""

import argparse
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import threading
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
import desktop_test  # noqa: E402
from desktop_test import (WindowManager, at_centres, picture_place, whole_pixel_faults,  # noqa: E402
                          window_size, x)
from intro_checks import CLOSING_LINES, Failure, check, run_checked, tmux  # noqa: E402

# The window opens at 1280x960 here (4x the 320x240 of its size rule); full screen the picture is
# 1440x1080, 4.5 by 5.4 screen pixels a picture pixel.
SCREEN = (1920, 1080)
desktop_test.SCREEN = SCREEN  # the Xvfb servers desktop_test starts are of this size
WINDOW_NAME = "^Zorvane Net$"
ROWS = 25
CLOSING_PANE = CLOSING_LINES + [""] * (ROWS - len(CLOSING_LINES))
BREAK_PANE = ["^C"] + [""] * (ROWS - 1)
# The DLLs the program imports: those every Windows has, and nothing of a thread runtime.
WINDOWS_DLLS = {"gdi32.dll", "kernel32.dll", "msvcrt.dll", "user32.dll", "winmm.dll"}
# Functions that scanners weigh against an unsigned download (a posix thread runtime brings them).
SUSPECT_IMPORTS = {"SuspendThread", "GetThreadContext", "SetThreadContext", "ResumeThread", "VirtualProtect",
                   "OpenProcess"}
LARGEST_EXE = 300 * 1024  # bytes, stripped


def wine_environment(args, display=None):
    env = dict(os.environ, WINEPREFIX=args.prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("WAYLAND_DISPLAY", None)
    if display is None:
        env.pop("DISPLAY", None)
    else:
        env["DISPLAY"] = display
    return env


def end_wine(args):
    """Ends every process of the prefix and its wineserver, so that the next case starts Wine
    anew on its own X server."""
    env = wine_environment(args)
    subprocess.run(["wineserver", "-k"], env=env, capture_output=True, timeout=60)
    subprocess.run(["wineserver", "-w"], env=env, capture_output=True, timeout=60)


class Pane:
    """The program in the one pane of a tmux server of its own, 80x25. The shell around it
    records wine's status (the program's) and writes nothing; redirect: its standard output's
    file."""

    def __init__(self, args, display, redirect=None, extra_env=(), arguments=(), program=None):
        self.server = "zorvane-win-%d-%s" % (os.getpid(), args.case)
        self.status_file = os.path.join(args.work, "status")
        if os.path.exists(self.status_file):
            os.remove(self.status_file)
        env = ["DISPLAY=" + display, "WINEPREFIX=" + args.prefix, "WINEDEBUG=-all"] + list(extra_env)
        out = " > " + shlex.quote(redirect) if redirect else ""
        self.modes = [os.path.join(args.work, "mode-" + when) for when in ("before", "after")]
        # Ctrl+C in the pane reaches the whole foreground group; the shell waits it out. The
        # terminal's mode is recorded before and after.
        command = " ".join(shlex.quote(word) for word in (program or [args.exe]) + list(arguments))
        script = "trap : INT; stty -g > %s; env %s wine %s%s; s=$?; stty -g > %s; echo $s > %s; exec sleep 600" % (
            shlex.quote(self.modes[0]), " ".join(shlex.quote(e) for e in env), command, out,
            shlex.quote(self.modes[1]), shlex.quote(self.status_file))
        self.tmux("new-session", "-d", "-x", "80", "-y", str(ROWS), "sh", "-c", script)
        self.tmux("set-option", "-g", "window-size", "manual")

    def tmux(self, *command):
        return tmux(self.server, *command)

    def lines(self):
        return [line.rstrip() for line in self.tmux("capture-pane", "-p").split("\n")][:ROWS]

    def running(self):
        return not os.path.exists(self.status_file)

    def finish(self, timeout=30):
        give_up = time.monotonic() + timeout
        while self.running():
            check(time.monotonic() < give_up, "the program did not end within %d s; the pane shows:\n%s"
                  % (timeout, "\n".join(self.lines())))
            time.sleep(0.1)
        time.sleep(0.3)  # the pane's last bytes
        with open(self.status_file) as f:
            return int(f.read().strip())

    def close(self):
        subprocess.run(["tmux", "-L", self.server, "kill-server"], capture_output=True, timeout=30)


def find_window(display, running, what):
    give_up = time.monotonic() + 60
    while time.monotonic() < give_up:
        check(running(), "the program ended before its window showed: " + what())
        found = x(display, "xdotool", "search", "--onlyvisible", "--name", WINDOW_NAME, check_status=False).split()
        if found:
            time.sleep(1.0)  # let the animation run a while
            return found[0]
        time.sleep(0.1)
    raise Failure("no window appeared: " + what())


def key(display, window, *keys):
    """Keys through XTEST to the window with the focus, as a person types them; released
    whatever became of the window (a key of a window that closes on it can stay down)."""
    x(display, "xdotool", "windowactivate", "--sync", window, check_status=False)
    x(display, "xdotool", "windowfocus", "--sync", window, check_status=False)
    x(display, "xdotool", "key", *keys)
    x(display, "xdotool", "keyup", *keys, check_status=False)


def golden_frames(args):
    """The 255 frames of the loop, as 320x200 RGB, from the golden animation."""
    rgb = subprocess.run(["convert", os.path.join(args.source, "tests", "golden", "frames.gif"), "-coalesce",
                          "-depth", "8", "rgb:-"], check=True, capture_output=True, timeout=120).stdout
    size = 320 * 200 * 3
    check(len(rgb) == 255 * size, "the golden frames are %d bytes" % len(rgb))
    return {rgb[i * size:(i + 1) * size]: i + 1 for i in range(255)}


def grab(display, target):
    """A screenshot of an X window (or "root") as width, height and RGB bytes."""
    if target == "root":
        width, height = SCREEN
    else:
        width, height = window_size(display, target)
    rgb = subprocess.run(["import", "-window", target, "-depth", "8", "rgb:-"], capture_output=True,
                         env=dict(os.environ, DISPLAY=display), timeout=60).stdout
    check(len(rgb) == width * height * 3, "screenshot of %d bytes for %dx%d" % (len(rgb), width, height))
    return width, height, rgb


def shown_frame(display, target, frames, what, avoid=None):
    """A screenshot whose picture at the pixel centres is one of the frames (other than avoid):
    frames are shown unsynchronised with the screenshot, so a few are taken."""
    for attempt in range(20):
        width, height, rgb = grab(display, target)
        picture = at_centres(width, rgb, picture_place(width, height))
        if picture in frames and picture != avoid:
            return width, height, rgb, picture
        print("screenshot %d %s holds no single frame%s; taking another"
              % (attempt + 1, what, "" if picture not in frames else " other than the last"))
        time.sleep(0.15)
    raise Failure("%s, the window's picture is none of the 255 frames" % what)


def screenshot(display, target, path):
    subprocess.run(["import", "-window", target, path], env=dict(os.environ, DISPLAY=display), check=True,
                   timeout=60)
    print("screenshot:", path)


def resize(display, window, width, height):
    x(display, "xdotool", "windowsize", window, str(width), str(height))
    give_up = time.monotonic() + 10
    while window_size(display, window) != (width, height):
        check(time.monotonic() < give_up, "window not resized to %dx%d: %dx%d"
              % ((width, height) + window_size(display, window)))
        time.sleep(0.1)
    time.sleep(0.5)


def whole_pixels(display, target, frames, what):
    width, height, rgb, picture = shown_frame(display, target, frames, what)
    faults = whole_pixel_faults(width, rgb, picture_place(width, height), picture)
    check(faults == 0, "%s, %d runs of whole screen pixels differ from their picture pixel" % (what, faults))
    print("%s %dx%d shows frame %d, each picture pixel's whole screen pixels of its colour"
          % (what, width, height, frames[picture]))


def picture(args, display, pane, window):
    """As opened, at 640x480 (two different frames at the pixel centres), at 960x720 and full
    screen (every whole screen pixel of its picture pixel), back from full screen; then a key."""
    frames = golden_frames(args)
    opened = window_size(display, window)
    check(opened == (1280, 960), "the window opened at %dx%d, not 1280x960" % opened)
    _, _, _, first = shown_frame(display, window, frames, "as opened")
    print("window 1280x960 as opened shows frame %d at the pixel centres" % frames[first])
    screenshot(display, "root", os.path.join(args.work, "opened.png"))
    resize(display, window, 640, 480)
    _, _, _, one = shown_frame(display, window, frames, "at 640x480")
    _, _, _, other = shown_frame(display, window, frames, "at 640x480", avoid=one)
    print("window 640x480 shows frames %d and %d at the pixel centres" % (frames[one], frames[other]))
    resize(display, window, 960, 720)
    whole_pixels(display, window, frames, "window")
    screenshot(display, "root", os.path.join(args.work, "window-960x720.png"))
    key(display, window, "alt+Return")
    time.sleep(1.5)
    check(pane.running(), "Alt+Enter ended the program")
    check(window_size(display, window) == SCREEN, "Alt+Enter: window %dx%d" % window_size(display, window))
    whole_pixels(display, "root", frames, "full screen")
    screenshot(display, "root", os.path.join(args.work, "fullscreen.png"))
    key(display, window, "F11")
    time.sleep(1.5)
    check(pane.running(), "F11 ended the program")
    check(window_size(display, window) == (960, 720), "F11: window %dx%d" % window_size(display, window))
    key(display, window, "Return")


def helper_keys(vk, scan):
    """Ctrl with virtual key vk at make code scan, as Windows sends them (SendInput inside Wine):
    Wine's X keyboard gives a QWERTY key's scan code whatever the layout, so xdotool cannot."""
    def send(args, display, pane, window):
        x(display, "xdotool", "windowactivate", "--sync", window, check_status=False)
        result = subprocess.run(["wine", args.helper, "send", vk, scan], env=wine_environment(args, display),
                                capture_output=True, timeout=60)
        check(result.returncode == 0, "input-helper send: status %d: %s"
              % (result.returncode, result.stderr.decode(errors="replace")))
    return send


def system_command(args, display, command):
    result = subprocess.run(["wine", args.helper, "command", command], env=wine_environment(args, display),
                            capture_output=True, timeout=60)
    check(result.returncode == 0, "input-helper command %s: %s" % (command, result.stderr.decode(errors="replace")))


def typed_in_menu_loop(args, display, pane, window):
    """A key typed in the console while the window's menu is open: the window closes from
    inside Windows' loop, which ends first."""
    system_command(args, display, "F100")
    time.sleep(1.5)
    pane.tmux("send-keys", "Up")


def close_by_window_manager(args, display, pane, window):
    """Alt+F4 through XTEST: openbox's close, a WM_DELETE_WINDOW to the window."""
    x(display, "xdotool", "windowactivate", "--sync", window, check_status=False)
    x(display, "xdotool", "key", "alt+F4")
    x(display, "xdotool", "keyup", "alt+F4", check_status=False)


# The cases in a pane: what ends the program, its status and what the pane shows then.
PANE_CASES = {
    "picture": (picture, 0, CLOSING_PANE),
    "arrow": (lambda args, display, pane, window: key(display, window, "Right"), 0, CLOSING_PANE),
    # the up arrow typed in the pane, the program's console
    "typed": (lambda args, display, pane, window: pane.tmux("send-keys", "Up"), 0, CLOSING_PANE),
    "ctrl_c": (lambda args, display, pane, window: key(display, window, "ctrl+c"), 255, BREAK_PANE),
    "ctrl_break": (lambda args, display, pane, window: key(display, window, "ctrl+Pause"), 255, BREAK_PANE),
    "pane_ctrl_c": (lambda args, display, pane, window: pane.tmux("send-keys", "C-c"), 255, BREAK_PANE),
    "close": (close_by_window_manager, 0, CLOSING_PANE),
    # Dvorak: the key that types C lies at make code 17h (QWERTY's I), J at 2Eh (QWERTY's C)
    "dvorak_ctrl_c": (helper_keys("43", "17"), 255, BREAK_PANE),
    "dvorak_ctrl_j": (helper_keys("4A", "2E"), 0, CLOSING_PANE),
    # AltGr, which Windows reports as Ctrl+Alt: AltGr+C types a character (Polish ć), no break
    "altgr_c": (lambda args, display, pane, window: key(display, window, "ctrl+alt+c"), 0, CLOSING_PANE),
    "menu_typed": (typed_in_menu_loop, 0, CLOSING_PANE),
    # standard output to a file: the text on the console all the same, the file empty
    "redirected": (lambda args, display, pane, window: key(display, window, "space"), 0, CLOSING_PANE),
}


def pane_case(args, display):
    redirect = os.path.join(args.work, "stdout.txt") if args.case == "redirected" else None
    if redirect and os.path.exists(redirect):
        os.remove(redirect)
    end, expected_status, expected_pane = PANE_CASES[args.case]
    pane = Pane(args, display, redirect)
    try:
        window = find_window(display, pane.running, lambda: "\n".join(pane.lines()))
        end(args, display, pane, window)
        status = pane.finish()
        shown = pane.lines()
        with open(os.path.join(args.work, "pane.txt"), "w") as out:
            out.write("\n".join(shown) + "\n")
        check(status == expected_status, "status %d, expected %d; the pane shows:\n%s"
              % (status, expected_status, "\n".join(shown)))
        check(shown == expected_pane, "the pane shows:\n%s" % "\n".join(shown))
        before, after = (open(path).read() for path in pane.modes)
        check(before == after, "the terminal's mode was not given back: %s, was %s" % (after.strip(), before.strip()))
        print("status %d; the pane shows %s" % (status, "the closing text" if expected_status == 0 else "^C"))
        if redirect:
            size = os.path.getsize(redirect)
            check(size == 0, "standard output's file holds %d bytes" % size)
            print("standard output's file is empty")
    finally:
        pane.close()


def menu_loop(args, display):
    """The window's system menu open (Windows' own loop, which keeps the program's messages from
    it until the menu closes): the frames go on at the pace all the while."""
    log = FrameLog(args, display)
    try:
        window = log.window(display)
        system_command(args, display, "F100")
        opened = time.monotonic()
        time.sleep(4.0)
        screenshot(display, "root", os.path.join(args.work, "menu.png"))
        rate = log.rate(opened + 1.0, 2.0, "the system menu open")
        check(abs(rate - 70.086) <= 70.086 * 0.05, "%.2f frames a second with the menu open" % rate)
        # Escape closes the menu, and a second leaves the menu bar it leaves selected
        for _ in range(2):
            x(display, "xdotool", "key", "Escape")
            time.sleep(0.5)
        key(display, window, "Return")
        log.finish()
    finally:
        log.stop()


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def mintty(args, display):
    """As Git Bash's mintty starts it without ConPTY: standard input and output on pipes named as
    an MSYS pseudo-terminal's (input-helper makes them, in the pane), beside a console (there
    hidden, here the pane). The carriage return typed on the input pipe ends it; the seventeen
    lines come on the output pipe, in UTF-8, and the console shows none of them."""
    out = os.path.join(args.work, "pty-out.txt")
    if os.path.exists(out):
        os.remove(out)
    pane = Pane(args, display, program=[args.helper, "pty", windows_path(out), windows_path(args.exe)])
    try:
        find_window(display, pane.running, lambda: "\n".join(pane.lines()))
        status = pane.finish()
        shown = pane.lines()
    finally:
        pane.close()
    written = open(out, "rb").read() if os.path.exists(out) else b""
    check(status == 0, "status %d; the pipe holds %r; the pane shows:\n%s" % (status, written, "\n".join(shown)))
    expected = b"".join(line.encode() + b"\r\n" for line in CLOSING_LINES)
    check(written == expected, "the pty's pipe holds %r" % written)
    check(not any(line in shown for line in CLOSING_LINES if line.strip()), "the console shows:\n%s" % "\n".join(shown))
    print("a key typed on the pty's pipe ended it; its %d bytes: the closing text in UTF-8" % len(written))


class FrameLog:
    """The program without a terminal (Wine gives it no console: its closing text goes to standard
    output, in UTF-8), reporting every 35th frame on standard error with the time it came."""

    def __init__(self, args, display, extra_env=()):
        env = dict(wine_environment(args, display), INTRO_FRAME_LOG="1", **dict(extra_env))
        self.process = subprocess.Popen(["wine", args.exe], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=env)
        self.reports = []
        self.other = []
        self.output = []
        self.readers = [threading.Thread(target=self.read_stderr, daemon=True),
                        threading.Thread(target=lambda: self.output.append(self.process.stdout.read()), daemon=True)]
        for reader in self.readers:
            reader.start()

    def read_stderr(self):
        for line in self.process.stderr:
            text = line.decode(errors="replace")
            if text.startswith("frames "):
                self.reports.append((time.monotonic(), int(text.split()[1])))
            else:
                self.other.append(text)

    def window(self, display):
        return find_window(display, lambda: self.process.poll() is None, lambda: "".join(self.other))

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def finish(self):
        """Waits for the end; checks status 0 and the closing text."""
        try:
            status = self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within 30 s")
        for reader in self.readers:
            reader.join(timeout=5)
        check(status == 0, "status %d; stderr:\n%s" % (status, "".join(self.other)))
        expected = b"".join(line.encode() + b"\r\n" for line in CLOSING_LINES)
        written = self.output[0] if self.output else b""
        check(written == expected, "standard output: %r" % written)
        print("no console: the closing text on standard output")

    def rate(self, start_at, seconds, what):
        """Frames a second over seconds from the first report at or after start_at."""
        check(self.reports, "no frame reports on stderr")
        start = next((r for r in self.reports if r[0] >= start_at), None)
        end = next((r for r in self.reports if start and r[0] >= start[0] + seconds), None)
        check(end is not None, "%s, frame reports stop: %r" % (what, self.reports[-3:]))
        rate = (end[1] - start[1]) / (end[0] - start[0])
        print("%s, %.2f frames a second (%d frames in %.3f s)" % (what, rate, end[1] - start[1], end[0] - start[0]))
        return rate


def pace(args, display):
    """Frames over 3 s of the test's own clock, from the counts the program reports (every 35th
    frame) on standard error; pace_coarse: timed as without the high-resolution timer."""
    # INTRO_COARSE_TIMER: as on a Windows without the high-resolution timer
    log = FrameLog(args, display, [("INTRO_COARSE_TIMER", "1")] if args.case == "pace_coarse" else [])
    process = log.process
    try:
        window = log.window(display)
        time.sleep(4.5)
        # Stopped for a second (as a busy machine or a debugger may hold it), it goes on from the
        # frame it was at: no burst of frames to make up for the second lost.
        stopped = time.monotonic()
        process.send_signal(signal.SIGSTOP)
        time.sleep(1.0)
        process.send_signal(signal.SIGCONT)
        resumed = time.monotonic()
        time.sleep(2.0)
        key(display, window, "Return")
        log.finish()
    finally:
        log.stop()
    reports = log.reports
    rate = log.rate(reports[0][0] + 1.0, 3.0, "running")
    check(abs(rate - 70.086) <= 70.086 * 0.03, "pace of %.2f frames a second, expected 70.086 +-3%%" % rate)
    before = [r for r in reports if r[0] < stopped][-1]
    after = next(r for r in reports if r[0] >= resumed + 1.0)
    running = (after[0] - before[0]) - (resumed - stopped)
    made_up = (after[1] - before[1]) - running * 70.086
    print("stopped %.2f s: %d frames in the %.2f s it ran around it (%+.0f)"
          % (resumed - stopped, after[1] - before[1], running, made_up))
    check(abs(made_up) <= 25, "after a stop of %.2f s, %+.0f frames beyond the pace" % (resumed - stopped, made_up))


def own_console(args, display):
    """Started as a double-click starts it (start /unix, as the file manager does), it has a
    console window of its own: the closing text stays there under "Press any key to close this
    window." until a key is typed in it."""
    process = subprocess.Popen(["wine", "start", "/wait", "/unix", args.exe], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=wine_environment(args, display))
    try:
        window = find_window(display, lambda: process.poll() is None, lambda: "status %s" % process.poll())
        key(display, window, "Return")
        give_up = time.monotonic() + 20
        console = []
        while not console:
            check(time.monotonic() < give_up and process.poll() is None, "no console window of its own showed")
            console = x(display, "xdotool", "search", "--onlyvisible", "--name", r"zorvane-intro\.exe$",
                        check_status=False).split()
            time.sleep(0.1)
        time.sleep(2.0)
        check(process.poll() is None, "the program ended without waiting for a key (status %s)" % process.poll())
        screenshot(display, "root", os.path.join(args.work, "own-console.png"))
        key(display, console[0], "x")
        status = process.wait(timeout=20)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    check(status == 0, "status %d after the key in its console" % status)
    print("its own console waited for a key, then it ended with status 0")


def console_fails(args, display):
    """No console (no terminal: Wine makes none) and a standard output that takes nothing: the
    first closing line fails, and the program ends with the I/O code of a failed write, 101."""
    with open("/dev/full", "wb") as full:
        process = subprocess.Popen(["wine", args.exe], stdin=subprocess.DEVNULL, stdout=full,
                                   stderr=subprocess.PIPE, env=wine_environment(args, display))
    try:
        window = find_window(display, lambda: process.poll() is None, lambda: "status %s" % process.poll())
        key(display, window, "Return")
        status = process.wait(timeout=30)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    stderr = process.stderr.read().decode(errors="replace")
    check(status == 101, "status %d, expected 101; stderr: %s" % (status, stderr))
    check(stderr == "", "stderr: " + stderr)
    print("status 101: the closing text could not be written")


def imported(objdump, exe):
    """The DLLs and the functions of each that an .exe imports, from objdump's import tables."""
    dump = subprocess.run([objdump, "-p", exe], check=True, capture_output=True, text=True).stdout
    tables = {}
    dll = None
    for line in dump.split("\n"):
        named = re.match(r"\s*DLL Name: (\S+)", line)
        if named:
            dll = named.group(1).lower()
            tables[dll] = set()
            continue
        function = re.match(r"\s+[0-9a-f]+\s+\d+\s+(\w+)$", line)
        if dll is not None and function:
            tables[dll].add(function.group(1))
        elif not line.strip() and dll is not None and tables[dll]:
            dll = None  # the blank line after a DLL's functions
    return tables


def command_line(args, display):
    """--help, -h, /? and --version answer on standard output with no display (no window could
    open) and status 0; any other argument is one line on standard error naming it, status 2.
    Started in a console (a tmux pane), /? writes the help there."""
    def run(*arguments):
        result = subprocess.run(["wine", args.exe] + list(arguments), stdin=subprocess.DEVNULL,
                                capture_output=True, env=wine_environment(args), timeout=120)
        return (result.returncode, result.stdout.decode(errors="replace").replace("\r\n", "\n"),
                result.stderr.decode(errors="replace").replace("\r\n", "\n"))

    status, help_text, err = run("--help")
    check(status == 0 and err == "", "--help: status %d, standard error %r" % (status, err))
    for told in ("Usage: zorvane-intro [--help | /? | --version]\n", "Zorvane Net intro", "any key",
                 "Alt+Enter, F11", "Ctrl+C, Ctrl+Break", "a window of its own", "\nExit status:\n",
                 "\n  1    the window could not be opened\n", "\n  2    ", "\n  255  ", "README.txt"):
        check(told in help_text, "--help does not tell %r:\n%s" % (told, help_text))
    for same in ("-h", "/?"):
        check(run(same) == (0, help_text, ""), "%s: not --help's answer: %r" % (same, run(same)))
    answer = run("--version")
    check(answer == (0, "zorvane-intro %s\n" % args.version, ""), "--version: %r" % (answer,))
    for arguments, named in ((["--bogus"], "--bogus"), (["/x"], "/x"), (["--help", "extra"], "extra")):
        answer = run(*arguments)
        check(answer == (2, "", 'zorvane-intro: unknown argument "%s"; try zorvane-intro --help\n' % named),
              "%s: %r" % (" ".join(arguments), answer))
    print("--help, -h and /? the help (%d lines), --version its version, others status 2"
          % help_text.count("\n"))

    pane = Pane(args, display, arguments=["/?"])
    try:
        status = pane.finish()
        shown = pane.lines()
    finally:
        pane.close()
    last = [line for line in help_text.split("\n") if line][-15:]  # what a 25-row pane keeps of it
    check(status == 0 and all(line in shown for line in last),
          "status %d; the pane shows:\n%s" % (status, "\n".join(shown)))
    print("/? in a console: the help there, status 0")


def imports(args):
    """Only Windows' own DLLs, none of the suspect functions; at most 300 KB stripped, the large
    icon stored as PNG, and a manifest that asks for no elevation."""
    tables = imported(args.objdump, args.exe)
    check(tables, "objdump found no imported DLLs")
    foreign = sorted(set(tables) - WINDOWS_DLLS)
    check(not foreign, "the program imports DLLs beyond Windows' own: %s" % ", ".join(foreign))
    functions = set().union(*tables.values())
    check(len(functions) > 50, "objdump's import tables were not read: %d functions" % len(functions))
    suspect = sorted(functions & SUSPECT_IMPORTS)
    check(not suspect, "the program imports %s" % ", ".join(suspect))
    print("imports %d functions of %s, none of %s" % (len(functions), ", ".join(sorted(tables)),
                                                      ", ".join(sorted(SUSPECT_IMPORTS))))
    stripped = os.path.join(args.work, "stripped.exe")
    strip = os.path.join(os.path.dirname(args.objdump), os.path.basename(args.objdump).replace("objdump", "strip"))
    subprocess.run([strip, "-o", stripped, args.exe], check=True, timeout=60)
    size = os.path.getsize(stripped)
    check(size <= LARGEST_EXE, "the program is %d bytes stripped, over %d" % (size, LARGEST_EXE))
    with open(stripped, "rb") as f:
        image = f.read()
    check(b"\x89PNG\r\n\x1a\n" in image, "no PNG in the program: the large icon is a bitmap")
    check(re.search(rb'requestedExecutionLevel level="asInvoker"', image), "the manifest asks for no asInvoker level")
    print("%d bytes stripped (at most %d), the large icon a PNG, requestedExecutionLevel asInvoker"
          % (size, LARGEST_EXE))


def zip_contents(args):
    """The zip CPack makes: exactly the program, the README, the licence and the notice."""
    out = os.path.join(args.work, "package")
    shutil.rmtree(out, ignore_errors=True)
    subprocess.run(["cpack", "-G", "ZIP", "-B", out, "--config", os.path.join(args.build, "CPackConfig.cmake")],
                   check=True, capture_output=True, timeout=300)
    name = "zorvane-intro-%s-win64" % args.version
    path = os.path.join(out, name + ".zip")
    check(os.path.exists(path), "no %s.zip in %s: %s" % (name, out, os.listdir(out)))
    with zipfile.ZipFile(path) as z:
        names = sorted(i.filename for i in z.infolist() if not i.filename.endswith("/"))
        expected = sorted(name + "/" + f for f in ("zorvane-intro.exe", "README.txt", "COPYING.txt", "COPYRIGHT.txt"))
        check(names == expected, "the zip holds %s, expected %s" % (names, expected))
        exe = z.read(name + "/zorvane-intro.exe")
        check(exe[:2] == b"MZ", "the zip's zorvane-intro.exe is no Windows program")
        for text in ("README.txt", "COPYING.txt", "COPYRIGHT.txt"):
            body = z.read(name + "/" + text)
            check(body.count(b"\r\n") == body.count(b"\n") > 0, "%s has not Windows' line ends" % text)
        readme = z.read(name + "/README.txt").decode()
        check("Zorvane Net intro %s for Windows" % args.version in readme, "README.txt: " + readme[:80])
        notice = z.read(name + "/COPYRIGHT.txt").decode()
        check("default8x16" in notice and "H. Peter Anvin" in notice, "COPYRIGHT.txt lacks the font's notice")
        check("GNU GENERAL PUBLIC LICENSE" in z.read(name + "/COPYING.txt").decode(), "COPYING.txt is no GPL")
    print("%s.zip holds %s; the program %d bytes" % (name, ", ".join(n.split("/")[-1] for n in names), len(exe)))


def make_prefix(args):
    shutil.rmtree(args.prefix, ignore_errors=True)
    started = time.monotonic()
    result = subprocess.run(["wineboot", "-i"], env=wine_environment(args), capture_output=True, timeout=240)
    check(result.returncode == 0, "wineboot -i failed: %s" % result.stderr.decode(errors="replace"))
    end_wine(args)
    check(os.path.isdir(os.path.join(args.prefix, "drive_c")), "wineboot made no drive_c")
    print("Wine prefix made in %.1f s" % (time.monotonic() - started))


def run_case(args):
    if args.case == "prefix":
        make_prefix(args)
        return
    if args.case == "imports":
        imports(args)
        return
    if args.case == "zip":
        zip_contents(args)
        return
    check(os.path.isdir(os.path.join(args.prefix, "drive_c")), "no Wine prefix at %s" % args.prefix)
    try:
        with desktop_test.Xvfb() as server, WindowManager(server.display):
            if args.case in ("pace", "pace_coarse"):
                pace(args, server.display)
            elif args.case == "console_fails":
                console_fails(args, server.display)
            elif args.case == "menu_loop":
                menu_loop(args, display=server.display)
            elif args.case == "mintty":
                mintty(args, server.display)
            elif args.case == "command_line":
                command_line(args, server.display)
            elif args.case == "own_console":
                own_console(args, server.display)
            elif args.case in PANE_CASES:
                pane_case(args, server.display)
            else:
                raise Failure("unknown case " + args.case)
    finally:
        end_wine(args)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case")
    parser.add_argument("--exe", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--build")
    parser.add_argument("--version")
    parser.add_argument("--objdump")
    parser.add_argument("--helper")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    return run_checked(args.case, run_case, args)


if __name__ == "__main__":
    sys.exit(main())

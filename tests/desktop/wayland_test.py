#!/usr/bin/env python3
"""The desktop program's window under Wayland with no GPU: a headless sway (wlroots' headless
backend, its pixman renderer) run as a user other than root, as sway requires, with a private
runtime directory; DISPLAY unset. The window shows one of the golden frames at the centres of
its pixels, a key typed by wtype ends it, and the closing text goes to standard output (no
terminal) in LF lines, status 0.
Usage: wayland_test.py --intro ... --capture ... --work ... [--lsan-suppressions ...]"""

import argparse
import glob
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

from desktop_test import at_centres, capture_frames, picture_place
from intro_checks import CLOSING_LINES, check, run_checked

WIDTH, HEIGHT = 1280, 960  # the headless output: the tiled window fills it, the picture too


def compositor_user():
    """Who runs sway: this user, unless root, whom sway refuses; then nobody, or a system user
    made for it."""
    if os.getuid() != 0:
        return pwd.getpwuid(os.getuid())
    for name in ("nobody", "zorvane-sway"):
        try:
            return pwd.getpwnam(name)
        except KeyError:
            pass
    subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                    "zorvane-sway"], check=True, timeout=30)
    return pwd.getpwnam("zorvane-sway")


class Sway:
    def __init__(self, work):
        self.user = compositor_user()
        self.runtime = tempfile.mkdtemp(prefix="zorvane-wayland-")
        os.chown(self.runtime, self.user.pw_uid, self.user.pw_gid)
        os.chmod(self.runtime, 0o700)
        config = os.path.join(self.runtime, "config")
        with open(config, "w") as out:
            out.write("output HEADLESS-1 resolution %dx%d\ndefault_border none\n" % (WIDTH, HEIGHT))
        os.chown(config, self.user.pw_uid, self.user.pw_gid)
        env = {"PATH": "/usr/bin:/bin", "HOME": self.runtime, "XDG_RUNTIME_DIR": self.runtime,
               "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
               "WLR_RENDERER": "pixman", "WLR_HEADLESS_OUTPUTS": "1"}
        user = self.user

        def become():
            if os.getuid() != user.pw_uid:
                os.setgroups([])
                os.setgid(user.pw_gid)
                os.setuid(user.pw_uid)

        self.log = open(os.path.join(work, "sway.log"), "w")
        self.process = subprocess.Popen(["sway", "-c", config], env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT, preexec_fn=become,
                                        start_new_session=True)
        socket = os.path.join(self.runtime, "wayland-1")
        give_up = time.monotonic() + 20
        while not os.path.exists(socket):
            check(self.process.poll() is None and time.monotonic() < give_up,
                  "sway did not start: %s" % open(self.log.name).read()[-2000:])
            time.sleep(0.05)
        self.env = {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": "wayland-1"}

    def client_env(self):
        env = dict(os.environ, **self.env)
        env.pop("DISPLAY", None)
        return env

    def screenshot(self, path):
        result = subprocess.run(["grim", "-t", "png", path], env=self.client_env(),
                                capture_output=True, text=True, timeout=30)
        check(result.returncode == 0, "grim: " + result.stderr)
        rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                             check=True, timeout=30).stdout
        check(len(rgb) == WIDTH * HEIGHT * 3, "the screenshot is not %dx%d" % (WIDTH, HEIGHT))
        return rgb

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


def case(args):
    frames = capture_frames(args)
    sway = Sway(args.work)
    intro = None
    try:
        env = sway.client_env()
        env.update(LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("SDL_RENDER_DRIVER", None)
        if args.lsan_suppressions:
            # One file of suppressions: the program's usual ones, and SDL's Wayland driver's.
            supp = os.path.join(args.work, "lsan.supp")
            with open(supp, "w") as out:
                for name in (args.lsan_suppressions,
                             os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan-wayland.supp")):
                    out.write(open(name).read())
            env["LSAN_OPTIONS"] = "print_suppressions=0:suppressions=" + supp
            # The libraries SDL and EGL load for Wayland kept loaded (SDL unloads them at exit):
            # the memory they hold is not mistaken for a leak of unknown origin.
            kept = [found[0] for found in (glob.glob("/usr/lib/*/" + name) for name in (
                "dri/swrast_dri.so", "libEGL_mesa.so.0", "libdecor-0.so.0", "libwayland-client.so.0",
                "libwayland-egl.so.1", "libwayland-cursor.so.0", "libxkbcommon.so.0")) if found]
            env["LD_PRELOAD"] = ":".join(kept)
            env["ASAN_OPTIONS"] = "verify_asan_link_order=0"
        intro = subprocess.Popen([args.intro], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, env=env, start_new_session=True)
        place = picture_place(WIDTH, HEIGHT)
        shown = None
        give_up = time.monotonic() + 30
        attempt = 0
        path = None
        while shown is None:
            if intro.poll() is not None:
                check(False, "the intro ended (status %s): %s"
                      % (intro.returncode, intro.stderr.read().decode(errors="replace")))
            check(time.monotonic() < give_up, "no screenshot shows one of the frames at the "
                  "centres of its pixels; the last is %s" % path)
            path = os.path.join(args.work, "wayland-%d.png" % attempt)
            picture = at_centres(WIDTH, sway.screenshot(path), place)
            shown = frames.get(picture)
            attempt += 1
            time.sleep(0.2)
        print("the window under sway shows frame %d at the pixel centres: %s" % (shown, path))
        typed = subprocess.run(["wtype", "-s", "800", "x"], env=sway.client_env(),
                               capture_output=True, text=True, timeout=30)
        check(typed.returncode == 0, "wtype: " + typed.stderr)
        out, err = intro.communicate(timeout=30)
        check(intro.returncode == 0, "status %s after the key; stderr %r" % (intro.returncode, err))
        expected = "".join(line + "\n" for line in CLOSING_LINES).encode()
        check(out == expected, "standard output %r, expected the closing text in LF lines" % out[:200])
        check(err == b"", "standard error %r" % err)
        print("a key ended it: the closing text on standard output, status 0")
    finally:
        if intro is not None and intro.poll() is None:
            intro.kill()
            intro.wait()
        sway.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--intro", required=True)
    parser.add_argument("--capture", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--lsan-suppressions")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    return run_checked("wayland", case, args)


if __name__ == "__main__":
    sys.exit(main())

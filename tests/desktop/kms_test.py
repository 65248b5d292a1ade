"""The desktop program on a Linux virtual console with no X or Wayland, in a QEMU guest of the
tests' own: Debian's kernel (the running release's linux-image package, fetched once into the
build folder), an initramfs made here with busybox as init, the program with the libraries it
and SDL's kmsdrm driver load, and the bochs (QEMU's std VGA), virtio-gpu and evdev modules. QEMU's
monitor takes screendumps and types keys; the guest's init says on the serial line what the
program's status was and what the console holds (vt-state).

Cases, each on std VGA (std_*) and virtio-gpu (virtio_*):
  picture   started on tty1 by root with nothing set: a screendump shows one of the golden frames
            at the pixel centres of the centred 4:3 box at the monitor's own mode; Ctrl+Alt+F2
            shows the second console, Ctrl+Alt+F1 the moving picture again; a key ends it with
            status 0, the closing text on the console, its text and keyboard modes as they were.
  ctrl_c    the picture, then Ctrl+C: "^C" on the console and status 255 (ctrl_break, on std
            VGA only: the same with Ctrl+Break).
  sigterm   the picture, SIGTSTP and the picture again, then SIGTERM: the console's text and
            keyboard modes given back.
On std VGA only: ctrl_z, at an interactive shell on the console: Ctrl+Z stops it and shows the
shell, fg brings the picture back, a key ends it; user_picture, the picture case by a user who owns the DRM and input devices
(the device taken again after the switch by a process without the administrator's rights); and
the terminal picture in half blocks, the line that says why the screen could not be used, and a
key that ends it with status 0: no_drm, without the DRM module; no_access, the program run as a
user with no rights to the DRM and input devices; no_drm_ctrl_break, Ctrl+Break there instead of a
key: "^C" and status 255 (the console sends Pause's bytes for it; its shift state tells them apart).
"""

import argparse
import ctypes
import fcntl
import glob
import os
import re
import shutil
import signal
import socket
import stat
import subprocess
import sys
import time

from desktop_test import at_centres, capture_frames, picture_place
from intro_checks import CLOSING_LINES, Failure, check, run_checked

LIB_DIR = "/usr/lib/x86_64-linux-gnu"
# What SDL's kmsdrm driver and the EGL under it open by name at run time (none is in ldd's list).
LOADED_AT_RUN_TIME = ["libudev.so.1", "libdrm.so.2", "libgbm.so.1", "libEGL.so.1", "libEGL_mesa.so.0",
                      "libGLESv2.so.2", "libGL.so.1", "libOpenGL.so.0", "libGLdispatch.so.0"]
# Mesa's one DRI megadriver, under the names its loader looks for.
MESA_DRIVER = "dri/kms_swrast_dri.so"
DRM_MODULES = ["bochs", "virtio_pci", "virtio-gpu"]
INPUT_MODULES = ["evdev"]

INIT = r"""#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /tmp /root
mount -t tmpfs tmpfs /tmp
exec </dev/ttyS0 >/dev/ttyS0 2>&1
stty -echo
for m in $(cat /modules/input); do insmod /modules/$m; done
if [ "$zdrm" = 1 ]; then
    for m in $(cat /modules/drm); do insmod /modules/$m; done
    i=0
    while [ ! -e /dev/dri/card0 ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    for f in /sys/class/drm/card0-*/modes; do echo "zorvane: modes $f $(tr '\n' ' ' < $f)"; done
fi
printf '\033[2J\033[HThe second console.\n' > /dev/tty2
# Read once, the console keeps the characters written to it as they were from then on (its
# first reading is only translated back from the font's glyphs).
/vt-state 1 > /dev/null
printf '\033[2J\033[H' > /dev/tty1
export HOME=/root LANG=C.UTF-8 TERM=linux
. /environment
# Commands from the host, one a line: look (the console now), kill SIGNAL, cpu (the program's
# CPU ticks and the uptime).
(
    while read -r command argument; do
        case $command in
            look) echo "zorvane: look"; /vt-state 1; echo "zorvane: looked" ;;
            kill) kill -$argument $(cat /tmp/pid) ;;
            cpu) echo "zorvane: cpu $(cut -d' ' -f14,15 /proc/$(cat /tmp/pid)/stat) $(cut -d' ' -f1 /proc/uptime)" ;;
        esac
    done
) < /dev/ttyS0 &
echo "zorvane: start"
# Else the program on tty1 as its controlling terminal (zprogram=window-floor: the floor it is measured
# against); zuser=1: as a user with no rights to the devices (the console alone made theirs);
# zuser=2: as a user who owns the DRM and input devices too.
# zshell=1: an interactive shell on tty1 instead, where the host types the commands.
if [ "$zshell" = 1 ]; then
    setsid -c sh -i <>/dev/tty1 >&0 2>&0
    poweroff -f
fi
if [ "$zuser" = 2 ]; then
    chown 1000:1000 /dev/dri/card* /dev/input/event*
fi
if [ "$zuser" != 0 ]; then
    chown 1000:1000 /dev/tty1
    sh -c 'echo $$ > /tmp/pid; exec su -s /bin/sh user -c "exec setsid -c /zorvane-intro"' <>/dev/tty1 >&0 2>&0
else
    sh -c 'echo $$ > /tmp/pid; exec setsid -c /${zprogram:-zorvane-intro}' <>/dev/tty1 >&0 2>&0
fi
echo "zorvane: status $?"
sleep 0.5
echo "zorvane: look"
/vt-state 1
echo "zorvane: looked"
echo "zorvane: end"
sleep 2  # the serial line's last bytes on their way before the machine stops
poweroff -f
"""


class Lock:
    """An exclusive lock on a file, for what parallel cases share."""

    def __init__(self, path):
        self.path = path

    def __enter__(self):
        self.file = open(self.path, "w")
        fcntl.flock(self.file, fcntl.LOCK_EX)

    def __exit__(self, *unused):
        fcntl.flock(self.file, fcntl.LOCK_UN)
        self.file.close()


def kernel(cache):
    """Debian's kernel of the running release, and the modules the guest loads with what they
    depend on: (vmlinuz, the modules' folder, with the files "drm" and "input" listing its
    modules in loading order)."""
    os.makedirs(cache, exist_ok=True)
    with Lock(os.path.join(cache, ".lock")):
        depends = subprocess.run(["apt-cache", "depends", "linux-image-amd64"], capture_output=True,
                                 text=True, timeout=60).stdout
        found = re.search(r"Depends: (linux-image-[0-9][^\s]*-amd64)", depends)
        check(found is not None, "apt-cache names no kernel for linux-image-amd64: %r" % depends)
        package = found.group(1)
        here = os.path.join(cache, package)
        if not os.path.exists(os.path.join(here, "ready")):
            shutil.rmtree(here, ignore_errors=True)
            unpacked = os.path.join(cache, "unpacked")
            shutil.rmtree(unpacked, ignore_errors=True)
            for old in glob.glob(os.path.join(cache, "*.deb")):
                os.remove(old)
            got = subprocess.run(["apt-get", "download", package], cwd=cache, capture_output=True,
                                 text=True, timeout=600)
            debs = glob.glob(os.path.join(cache, package + "_*.deb"))
            check(got.returncode == 0 and debs, "apt-get download %s: %s" % (package, got.stderr))
            subprocess.run(["dpkg-deb", "-x", debs[0], unpacked], check=True, timeout=300)
            os.makedirs(os.path.join(here, "modules"))
            shutil.copy(glob.glob(os.path.join(unpacked, "boot", "vmlinuz-*"))[0], os.path.join(here, "vmlinuz"))
            tree = glob.glob(os.path.join(unpacked, "lib", "modules", "*", "kernel"))[0]
            for group, names in (("drm", DRM_MODULES), ("input", INPUT_MODULES)):
                order = module_order(tree, names)
                for path in order:
                    shutil.copy(path, os.path.join(here, "modules"))
                with open(os.path.join(here, "modules", group), "w") as out:
                    out.write("\n".join(os.path.basename(p) for p in order) + "\n")
            shutil.rmtree(unpacked)
            os.remove(debs[0])
            open(os.path.join(here, "ready"), "w").close()
        return os.path.join(here, "vmlinuz"), os.path.join(here, "modules")


def module_order(tree, names):
    """The module files of names and of everything they depend on, each after its dependencies."""
    files = {}
    for folder, _, entries in os.walk(tree):
        for entry in entries:
            if entry.endswith(".ko"):
                files[entry[:-3].replace("-", "_")] = os.path.join(folder, entry)
    order = []

    def visit(name):
        path = files[name.replace("-", "_")]
        if path in order:
            return
        with open(path, "rb") as module:
            info = re.search(rb"depends=([^\0]*)\0", module.read())
        for dependency in (info.group(1).decode().split(",") if info and info.group(1) else []):
            visit(dependency)
        order.append(path)

    for name in names:
        visit(name)
    return order


def shared_libraries(binary):
    """The libraries ldd says binary loads, by the paths ldd names."""
    listed = subprocess.run(["ldd", binary], capture_output=True, text=True, timeout=60).stdout
    return re.findall(r"(/\S+) \(0x", listed)


class Cpio:
    """An initramfs: a cpio archive in the "newc" format, as the kernel unpacks it."""

    def __init__(self, path):
        self.out = open(path, "wb")
        self.inode = 1
        self.names = set()

    def _entry(self, name, mode, data=b"", size=None):
        size = len(data) if size is None else size
        header = "070701" + "".join("%08X" % v for v in (
            self.inode, mode, 0, 0, 1, 0, size, 0, 0, 0, 0, len(name) + 1, 0))
        self.inode += 1
        self.out.write(header.encode() + name.encode() + b"\0")
        self.out.write(b"\0" * (-(110 + len(name) + 1) % 4))
        return size

    def _pad(self, size):
        self.out.write(b"\0" * (-size % 4))

    def folder(self, name):
        name = name.strip("/")
        if name in self.names or not name:
            return
        self.folder(os.path.dirname(name))
        self.names.add(name)
        self._entry(name, stat.S_IFDIR | 0o755)

    def link(self, name, target):
        name = name.strip("/")
        if name in self.names:
            return
        self.folder(os.path.dirname(name))
        self.names.add(name)
        self._entry(name, stat.S_IFLNK | 0o777, target.encode())
        self.out.write(target.encode())
        self._pad(len(target))

    def data(self, name, data, mode=0o755):
        name = name.strip("/")
        self.folder(os.path.dirname(name))
        self.names.add(name)
        self._entry(name, stat.S_IFREG | mode, data)
        self.out.write(data)
        self._pad(len(data))

    def file(self, name, source, mode=None):
        """The host's file source (symbolic links followed) as name."""
        name = name.strip("/")
        if name in self.names:
            return
        with open(source, "rb") as inp:
            content = inp.read()
        self.data(name, content, mode if mode is not None else os.stat(source).st_mode & 0o777)

    def close(self):
        self._entry("TRAILER!!!", 0)
        self.out.close()


def guest_path(path):
    """Where a host library lies in the guest: Debian's merged /usr, /lib a link to usr/lib."""
    for merged in ("/lib/", "/lib64/"):
        if path.startswith(merged):
            return "/usr" + path
    return path


def initramfs(args, modules):
    """The guest's initramfs for this build's program, made again when what goes into it (the
    program, the kernel's modules, this script) is newer."""
    path = os.path.join(args.guest, "initrd.cpio")
    floor = getattr(args, "floor", None)
    inputs = [args.intro, args.vt_state, __file__, os.path.join(modules, "drm")] + args.lsan_suppressions
    inputs += [floor] if floor is not None else []
    with Lock(os.path.join(args.guest, ".lock")):
        if os.path.exists(path) and os.path.getmtime(path) > max(os.path.getmtime(p) for p in inputs):
            return path
        archive = Cpio(path + ".part")
        for folder in ("dev", "proc", "sys", "tmp", "root", "usr/lib64"):
            archive.folder(folder)
        archive.link("lib", "usr/lib")
        archive.link("lib64", "usr/lib64")
        archive.file("bin/busybox", "/bin/busybox")
        archive.data("init", INIT.encode())
        archive.data("etc/passwd", b"root:x:0:0::/root:/bin/sh\nuser:x:1000:1000::/tmp:/bin/sh\n", 0o644)
        archive.data("etc/group", b"root:x:0:\nuser:x:1000:\n", 0o644)
        archive.file("zorvane-intro", args.intro)
        archive.file("vt-state", args.vt_state)
        if floor is not None:
            archive.file("window-floor", floor)
        environment = b""
        if args.lsan_suppressions:
            # A sanitized build: one file of suppressions, and the libraries that SDL loads for
            # kmsdrm kept loaded (SDL unloads them at exit), so that the memory they hold is not
            # taken for a leak of unknown origin.
            supp = b"".join(open(p, "rb").read() for p in args.lsan_suppressions)
            archive.data("lsan.supp", supp, 0o644)
            # No symbolizer in the guest (clang's runtime would say so on the console at exit):
            # the suppressions go by the libraries' names, which need none.
            environment = (b"export LSAN_OPTIONS=print_suppressions=0:suppressions=/lsan.supp\n"
                           b"export ASAN_OPTIONS=verify_asan_link_order=0:symbolize=0\n"
                           b"export LD_PRELOAD=" + ":".join(LOADED_AT_RUN_TIME[:4]).encode() + b"\n")
        archive.data("environment", environment, 0o644)
        libraries = set()
        wanted = [args.intro, args.vt_state, os.path.join(LIB_DIR, MESA_DRIVER)] + ([floor] if floor else [])
        wanted += [os.path.join(LIB_DIR, name) for name in LOADED_AT_RUN_TIME]
        for binary in wanted:
            libraries.add(binary)
            libraries.update(shared_libraries(binary))
        for library in sorted(libraries - {args.intro, args.vt_state, floor}):
            archive.file(guest_path(library), library)
        # The megadriver's other names, as Debian installs them.
        driver = os.path.join(LIB_DIR, MESA_DRIVER)
        for other in glob.glob(os.path.join(LIB_DIR, "dri", "*_dri.so")):
            if other != driver and os.path.samefile(other, driver):
                archive.link(guest_path(other), os.path.basename(driver))
        for vendor in glob.glob("/usr/share/glvnd/egl_vendor.d/*.json"):
            archive.file(vendor, vendor, 0o644)
        for locale_file in glob.glob("/usr/lib/locale/C.utf8/**", recursive=True):
            if os.path.isfile(locale_file):
                archive.file(locale_file, locale_file, 0o644)
        # The console's character set: glibc's iconv modules for code page 437.
        gconv = os.path.join(LIB_DIR, "gconv")
        for name in ["IBM437.so", "gconv-modules", "gconv-modules.cache"] + [
                os.path.join("gconv-modules.d", n) for n in os.listdir(os.path.join(gconv, "gconv-modules.d"))]:
            if os.path.exists(os.path.join(gconv, name)):
                archive.file(os.path.join(gconv, name), os.path.join(gconv, name), 0o644)
        archive.file("/usr/share/terminfo/l/linux", "/lib/terminfo/l/linux", 0o644)
        for module in os.listdir(modules):
            archive.file("modules/" + module, os.path.join(modules, module), 0o644)
        archive.close()
        os.replace(path + ".part", path)
        return path


def ends_with_parent():
    """In the child before exec: killed when the test ends, however it ends."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Guest:
    """A QEMU guest booted into the initramfs: its serial line and its monitor."""

    def __init__(self, args, adapter, drm=True, user=0, program=None, shell=False):
        self.work = args.work
        vmlinuz, modules = kernel(args.cache)
        initrd = initramfs(args, modules)
        serial = os.path.join(self.work, "serial.sock")
        monitor = os.path.join(self.work, "monitor.sock")
        for old in (serial, monitor):
            if os.path.exists(old):
                os.remove(old)
        video = ["-vga", "std"] if adapter == "std" else ["-vga", "none", "-device", "virtio-vga"]
        command = ["qemu-system-x86_64", "-accel", "tcg", "-smp", "4", "-m", "1024", "-nodefaults",
                   "-no-reboot", "-display", "none", *video,
                   "-chardev", "socket,id=serial,path=%s,server=on,wait=on,logfile=%s"
                   % (serial, os.path.join(self.work, "serial.log")),
                   "-serial", "chardev:serial",
                   "-monitor", "unix:%s,server=on,wait=off" % monitor,
                   "-kernel", vmlinuz, "-initrd", initrd,
                   "-append", " ".join(["console=ttyS0 panic=-1 zdrm=%d zuser=%d zshell=%d" % (drm, user, shell)]
                            + (["zprogram=" + program] if program else []) + args.guest_env)]
        self.started = time.monotonic()
        self.qemu = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(self.work, "qemu.err"), "w"),
                                     preexec_fn=ends_with_parent)
        self.serial = self._connect(serial)
        self.monitor = self._connect(monitor)
        self.lines = []
        self.pending = b""
        self._monitor_answer()

    def _connect(self, path):
        deadline = time.monotonic() + 30
        while True:
            check(self.qemu.poll() is None, "QEMU ended: %s" % open(os.path.join(self.work, "qemu.err")).read())
            try:
                connection = socket.socket(socket.AF_UNIX)
                connection.connect(path)
                return connection
            except OSError:
                check(time.monotonic() < deadline, "QEMU's socket %s did not open" % path)
                time.sleep(0.05)

    def _monitor_answer(self):
        answer = b""
        self.monitor.settimeout(60)
        while not answer.endswith(b"(qemu) "):
            got = self.monitor.recv(65536)
            check(got, "QEMU's monitor closed")
            answer += got
        return answer.decode(errors="replace")

    def command(self, text):
        try:
            self.monitor.sendall(text.encode() + b"\n")
        except OSError as error:
            raise Failure("QEMU's monitor: %s (QEMU %s)" % (error, "ended" if self.qemu.poll() is not None else "runs"))
        return self._monitor_answer()

    def key(self, name):
        self.command("sendkey " + name)

    def screendump(self, name):
        """The screen now: (width, height, RGB bytes); kept as work/name.ppm."""
        path = os.path.join(self.work, name + ".ppm")
        if os.path.exists(path):
            os.remove(path)
        self.command("screendump " + path)
        with open(path, "rb") as ppm:
            data = ppm.read()
        found = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        check(found is not None, "screendump %s is no PPM" % path)
        width, height = int(found.group(1)), int(found.group(2))
        return width, height, data[found.end():found.end() + width * height * 3]

    def line(self, prefix, timeout):
        """The next serial line starting with prefix (the lines before it kept in self.lines)."""
        deadline = time.monotonic() + timeout
        while True:
            while b"\n" in self.pending:
                raw, self.pending = self.pending.split(b"\n", 1)
                text = raw.decode(errors="replace").rstrip("\r")
                self.lines.append(text)
                if text.startswith(prefix):
                    return text
            left = deadline - time.monotonic()
            check(left > 0, "no %r on the serial line within %d s; the last lines: %s"
                  % (prefix, timeout, self.lines[-15:]))
            self.serial.settimeout(left)
            try:
                got = self.serial.recv(65536)
            except socket.timeout:
                continue
            check(got, "the serial line closed; the last lines: %s" % self.lines[-15:])
            self.pending += got

    def tell(self, text):
        try:
            self.serial.sendall(text.encode() + b"\n")
        except OSError as error:
            raise Failure("the serial line: %s" % error)

    def type(self, text):
        """Types text on the guest's keyboard, as a person would at the console's shell."""
        names = {" ": "spc", "/": "slash", "-": "minus", "$": "shift-4", "?": "shift-slash", "\n": "ret"}
        for c in text:
            self.key(names.get(c, c))

    def look(self, timeout=60):
        """What vt-state says of tty1: {"mode", "keyboard", "switching"} and "text", its lines."""
        self.line("zorvane: look", timeout)
        start = len(self.lines)
        self.line("zorvane: looked", timeout)
        state = {"text": []}
        for text in self.lines[start:-1]:
            if text.startswith("|"):
                state["text"].append(text[1:])
            elif " " in text:
                key, value = text.split(" ", 1)
                state[key] = value
        return state

    def close(self):
        if self.qemu.poll() is None:
            try:
                self.command("quit")
            except (Failure, OSError):
                pass
            try:
                self.qemu.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.qemu.kill()
                self.qemu.wait()
        self.serial.close()
        self.monitor.close()


def started_guest(args, adapter, **options):
    """A guest whose init has started the program; booted once more where the kernel stalls on
    its way there (seen once in many boots under TCG)."""
    for attempt in range(2):
        guest = Guest(args, adapter, **options)
        try:
            guest.line("zorvane: start", 45)
            return guest
        except Failure as failure:
            guest.close()
            if attempt == 1:
                raise
            print("the guest did not start its init (%s); booted again" % str(failure)[:200])
    raise AssertionError("unreachable")


def shown_frame(guest, frames, what, timeout=60, other_than=None):
    """Screendumps until one shows a golden frame (other than the frame other_than: the picture
    moves) at the pixel centres of the centred 4:3 box: (frame, width, height)."""
    deadline = time.monotonic() + timeout
    attempt = 0
    while True:
        width, height, rgb = guest.screendump("%s-%d" % (what, attempt))
        shown = frames.get(at_centres(width, rgb, picture_place(width, height)))
        if shown is not None and shown != other_than:
            return shown, width, height
        check(time.monotonic() < deadline, "%s: no screendump shows one of the golden frames at the "
              "pixel centres of the 4:3 box; the last is %s/%s-%d.ppm (%dx%d)"
              % (what, guest.work, what, attempt, width, height))
        attempt += 1
        time.sleep(0.5)


def check_given_back(state):
    check(state.get("mode") == "text", "the console is left in %s mode" % state.get("mode"))
    check(state.get("keyboard") == "unicode", "the keyboard is left in %s mode" % state.get("keyboard"))
    check(state.get("switching") == "auto", "console switching is left %s" % state.get("switching"))


def status(guest, timeout=60):
    return int(guest.line("zorvane: status ", timeout).split()[-1])


def picture_case(args, adapter, ending):
    frames = capture_frames(args)
    user = 0
    if ending == "user_picture":
        ending, user = "picture", 2
    guest = started_guest(args, adapter, user=user)
    try:
        modes = [text for text in guest.lines if text.startswith("zorvane: modes")]
        shown, width, height = shown_frame(guest, frames, "picture")
        print("%s: frame %d at %dx%d (%s); %.1f s after QEMU started"
              % (adapter, shown, width, height, "; ".join(modes), time.monotonic() - guest.started))
        if ending == "picture":
            guest.tell("cpu")
            first = guest.line("zorvane: cpu", 30).split()[2:]
            time.sleep(5)
            guest.tell("cpu")
            last = guest.line("zorvane: cpu", 30).split()[2:]
            ticks = sum(int(b) - int(a) for a, b in zip(first[:2], last[:2]))
            print("the program's CPU in the guest: %.0f%% of one CPU"
                  % (ticks / (float(last[2]) - float(first[2]))))
            guest.key("ctrl-alt-f2")
            time.sleep(1)
            guest.tell("look")
            away = guest.look()
            second = guest.screendump("second-console")
            check(away.get("active") == "2", "Ctrl+Alt+F2 left console %s shown" % away.get("active"))
            check(frames.get(at_centres(second[0], second[2], picture_place(second[0], second[1]))) is None
                  and any(second[2][i] for i in range(0, len(second[2]), 997)),
                  "Ctrl+Alt+F2 does not show the second console: %s/second-console.ppm" % guest.work)
            guest.key("ctrl-alt-f1")
            shown_frame(guest, frames, "back", 30, other_than=shown)
            print("Ctrl+Alt+F2 showed the second console, Ctrl+Alt+F1 the picture again")
            guest.key("x")
            expected_status, expected_text = 0, CLOSING_LINES
        elif ending in ("ctrl_c", "ctrl_break"):
            guest.key("ctrl-c" if ending == "ctrl_c" else "ctrl-pause")
            expected_status, expected_text = 255, ["^C"]
        else:
            # A stop gives the console back and a continue takes it again (the guest's program
            # leads a process group that nothing could continue, so the kernel does not stop it:
            # it is given back and taken again at once).
            guest.tell("kill TSTP")
            again, _, _ = shown_frame(guest, frames, "continued", 30, other_than=shown)
            print("after SIGTSTP the picture again, frame %d" % again)
            guest.tell("kill TERM")
            expected_status, expected_text = 128 + 15, None
        got = status(guest)
        state = guest.look()
        text = [line.rstrip() for line in state["text"]]
        check(got == expected_status, "status %d, expected %d; the console: %s" % (got, expected_status, text))
        if expected_text is not None:
            wanted = [line.rstrip() for line in expected_text]
            check(text == wanted, "the console holds %s, expected %s" % (text, wanted))
        check_given_back(state)
        guest.screendump("end")
        print("%s: status %d, the console %s, in text mode with its keyboard as it was"
              % (ending, got, "as expected" if expected_text is not None else "given back"))
        guest.line("zorvane: end", 30)
    finally:
        guest.close()
    print("the guest ran %.1f s" % (time.monotonic() - guest.started))


def stop_case(args):
    """At the console's shell: the picture; Ctrl+Z gives the console back to the shell (its text
    shown, "Stopped"); fg brings the moving picture back, not ended by the keys typed meanwhile;
    a key ends it with the closing text and status 0."""
    frames = capture_frames(args)
    guest = started_guest(args, "std", shell=True)
    try:
        time.sleep(1)
        guest.type("/zorvane-intro\n")
        shown, _, _ = shown_frame(guest, frames, "picture")
        guest.key("ctrl-z")
        time.sleep(2)
        guest.tell("look")
        stopped = guest.look()
        check_given_back(stopped)
        check(any("Stopped" in line for line in stopped["text"]), "no job stopped at the shell: %s" % stopped["text"])
        width, height, rgb = guest.screendump("stopped")
        check(frames.get(at_centres(width, rgb, picture_place(width, height))) is None,
              "the picture still shows after Ctrl+Z: %s/stopped.ppm" % guest.work)
        print("Ctrl+Z: the shell's console shown, \"Stopped\", the console's modes given back")
        guest.type("fg\n")
        again, _, _ = shown_frame(guest, frames, "continued", 30, other_than=shown)
        print("fg: the picture again, frame %d" % again)
        guest.key("x")
        time.sleep(2)
        guest.type("echo status $?\n")
        time.sleep(2)
        guest.tell("look")
        state = guest.look()
        text = [line.rstrip() for line in state["text"]]
        check("status 0" in text, "no status 0 at the shell: %s" % text[-5:])
        end = text.index("status 0")
        wanted = [line.rstrip() for line in CLOSING_LINES]
        check(text[end - 1 - len(wanted):end - 1] == wanted, "the closing text is not above the shell's "
              "prompt: %s" % text[max(end - 1 - len(wanted), 0):end])
        check_given_back(state)
        print("a key ended it: the closing text at the shell, status 0")
    finally:
        guest.close()
    print("the guest ran %.1f s" % (time.monotonic() - guest.started))


def terminal_case(args, drm, user, reason_says, ending="key"):
    """The terminal picture on the console, and after the closing text (or after "^C", where
    Ctrl+Break ended it) one line why the screen could not be used."""
    guest = started_guest(args, "std", drm=drm, user=1 if user else 0)
    try:
        deadline = time.monotonic() + 60
        while True:
            time.sleep(2)
            guest.tell("look")
            state = guest.look()
            blocks = sum(line.count("\u2580") + line.count("\u2584") for line in state["text"])
            if blocks > 200:
                break
            check(time.monotonic() < deadline, "no half blocks on the console: %s" % state["text"])
        guest.screendump("terminal-picture")
        print("the terminal picture: %d half blocks on the console" % blocks)
        if ending == "ctrl_break":
            # The console sends the same bytes for Pause and for Ctrl+Break; Ctrl held as a
            # person holds it, longer than the program takes to read them.
            guest.command("sendkey ctrl-pause 1000")
            expected_status, expected_text = 255, ["^C"]
        else:
            guest.key("x")
            expected_status, expected_text = 0, [line.rstrip() for line in CLOSING_LINES]
        got = status(guest)
        state = guest.look()
        text = [line.rstrip() for line in state["text"]]
        check(got == expected_status, "status %d after the %s, expected %d; the console: %s"
              % (got, ending, expected_status, text))
        check(text[:len(expected_text)] == expected_text, "the console holds %s" % text)
        reason = "".join(text[len(expected_text):])  # one line, wrapped at the console's width
        check(reason.startswith("zorvane-intro: ") and reason_says in reason and len(text) <= len(expected_text) + 2,
              "no line after %s says why the screen could not be used: %r" % (expected_text[0], reason))
        check_given_back(state)
        print("the %s ended it with status %d; then: %s" % (ending, got, reason))
        guest.line("zorvane: end", 30)
    finally:
        guest.close()
    print("the guest ran %.1f s" % (time.monotonic() - guest.started))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case")
    parser.add_argument("--intro", required=True)
    parser.add_argument("--capture", required=True)
    parser.add_argument("--vt-state", required=True)
    parser.add_argument("--cache", required=True, help="where Debian's kernel is kept between runs")
    parser.add_argument("--guest", required=True, help="where this build's initramfs is kept")
    parser.add_argument("--work", required=True)
    parser.add_argument("--lsan-suppressions", action="append", default=[])
    parser.add_argument("--guest-env", action="append", default=[],
                        help="NAME=VALUE for the program in the guest (by hand, to try things)")
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    os.makedirs(args.guest, exist_ok=True)
    if args.case == "std_ctrl_z":
        return run_checked(args.case, stop_case, args)
    if args.case in ("no_drm", "no_drm_ctrl_break"):
        return run_checked(args.case, terminal_case, args, False, False, "no DRM device",
                           "ctrl_break" if args.case.endswith("ctrl_break") else "key")
    if args.case == "no_access":
        return run_checked(args.case, terminal_case, args, True, True, "no access to /dev/dri/card0")
    adapter, ending = args.case.split("_", 1)
    return run_checked(args.case, picture_case, args, adapter, ending)


if __name__ == "__main__":
    sys.exit(main())

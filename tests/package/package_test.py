#!/usr/bin/env python3
"""The Debian package, as a distribution and a person meet it: built by CPack from the install
rules, checked by lintian, hardening-check and desktop-file-validate, its manual pages read by man,
installed into this machine with apt-get, run, and removed again with nothing left behind; and
the same on a fresh minimal Debian 12 that debootstrap makes (the case fresh).
One case a run: package_test.py CASE --build DIR --work DIR [...]. The cases install and remove
share the work folder (the file lists taken before the install); remove puts the machine back
as it was even after a failed run, and install first removes a package left by an earlier one."""

import argparse
import gzip
import io
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from intro_checks import CLOSING_LINES, Failure, check, run_checked  # noqa: E402

PACKAGE = "zorvane-intro"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# Every file the package holds; anything else (a test or benchmark program, say) is a fault.
FILES = sorted(
    ["usr/games/zorvane-intro", "usr/games/intro-capture", "usr/games/zorvane-intro-launcher",
     "usr/share/man/man6/zorvane-intro.6.gz", "usr/share/man/man6/intro-capture.6.gz",
     "usr/share/man/man6/zorvane-intro-launcher.6.gz",
     "usr/share/applications/zorvane-intro.desktop", "usr/share/lintian/overrides/zorvane-intro",
     "usr/share/zorvane-intro/web/index.html", "usr/share/zorvane-intro/web/intro.js",
     "usr/share/zorvane-intro/web/page.css", "usr/share/zorvane-intro/web/start.js",
     "usr/share/zorvane-intro/web/icon.svg",
     "usr/share/zorvane-intro/dos/ZORVANE.COM", "usr/share/zorvane-intro/dos/dosbox.conf",
     "usr/share/doc/zorvane-intro/README.md.gz", "usr/share/doc/zorvane-intro/copyright",
     "usr/share/doc/zorvane-intro/changelog.gz"]
    + ["usr/share/icons/hicolor/%dx%d/apps/zorvane-intro.png" % (s, s) for s in ICON_SIZES])
MANUALS = ("usr/share/man/man6/zorvane-intro.6.gz", "usr/share/man/man6/intro-capture.6.gz")
PROGRAMS = ("usr/games/zorvane-intro", "usr/games/intro-capture")
# Compressed as Debian wants them: no name or time stamp inside.
COMPRESSED = MANUALS + ("usr/share/doc/zorvane-intro/changelog.gz", "usr/share/doc/zorvane-intro/README.md.gz")
# Where an installation can leave files; the package manager's own records are looked at apart.
WATCHED = ("/usr", "/etc", "/opt", "/srv", "/var/games")
APT = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=300"]


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    check(result.returncode == 0, "%s: status %d\n%s%s" % (" ".join(command), result.returncode,
                                                          result.stdout, result.stderr))
    return result.stdout


def the_package(build):
    debs = [name for name in os.listdir(build) if name.startswith(PACKAGE + "_") and name.endswith(".deb")]
    check(len(debs) == 1, "%d packages in %s: %r (the build case makes one)" % (len(debs), build, debs))
    return os.path.join(build, debs[0])


def unpacked(args):
    """The package's files, unpacked once into the work folder. Cases that run side by side may
    both unpack: each into a folder of its own, renamed into place whole, so that none reads a
    folder still being filled."""
    root = os.path.join(args.work, "unpacked")
    if not os.path.isdir(root):
        os.makedirs(args.work, exist_ok=True)
        part = tempfile.mkdtemp(prefix="unpacking-", dir=args.work)
        run(["dpkg-deb", "-x", the_package(args.build), part])
        try:
            os.rename(part, root)
        except OSError:  # another case's is in place already
            shutil.rmtree(part, ignore_errors=True)
    return root


def control(deb):
    fields = {}
    for line in run(["dpkg-deb", "-f", deb]).splitlines():
        if line and not line.startswith(" "):
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


def build(args):
    """cpack makes exactly the files above, with the fields Debian wants: Installed-Size as
    dpkg-gencontrol counts it (a file's size rounded up to a KiB, a KiB for each folder or link)."""
    for name in os.listdir(args.build):
        if name.endswith(".deb"):
            os.remove(os.path.join(args.build, name))
    run(["cpack", "-G", "DEB"], cwd=args.build)
    deb = the_package(args.build)
    shutil.rmtree(os.path.join(args.work, "unpacked"), ignore_errors=True)
    archive = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(archive)) as tar:
        members = [m for m in tar.getmembers() if m.name not in (".", "./")]
    files = sorted(m.name[2:] for m in members if not m.isdir())
    check(files == FILES, "the package holds %r;\nexpected %r" % (files, FILES))
    kib = sum((m.size + 1023) // 1024 if m.isfile() else 1 for m in members)
    fields = control(deb)
    want = {"Package": PACKAGE, "Version": args.version, "Section": "games",
            "Priority": "optional", "Suggests": "dosbox", "Multi-Arch": "foreign",
            "Installed-Size": str(kib)}
    for name, value in want.items():
        check(fields.get(name) == value, "%s: %r, expected %r" % (name, fields.get(name), value))
    depends = [d.split()[0] for d in fields.get("Depends", "").split(", ")]
    for library in ("libc6", "libsdl2-2.0-0", "libpng16-16", "libwebpmux3"):
        check(library in depends, "Depends lacks %s: %r" % (library, fields.get("Depends")))
    print("%s: %d bytes, Installed-Size %s KiB\nDepends: %s"
          % (os.path.basename(deb), os.path.getsize(deb), fields.get("Installed-Size"), fields["Depends"]))


def stage(args):
    """cmake --install with a prefix and DESTDIR puts the same files under that folder alone."""
    stage_dir = os.path.join(args.work, "stage")
    shutil.rmtree(stage_dir, ignore_errors=True)
    run(["cmake", "--install", args.build, "--prefix", "/usr"], env=dict(os.environ, DESTDIR=stage_dir))
    files = sorted(os.path.relpath(os.path.join(folder, name), stage_dir)
                   for folder, _, names in os.walk(stage_dir) for name in names)
    check(files == FILES, "cmake --install put %r;\nexpected %r" % (files, FILES))
    print("DESTDIR=%s cmake --install --prefix /usr: the %d files of the package" % (stage_dir, len(files)))


def lintian(args):
    """lintian, pedantic tags included, finds nothing but what the package's overrides explain."""
    result = subprocess.run(["lintian", "--info", "--pedantic", "--fail-on", "error,warning,info,pedantic",
                             "--show-overrides", the_package(args.build)], capture_output=True, text=True)
    print(result.stdout, end="")
    tags = [line for line in result.stdout.splitlines() if re.match(r"[EWIPX]: ", line)]
    check(result.returncode == 0 and not tags, "lintian: status %d, %r\n%s"
          % (result.returncode, tags, result.stderr))


def hardening(args):
    """Both programs built with Debian's hardening, as hardening-check (devscripts) sees it. Its
    control-flow check looks for the ELF note that marks a whole program as built for it, which
    bookworm's C library cannot give (its start-up files carry no such mark: /usr/bin/ls fails it
    too); that the code is built for it shows in its ENDBR64 instructions."""
    root = unpacked(args)
    for program in PROGRAMS:
        path = os.path.join(root, program)
        result = subprocess.run(["hardening-check", "--nocfprotection", path], capture_output=True, text=True)
        print(result.stdout, end="")
        check(result.returncode == 0, "hardening-check %s: status %d\n%s" % (program, result.returncode, result.stderr))
        with open(path, "rb") as binary:
            branches = binary.read().count(b"\xf3\x0f\x1e\xfa")
        check(branches > 50, "%s holds %d ENDBR64 instructions: not built with -fcf-protection" % (program, branches))
        print(" ENDBR64 instructions: %d" % branches)


def png_size(path):
    with open(path, "rb") as png:
        head = png.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", "%s is no PNG" % path)
    return struct.unpack(">II", head[16:24])


def contents(args):
    """The desktop entry validates, each icon has its folder's size, and the manual pages are
    compressed as Debian wants them (no name or time inside) and read by man without a warning."""
    root = unpacked(args)
    entry = os.path.join(root, "usr/share/applications/zorvane-intro.desktop")
    result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
    check(result.returncode == 0 and not result.stdout + result.stderr,
          "desktop-file-validate: %s%s" % (result.stdout, result.stderr))
    with open(entry) as text:
        keys = dict(line.rstrip("\n").split("=", 1) for line in text if "=" in line)
    check(keys.get("Terminal") == "true" and keys.get("Exec") == PACKAGE + "-launcher" and keys.get("Icon") == PACKAGE,
          "desktop entry: Terminal=%s Exec=%s Icon=%s" % (keys.get("Terminal"), keys.get("Exec"), keys.get("Icon")))
    for size in ICON_SIZES:
        shown = png_size(os.path.join(root, "usr/share/icons/hicolor/%dx%d/apps/zorvane-intro.png" % (size, size)))
        check(shown == (size, size), "the %d-pixel icon is %dx%d" % ((size,) + shown))
    for page in COMPRESSED:
        with open(os.path.join(root, page), "rb") as packed:
            head = packed.read(10)
        check(head[3] & 0x08 == 0 and head[4:8] == b"\0\0\0\0", "%s holds a name or time stamp" % page)
    for page in MANUALS:
        result = subprocess.run(["man", "--warnings", "-l", os.path.join(root, page)], capture_output=True,
                                text=True, env=dict(os.environ, MANWIDTH="80", LANG="C.UTF-8", LC_ALL="C.UTF-8"))
        check(result.returncode == 0 and result.stderr == "", "man %s: %s" % (page, result.stderr))
        check(len(result.stdout.splitlines()) > 20, "man %s shows %r" % (page, result.stdout))
        print("man %s: %d lines, no warnings" % (os.path.basename(page), len(result.stdout.splitlines())))
    with gzip.open(os.path.join(root, MANUALS[0]), "rt") as page:
        text = page.read()
    for word in ("DISPLAY", "WAYLAND_DISPLAY", "TERM", "COLORTERM", "LANG", "SDL_VIDEODRIVER",
                 "SDL_RENDER_DRIVER", "ZORVANE_PICTURE", "F11", "101", "203", "255"):
        check(re.search(r"\b%s\b" % word, text) is not None, "the manual page does not name %s" % word)
    check(os.readlink(os.path.join(root, "usr/share/man/man6/zorvane-intro-launcher.6.gz")) == "zorvane-intro.6.gz",
          "the launcher's manual page is not the program's")
    # The user's documentation and the DOSBox settings speak of the installed files, not of the
    # source tree's build.
    with gzip.open(os.path.join(root, "usr/share/doc/zorvane-intro/README.md.gz"), "rt") as readme:
        readme = readme.read()
    with open(os.path.join(root, "usr/share/zorvane-intro/dos/dosbox.conf")) as conf:
        conf_head = conf.read().split("[render]")[0]
    dosbox = "cd /usr/share/zorvane-intro/dos && dosbox -conf dosbox.conf"
    for said in ("man zorvane-intro", "man intro-capture", "/usr/share/zorvane-intro/web/index.html", dosbox):
        check(said in readme, "the README does not say %r" % said)
    check(dosbox in conf_head, "the installed dosbox.conf does not say how it is used where it lies")
    for name, text in (("README.md.gz", readme), ("dosbox.conf", conf_head)):
        check(not re.search(r"build/|scripts/test|\.\./", text), "%s speaks of the source tree's build" % name)


def file_list():
    found = set()
    for top in WATCHED:
        for folder, subfolders, files in os.walk(top):
            subfolders[:] = [d for d in subfolders if not os.path.ismount(os.path.join(folder, d))]
            found.update(os.path.join(folder, name) for name in files + subfolders)
    return found


def installed_packages():
    shown = run(["dpkg-query", "-W", "-f", "${Package}:${Architecture} ${db:Status-Abbrev}\n"])
    return {line.split()[0] for line in shown.splitlines() if line.split()[1:2] == ["ii"]}


def is_installed():
    result = subprocess.run(["dpkg-query", "-W", "-f", "${db:Status-Abbrev}", PACKAGE],
                            capture_output=True, text=True)
    return result.returncode == 0 and result.stdout.startswith("ii")


def write_list(path, lines):
    with open(path, "w") as out:
        out.write("".join(line + "\n" for line in sorted(lines)))


def read_list(path):
    check(os.path.exists(path), "no %s: the install case did not run" % path)
    with open(path) as text:
        return set(text.read().splitlines())


def install(args):
    """apt-get installs the package file, with the libraries it depends on; dpkg then knows
    every file of it, and each is in place."""
    if is_installed():
        print("removing the %s an earlier run left installed" % PACKAGE)
        run(APT + ["remove", PACKAGE], env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    write_list(os.path.join(args.work, "files-before"), file_list())
    write_list(os.path.join(args.work, "packages-before"), installed_packages())
    run(APT + ["install", "--no-install-recommends", os.path.abspath(the_package(args.build))],
        env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    check(is_installed(), "%s is not installed after apt-get install" % PACKAGE)
    owned = set(run(["dpkg", "-L", PACKAGE]).splitlines())
    for name in FILES:
        check("/" + name in owned, "dpkg -L does not list /%s" % name)
        check(os.path.isfile("/" + name), "/%s is not there" % name)
    pulled = installed_packages() - read_list(os.path.join(args.work, "packages-before")) - {
        p for p in installed_packages() if p.startswith(PACKAGE + ":")}
    print("installed; dpkg -L lists %d paths; libraries pulled in: %s"
          % (len(owned), " ".join(sorted(pulled)) or "none (all there already)"))


def remove(args):
    """apt-get removes it; every file the install added is gone again, and the package manager
    keeps no record of it. What the libraries it pulled in brought stays, with them."""
    if is_installed():
        run(APT + ["remove", PACKAGE], env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    check(not is_installed(), "%s is still installed" % PACKAGE)
    before = read_list(os.path.join(args.work, "files-before"))
    others = installed_packages() - read_list(os.path.join(args.work, "packages-before"))
    theirs = set()
    for package in others:
        theirs.update(run(["dpkg", "-L", package]).splitlines())
    left = sorted(file_list() - before - theirs)
    check(not left, "left behind: %r" % left)
    records = [name for name in os.listdir("/var/lib/dpkg/info") if name.startswith(PACKAGE + ".")]
    check(not records, "dpkg still keeps %r" % records)
    status = subprocess.run(["dpkg-query", "-W", "-f", "${db:Status-Abbrev}", PACKAGE],
                            capture_output=True, text=True).stdout.strip()
    check(status in ("", "un"), "dpkg's status for %s: %r" % (PACKAGE, status))
    print("removed; no file left behind (%d files and folders watched)" % len(before))


def terminal(args):
    """The installed program in a tmux pane with no display: the picture, then after a key the
    closing text and status 0."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop", "terminal_test.py")
    result = subprocess.run([sys.executable, script, "key", "--intro", "/usr/games/zorvane-intro",
                             "--pane-check", args.pane_check, "--work", os.path.join(args.work, "terminal")])
    check(result.returncode == 0, "the installed program in a terminal: status %d" % result.returncode)


def launcher(args):
    """The installed desktop entry's command in a terminal, as a launcher runs it: the picture,
    and after a key the closing text, which stays until Enter closes the terminal."""
    with open("/usr/share/applications/zorvane-intro.desktop") as text:
        command = next(line.split("=", 1)[1].strip() for line in text if line.startswith("Exec="))
    server = "zorvane-launcher-%d" % os.getpid()
    tmux = ["tmux", "-L", server]
    environment = dict(os.environ, PATH="/usr/local/bin:/usr/bin:/bin:/usr/games", TERM="tmux-256color",
                       LANG="C.UTF-8", LC_ALL="C.UTF-8")
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "TMUX"):
        environment.pop(name, None)

    def screen():
        return subprocess.run(tmux + ["capture-pane", "-p"], capture_output=True, text=True).stdout

    def wait_for(what, seconds):
        give_up = time.monotonic() + seconds
        while time.monotonic() < give_up:
            shown = screen()
            if what(shown):
                return shown
            time.sleep(0.1)
        raise Failure("waited %d s; the terminal shows:\n%s" % (seconds, screen()))

    # The terminal of a launcher runs the command line through no shell of its own.
    run(tmux + ["-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25"] + shlex.split(command),
        env=environment)
    try:
        wait_for(lambda shown: "\u2580" in shown or "\u2584" in shown, 20)
        run(tmux + ["send-keys", "Enter"])
        shown = wait_for(lambda shown: "Press Enter to close this window." in shown, 20)
        lines = [line.rstrip() for line in shown.splitlines()]
        check(lines[:len(CLOSING_LINES)] == CLOSING_LINES, "the terminal shows:\n%s" % shown)
        time.sleep(1)
        check("Press Enter" in screen(), "the terminal closed before Enter")
        run(tmux + ["send-keys", "Enter"])
        give_up = time.monotonic() + 10
        while subprocess.run(tmux + ["has-session"], capture_output=True).returncode == 0:
            check(time.monotonic() < give_up, "Enter did not close the terminal")
            time.sleep(0.1)
    finally:
        subprocess.run(tmux + ["kill-server"], capture_output=True)


# A fresh Debian 12 for the package: its minimal base as debootstrap makes it, kept in the build
# folder between runs (made again once it is a week old), unpacked anew for each run.
BASE_DAYS = 7
MIRROR = os.environ.get("INTRO_DEBIAN_MIRROR", "http://deb.debian.org/debian")
# What the package manager and the system's own bookkeeping change in the fresh system: not
# looked at for what is left behind.
FRESH_IGNORED = ("proc", "dev", "sys", "tmp", "run", "var/cache", "var/log", "var/lib/apt", "var/lib/dpkg")


def mounts_under(folder):
    folder = os.path.realpath(folder)
    with open("/proc/self/mounts") as table:
        points = [line.split()[1].replace("\\040", " ") for line in table]
    return [point for point in points if point == folder or point.startswith(folder + "/")]


def remove_tree(folder):
    """Removes a fresh system's folder, never while anything is mounted in it."""
    check(not mounts_under(folder), "still mounted under %s: %r" % (folder, mounts_under(folder)))
    shutil.rmtree(folder, ignore_errors=True)


def fresh_base(cache):
    """The minimal bookworm as a tar file, debootstrap's output made once in the cache."""
    base = os.path.join(cache, "bookworm-minbase.tar")
    if os.path.exists(base) and time.time() - os.path.getmtime(base) < BASE_DAYS * 86400:
        print("the base system from %s" % base)
        return base
    os.makedirs(cache, exist_ok=True)
    made = os.path.join(cache, "debootstrap")
    remove_tree(made)
    started = time.monotonic()
    run(["debootstrap", "--variant=minbase", "bookworm", made, MIRROR])
    run(["tar", "--numeric-owner", "-C", made, "-cf", base + ".part", "."])
    os.replace(base + ".part", base)
    remove_tree(made)
    print("debootstrap --variant=minbase bookworm: %.0f s, kept in %s" % (time.monotonic() - started, base))
    return base


def fresh_files(root):
    """The files and folders of the fresh system but for the package manager's own."""
    found = set()
    for folder, subfolders, files in os.walk(root):
        here = os.path.relpath(folder, root)
        subfolders[:] = [d for d in subfolders if os.path.normpath(os.path.join(here, d)) not in FRESH_IGNORED]
        found.update(os.path.normpath(os.path.join(here, name)) for name in files + subfolders)
    return found


def fresh(args):
    """The package on a Debian 12 that has nothing but its minimal base: apt-get finds every
    library it depends on (recommended packages left out), the intro runs in a terminal with no
    display (the picture, then after a key the closing text and status 0), intro-capture gives
    the golden frames' CRCs, and the purge, with what it pulled in, leaves nothing behind."""
    started = time.monotonic()
    base = fresh_base(args.cache)
    root = os.path.join(args.work, "fresh")
    for point in sorted(mounts_under(root), reverse=True):  # left by a run that was killed
        subprocess.run(["umount", "--lazy", point])
    remove_tree(root)
    os.makedirs(root)
    run(["tar", "--numeric-owner", "-C", root, "-xf", base])
    shutil.copy("/etc/resolv.conf", os.path.join(root, "etc/resolv.conf"))
    mounted = []
    try:
        # Its own /proc for the package manager, and this machine's terminals for the intro's.
        for mount, point in ((["mount", "-t", "proc", "proc"], "proc"), (["mount", "--bind", "/dev/pts"], "dev/pts")):
            run(mount + [os.path.join(root, point)])
            mounted.append(os.path.join(root, point))
        environment = dict(os.environ, DEBIAN_FRONTEND="noninteractive", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                           PATH="/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games")

        def inside(*command):
            return run(["chroot", root] + list(command), env=environment)

        def packages():
            shown = inside("dpkg-query", "-W", "-f", "${db:Status-Abbrev}|${Package}\n")
            return {name for status, name in (line.split("|") for line in shown.splitlines()) if status.startswith("ii")}

        inside("apt-get", "-q", "update")
        packages_before = packages()
        files_before = fresh_files(root)
        deb = os.path.basename(the_package(args.build))
        shutil.copy(the_package(args.build), os.path.join(root, "tmp", deb))
        inside(*APT, "install", "--no-install-recommends", "/tmp/" + deb)
        pulled = packages() - packages_before - {PACKAGE}
        print("installed with apt-get into a fresh bookworm, with %d packages it needs: %s"
              % (len(pulled), " ".join(sorted(pulled))))

        with open(os.path.join(args.source, "tests", "golden", "frames.crc32")) as golden:
            want = golden.read().splitlines()[:3]
        crcs = inside("/usr/games/intro-capture", "--crc", "--frames", "3").splitlines()
        check(crcs == want, "intro-capture --crc --frames 3 gives %r, the golden frames %r" % (crcs, want))
        print("intro-capture --crc --frames 3: %s, as the golden frames" % " ".join(c.split()[1] for c in crcs))

        # The installed program in a tmux pane of this machine, run inside the fresh system.
        intro = os.path.join(args.work, "fresh-intro")
        with open(intro, "w") as script:
            script.write("#!/bin/sh\nexec chroot %s /usr/games/zorvane-intro \"$@\"\n" % shlex.quote(root))
        os.chmod(intro, 0o755)
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop", "terminal_test.py")
        result = subprocess.run([sys.executable, script, "key", "--intro", intro, "--pane-check", args.pane_check,
                                 "--work", os.path.join(args.work, "fresh-terminal")], capture_output=True, text=True)
        print(result.stdout, end="")
        check(result.returncode == 0, "the intro in the fresh system's terminal: status %d\n%s"
              % (result.returncode, result.stderr))

        os.remove(os.path.join(root, "tmp", deb))
        inside(*APT, "purge", "--autoremove", PACKAGE)
        packages_after = packages()
        check(packages_after == packages_before, "after the purge: %r more, %r fewer packages"
              % (sorted(packages_after - packages_before), sorted(packages_before - packages_after)))
        left = sorted(fresh_files(root) - files_before)
        check(not left, "the purge left behind: %r" % left)
        print("purged with the %d packages it pulled in; nothing left behind (%d files and folders watched)"
              % (len(pulled), len(files_before)))
    finally:
        for target in reversed(mounted):
            subprocess.run(["umount", "--lazy", target])
    remove_tree(root)
    print("the fresh system's test: %.0f s" % (time.monotonic() - started))


def web(args):
    """The installed page opened from file:// in Chromium: golden frames that move, and a key
    ends it with status 0."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web", "page_test.js")
    result = subprocess.run([args.node, "--test-name-pattern=plain file", script, "/usr/share/zorvane-intro/web",
                             os.path.join(args.source, "tests", "golden", "frames.gif"), args.font],
                            capture_output=True, text=True)
    print("".join(line + "\n" for line in result.stdout.splitlines() if "# SKIP" not in line), end="")
    passed = re.search(r"^# pass (\d+)$", result.stdout, re.M)
    check(result.returncode == 0 and passed is not None and int(passed.group(1)) >= 1,
          "the installed page: status %d\n%s" % (result.returncode, result.stderr))


CASES = {"build": build, "stage": stage, "lintian": lintian, "hardening": hardening, "contents": contents, "install": install,
         "remove": remove, "terminal": terminal, "launcher": launcher, "web": web, "fresh": fresh}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--build", required=True, help="the build folder cpack runs in")
    parser.add_argument("--source", required=True)
    parser.add_argument("--version", required=True, help="the version the package must have")
    parser.add_argument("--work", required=True)
    parser.add_argument("--pane-check")
    parser.add_argument("--node", default="node")
    parser.add_argument("--font", help="the console font the build embedded (PSF)")
    parser.add_argument("--cache", help="where the fresh system's base is kept between runs")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    return run_checked(args.case, CASES[args.case], args)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The desktop program drawing in a terminal at the far end of a slow ssh link: a private sshd on
127.0.0.1 with keys of its own, and a relay between ssh and sshd that passes the server's bytes at
a set rate (20,000 a second). The test is the terminal: it reads what ssh prints in a
pseudo-terminal and answers the terminal's questions as a VT340 with 8x16 cells would.
One way a run: slow_link_test.py WAY --intro ... --work ...   (WAY: kitty, sixel or blocks)

For a key and for Ctrl+C in turn, after the picture has run a few seconds: the closing text (or
"^C") comes within LIMIT seconds of the key, and the intro's status is 0 (or 255). With kitty,
also Ctrl+Z in an interactive shell: the shell reads nothing of the terminal's answers.
--case rate, delay, slow, far, asked: the relay at other rates, each way delay seconds late (see
each case); asked: nothing forced, the way the answers name."""

import argparse
import collections
import fcntl
import os
import pwd
import re
import select
import shlex
import socket
import struct
import subprocess
import sys
import termios
import threading
import time

from intro_checks import Failure, check, run_checked

RATE = 20000  # bytes a second from the server to the client
COLS, ROWS, CELL_W, CELL_H = 80, 25, 8, 16

# What a terminal answers to each question the intro may ask.
ANSWERS = [
    (re.compile(rb"\x1b\[c"), b"\x1b[?63;1;2;4;6c"),
    (re.compile(rb"\x1b\[5n"), b"\x1b[0n"),
    (re.compile(rb"\x1b\[6n"), b"\x1b[1;1R"),
    (re.compile(rb"\x1b\[16t"), b"\x1b[6;%d;%dt" % (CELL_H, CELL_W)),
    (re.compile(rb"\x1b\[14t"), b"\x1b[4;%d;%dt" % (ROWS * CELL_H, COLS * CELL_W)),
    (re.compile(rb"\x1b\[\?2;1;0S"), b"\x1b[?2;0;%d;%dS" % (COLS * CELL_W, ROWS * CELL_H)),
    (re.compile(rb"\x1b_Gi=31,a=q[^\x1b]*\x1b\\"), b"\x1b_Gi=31;OK\x1b\\"),
]
QUESTIONS = re.compile(b"|".join(pattern.pattern for pattern, _ in ANSWERS))


class Relay(threading.Thread):
    """Listens on 127.0.0.1 and joins the one connection it takes to target, passing what the
    target sends at rate bytes a second and the other way at once; each way delay seconds late,
    as a long link is."""

    def __init__(self, target, rate, delay=0.0):
        super().__init__(daemon=True)
        self.target = target
        self.rate = rate
        self.delay = delay
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.done = False

    def run(self):
        client, _ = self.listener.accept()
        server = socket.create_connection(self.target)
        budget = 0.0
        last = time.monotonic()
        # What is on its way, each way: (when it arrives, bytes).
        to_client = collections.deque()
        to_server = collections.deque()
        while not self.done:
            wanted = [client] + ([server] if budget >= 1 else [])
            due = [q[0][0] for q in (to_client, to_server) if q]
            wait = max(0.0, min([0.005] + [d - time.monotonic() for d in due]))
            ready = select.select(wanted, [], [], wait)[0]
            now = time.monotonic()
            budget = min(budget + (now - last) * self.rate, self.rate * 0.01)
            last = now
            try:
                if client in ready:
                    data = client.recv(65536)
                    if not data:
                        break
                    to_server.append((now + self.delay, data))
                if server in ready and budget >= 1:
                    data = server.recv(int(budget))
                    if not data:
                        break
                    budget -= len(data)
                    to_client.append((now + self.delay, data))
                for queue, peer in ((to_client, client), (to_server, server)):
                    while queue and queue[0][0] <= now:
                        peer.sendall(queue.popleft()[1])
            except OSError:
                break
        client.close()
        server.close()


class Sshd:
    """sshd on 127.0.0.1 with its own host key, taking the test's own key for the current user."""

    def __init__(self, work):
        self.work = work
        self.key = os.path.join(work, "client_key")
        host_key = os.path.join(work, "host_key")
        for key in (self.key, host_key):
            if not os.path.exists(key):
                subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key],
                               check=True, timeout=30)
        authorized = os.path.join(work, "authorized_keys")
        with open(authorized, "w") as out:
            out.write(open(self.key + ".pub").read())
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        self.port = probe.getsockname()[1]
        probe.close()
        config = os.path.join(work, "sshd_config")
        with open(config, "w") as out:
            out.write("Port %d\nListenAddress 127.0.0.1\nHostKey %s\nAuthorizedKeysFile %s\n"
                      "UsePAM no\nStrictModes no\nPasswordAuthentication no\n"
                      "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
                      "PidFile %s\nPrintMotd no\nPrintLastLog no\nSubsystem sftp internal-sftp\n"
                      % (self.port, host_key, authorized, os.path.join(work, "sshd.pid")))
        if os.getuid() == 0:
            os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
        self.process = subprocess.Popen(["/usr/sbin/sshd", "-D", "-e", "-f", config],
                                        stderr=open(os.path.join(work, "sshd.log"), "w"))
        give_up = time.monotonic() + 10
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port)).close()
                break
            except OSError:
                check(self.process.poll() is None and time.monotonic() < give_up,
                      "sshd did not start: %s" % open(os.path.join(work, "sshd.log")).read())
                time.sleep(0.05)

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class Far:
    """ssh through the relay in a pseudo-terminal that the test reads as the terminal would,
    answering the questions it finds in the stream; the far side runs the intro."""

    def __init__(self, args, sshd, way, shell=False, rate=RATE, delay=0.0):
        """way: the way forced, or None for the one the intro chooses from the answers."""
        self.relay = Relay(("127.0.0.1", sshd.port), rate, delay)
        self.relay.start()
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ,
                    struct.pack("HHHH", ROWS, COLS, COLS * CELL_W, ROWS * CELL_H))
        self.log = os.path.join(args.work, "intro-%s.log" % (way or "asked"))
        env = ["INTRO_FRAME_LOG=1", "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "COLORTERM=truecolor"]
        if way is not None:
            env.insert(0, "ZORVANE_PICTURE=" + way)
        if args.lsan_suppressions:
            env.append("LSAN_OPTIONS=print_suppressions=0:suppressions=" + args.lsan_suppressions)
        self.command = ("env -u DISPLAY -u WAYLAND_DISPLAY %s %s 2>%s"
                        % (" ".join(env), shlex.quote(args.intro), shlex.quote(self.log)))
        remote = ("env PS1='$ ' bash --norc --noprofile -i" if shell
                  else self.command + "; s=$?; echo; echo status=$s")
        user = pwd.getpwuid(os.getuid()).pw_name
        self.ssh = subprocess.Popen(
            ["ssh", "-tt", "-p", str(self.relay.port), "-i", sshd.key, "-o", "BatchMode=yes",
             "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
             "-o", "LogLevel=ERROR", user + "@127.0.0.1", remote],
            stdin=slave, stdout=slave, stderr=slave, start_new_session=True,
            env=dict(os.environ, TERM="xterm-256color"),
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        self.seen = b""
        self.tail = b""

    def read(self, seconds):
        """Reads what comes for seconds, answering the questions in it; returns what came."""
        got = b""
        give_up = time.monotonic() + seconds
        while True:
            left = give_up - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], min(left, 0.02))[0]:
                if left <= 0:
                    return got
                continue
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return got
            got += data
            self.seen += data
            text = self.tail + data
            for question in QUESTIONS.finditer(text):
                if question.end() <= len(self.tail):
                    continue  # answered with the read before
                for pattern, answer in ANSWERS:
                    if pattern.fullmatch(question.group(0)):
                        os.write(self.master, answer)
                        break
            self.tail = text[-300:]

    def wait_for(self, needle, seconds, since=None):
        """Seconds until needle has come after the offset since in what was seen (by default
        what comes from now on), reading and answering meanwhile; None if it does not."""
        start = time.monotonic()
        offset = len(self.seen) if since is None else since
        while time.monotonic() - start < seconds:
            if needle in self.seen[offset:]:
                return time.monotonic() - start
            self.read(0.05)
        return None

    def close(self):
        if self.ssh.poll() is None:
            self.ssh.kill()
        self.ssh.wait()
        self.relay.done = True
        os.close(self.master)


def stop_in_shell(args, far):
    """The intro started from the far end's shell, its picture shown args.warm seconds, then
    stopped with Ctrl+Z (the shell has the terminal)."""
    check(far.wait_for(b"$ ", 30) is not None, "no shell prompt: %r" % far.seen[-300:])
    os.write(far.master, far.command.encode() + b"\r")
    check(far.wait_for(b"\x1b[?1049h", 30) is not None, "no picture's screen")
    far.read(args.warm)
    offset = len(far.seen)
    os.write(far.master, b"\x1a")
    check(far.wait_for(b"Stopped", 10, offset) is not None, "not stopped: %r" % far.seen[-300:])
    far.read(1.0)


def stop_case(args, sshd, way="kitty", rate=RATE, delay=0.0):
    """Ctrl+Z at the far end while answers to the intro's requests are on their way back: the
    shell that takes the terminal reads none of them as typed (the intro drops them first)."""
    far = Far(args, sshd, way, shell=True, rate=rate, delay=delay)
    try:
        stop_in_shell(args, far)
        offset = len(far.seen)
        os.write(far.master, b"echo typed-$((6*7))\r")
        check(far.wait_for(b"typed-42\r\n", 10, offset) is not None,
              "the shell's line after the stop: %r" % far.seen[offset:][-300:])
        after = far.seen[offset:]
        check(b"not found" not in after and b"63;" not in after,
              "the shell read the terminal's answers: %r" % after[-300:])
        print("Ctrl+Z over the slow link (%d bytes a second, %.0f ms each way): the shell read "
              "only what was typed" % (rate, delay * 1000))
        os.write(far.master, b"kill -9 %1; exit\r")
        far.read(1.0)
    finally:
        far.close()


def case(args, way):
    sshd = Sshd(args.work)
    late = []
    try:
        for key, text, status in ((b"x", b"Cya l8er m8(s)", 0), (b"\x03", b"^C", 255)):
            far = Far(args, sshd, way)
            try:
                check(far.wait_for(b"\x1b[?1049h", 20) is not None,
                      "no picture's screen over ssh: %r" % far.seen[-300:])
                far.read(args.warm)
                log = open(far.log).read() if os.path.exists(far.log) else ""
                check(("terminal picture: %s," % way) in log, "the way chosen: %r" % log)
                offset = len(far.seen)
                os.write(far.master, key)
                took = far.wait_for(text, args.limit, offset)
                check(took is not None, "%s: no %r within %.0f s of the key"
                      % (way, text, args.limit))
                print("%s, %s: %r %.2f s after the key, over %d bytes a second"
                      % (way, "Ctrl+C" if key == b"\x03" else "a key", text, took, RATE))
                check(far.wait_for(b"status=%d" % status, 20, offset) is not None,
                      "%s: no status %d; the terminal was sent %r" % (way, status, far.seen[-300:]))
                if took > args.limit_ok:
                    late.append("%r came %.2f s after the key" % (text, took))
            finally:
                far.close()
        if way == "kitty":
            stop_case(args, sshd)
    finally:
        sshd.close()
    check(not late, "%s: %s, more than %.1f s" % (way, " and ".join(late), args.limit_ok))


# What marks one frame at the terminal: an image's first command (kitty's, sixel's); half blocks
# are counted by their bytes.
FRAME_MARK = {"kitty": b"\x1b_Ga=T", "sixel": b"\x1bP", "blocks": None}
CLOSING = b"Cya l8er m8(s)"


def flowing(far, way, seconds):
    """Frames (or, for half blocks, bytes) a second that reach the terminal over seconds."""
    got = far.read(seconds)
    mark = FRAME_MARK[way]
    return (got.count(mark) if mark else len(got)) / seconds


def started(far, what):
    check(far.wait_for(b"\x1b[?1049h", 30) is not None,
          "%s: no picture's screen over ssh: %r" % (what, far.seen[-300:]))


def rate_case(args, sshd, way):
    """At 100,000 bytes a second, 150 ms each way keeps at least 0.8 of the frames a second (of
    half blocks, the bytes a second) that no delay has, measured in the same run."""
    figures = {}
    for delay in (0.0, 0.15):
        far = Far(args, sshd, way, rate=100000, delay=delay)
        try:
            started(far, "%s, %.0f ms each way" % (way, delay * 1000))
            far.read(args.warm)
            figures[delay] = flowing(far, way, 5.0)
        finally:
            far.close()
        print("%s at 100,000 bytes a second, %.0f ms each way: %.1f %s a second"
              % (way, delay * 1000, figures[delay], "bytes" if way == "blocks" else "frames"))
    check(figures[0.15] >= 0.8 * figures[0.0], "%s: %.1f a second with 150 ms each way, %.1f with "
          "none: less than 0.8 of it" % (way, figures[0.15], figures[0.0]))


def delay_case(args, sshd, way):
    """150 ms each way at 100,000 bytes a second: a key shows the closing text within a round trip
    and half a second, and after Ctrl+Z and fg the picture flows again within 1.5 s."""
    delay = 0.15
    far = Far(args, sshd, way, rate=100000, delay=delay)
    try:
        started(far, way)
        far.read(args.warm)
        offset = len(far.seen)
        os.write(far.master, b"x")
        took = far.wait_for(CLOSING, 10, offset)
        check(took is not None, "%s: no closing text within 10 s of the key" % way)
        print("%s, 150 ms each way: the closing text %.2f s after the key" % (way, took))
        check(took <= 2 * delay + 0.5, "%s: the closing text %.2f s after the key, more than a round "
              "trip and 0.5 s" % (way, took))
    finally:
        far.close()
    far = Far(args, sshd, way, shell=True, rate=100000, delay=delay)
    try:
        stop_in_shell(args, far)
        offset = len(far.seen)
        os.write(far.master, b"fg\r")
        back = far.wait_for(b"\x1b[?1049h", 10, offset)
        check(back is not None, "%s: the picture's screen not taken back after fg" % way)
        mark = FRAME_MARK[way] or b"\xe2\x96\x80"  # a half block
        screen = far.seen.rfind(b"\x1b[?1049h")
        frame = far.wait_for(mark, 10, screen)
        check(frame is not None, "%s: no frame after fg" % way)
        flowed = back + frame
        print("%s, 150 ms each way: the picture flowing again %.2f s after fg" % (way, flowed))
        check(flowed <= 1.5, "%s: the picture flowing again %.2f s after fg, more than 1.5 s"
              % (way, flowed))
        os.write(far.master, b"x")
        far.wait_for(CLOSING, 10)
        os.write(far.master, b"exit\r")
        far.read(0.5)
    finally:
        far.close()


def slow_case(args, sshd, way, delay=0.0):
    """At 1,000 bytes a second a key, and Ctrl+C, 5 s after the start are answered within 3 s;
    with delay, each way that late (600 ms: ssh itself takes about 12 s to start), and Ctrl+Z
    leaves the shell none of the answers on their way, which take more than a second."""
    for key, text in ((b"x", CLOSING), (b"\x03", b"^C")):
        far = Far(args, sshd, way, rate=1000, delay=delay)
        try:
            started(far, way)
            far.read(5.0)
            offset = len(far.seen)
            os.write(far.master, key)
            took = far.wait_for(text, 20, offset)
            what = "Ctrl+C" if key == b"\x03" else "a key"
            print("%s at 1,000 bytes a second, %.0f ms each way: %s answered (%r) %s" % (
                way, delay * 1000, what, text,
                "%.2f s after it" % took if took is not None else "not in 20 s"))
            check(took is not None and took <= 3.0, "%s at 1,000 bytes a second, %.0f ms each way: "
                  "%s not answered within 3 s" % (way, delay * 1000, what))
        finally:
            far.close()
    if delay > 0:
        stop_case(args, sshd, way, rate=1000, delay=delay)


def asked_case(args, sshd, way):
    """Nothing forced, at 100,000 bytes a second with 600 ms each way: the terminal's answers come
    a round trip later, after a local terminal's wait, and the way they name is drawn all the
    same, not half blocks; a key ends it."""
    far = Far(args, sshd, None, rate=100000, delay=0.6)
    try:
        started(far, "asked")
        far.read(args.warm)
        log = open(far.log).read() if os.path.exists(far.log) else ""
        chosen = re.search(r"terminal picture: ([a-z ]+), .* asked in ([0-9.]+) ms", log)
        check(chosen is not None, "no way chosen in the log: %r" % log)
        print("asked over 600 ms each way: %s, the answers in %s ms" % chosen.groups())
        check(chosen.group(1) == way, "the terminal answers for %s; drawn in %s" % (way, chosen.group(1)))
        frames = flowing(far, way, 3.0)
        print("%s: %.1f frames a second" % (way, frames))
        check(frames > 0, "no %s frames after %.0f s" % (way, args.warm))
        offset = len(far.seen)
        os.write(far.master, b"x")
        check(far.wait_for(CLOSING, 10, offset) is not None, "no closing text within 10 s of a key")
    finally:
        far.close()


def link_case(args, which, way):
    sshd = Sshd(args.work)
    try:
        {"rate": rate_case, "delay": delay_case, "slow": slow_case, "asked": asked_case,
         "far": lambda *a: slow_case(*a, delay=0.6)}[which](args, sshd, way)
    finally:
        sshd.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("way", choices=["kitty", "sixel", "blocks"])
    parser.add_argument("--case", choices=["keys", "rate", "delay", "slow", "far", "asked"],
                        default="keys",
                        help="keys: a key and Ctrl+C at 20,000 bytes a second; rate, delay, slow, "
                             "far: over links with delay and at 1,000 bytes a second; asked: the "
                             "way chosen from answers 600 ms each way late")
    parser.add_argument("--intro", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--lsan-suppressions")
    parser.add_argument("--warm", type=float, default=5.0, help="seconds of picture before the key")
    parser.add_argument("--limit", type=float, default=10.0, help="seconds to wait for the text")
    parser.add_argument("--limit-ok", type=float, default=3.0, help="seconds allowed")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    if args.case != "keys":
        return run_checked("slow link, %s, %s" % (args.case, args.way), link_case, args, args.case,
                           args.way)
    return run_checked("slow link, " + args.way, case, args, args.way)


if __name__ == "__main__":
    sys.exit(main())

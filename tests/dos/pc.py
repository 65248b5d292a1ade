# pc.py -- emulated PCs with their own BIOS and VGA BIOS, booted from a floppy image, for the DOS
# tests and the frame-rate script: QEMU (TCG, no display) driven through its monitor on a unix
# socket, and Bochs on a private Xvfb, read through its debugger and typed into by xdotool. Each
# gives peek (memory), dump (the screen as a PPM), keys, ctrl_break and off.
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time


def fail(what):
    print('FAILED: ' + what, flush=True)
    sys.exit(1)


def wait_for(condition, seconds, step=0.2):
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


class Qemu:
    """A PC of QEMU's (TCG) with no display; its monitor on a unix socket."""
    key_names = {' ': 'spc', '\r': 'ret', 'up': 'up'}

    def __init__(self, work, image, vga):
        # A socket's path has room for some 100 bytes: a short folder of its own in /tmp.
        self.socket_folder = tempfile.mkdtemp(prefix='qemu-monitor-')
        self.socket_path = os.path.join(self.socket_folder, 'sock')
        self.process = subprocess.Popen(
            ['qemu-system-i386', '-machine', 'pc', '-m', '16', '-no-reboot', '-vga', vga,
             '-drive', f'file={image},if=floppy,format=raw', '-boot', 'a', '-display', 'none',
             '-monitor', f'unix:{self.socket_path},server,nowait'],
            stdout=open(os.path.join(work, 'qemu.log'), 'w'), stderr=subprocess.STDOUT)
        self.monitor = socket.socket(socket.AF_UNIX)
        if not wait_for(self._connect, 20, 0.05):
            self.process.kill()
            fail('no QEMU monitor: ' + open(os.path.join(work, 'qemu.log')).read())
        self._answer()

    def _connect(self):
        try:
            self.monitor.connect(self.socket_path)
            return True
        except OSError:
            return False

    def _answer(self):
        text = b''
        self.monitor.settimeout(30)
        while not text.endswith(b'(qemu) '):
            chunk = self.monitor.recv(1 << 16)
            if not chunk:
                fail('the QEMU monitor closed')
            text += chunk
        # The monitor echoes the command line with terminal edits; its answer follows the line end.
        return text.decode('latin-1').split('\r\n', 1)[-1][:-len('(qemu) ')]

    def command(self, line):
        self.monitor.sendall(line.encode() + b'\n')
        return self._answer()

    def peek(self, address, count):
        data = []
        for line in self.command(f'xp /{count}xb {address:#x}').splitlines():
            if re.match(r'^[0-9a-f]{16}:', line):
                data += [int(v, 16) for v in line.split(':', 1)[1].split()]
        return bytes(data)

    def dump(self, path):
        self.command(f'screendump {path}')
        return os.path.getsize(path) > 0

    def keys(self, names):
        for name in names:
            self.command('sendkey ' + self.key_names.get(name, name))
            time.sleep(0.05)

    def ctrl_break(self):
        self.command('sendkey ctrl-pause')

    def in_v86(self):
        found = re.search(r'EFL=([0-9a-f]+)', self.command('info registers'))
        return bool(found) and int(found.group(1), 16) & 0x20000 != 0

    def off(self):
        try:
            self.monitor.sendall(b'quit\n')
        except OSError:
            pass
        try:
            self.process.wait(20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.socket_folder, ignore_errors=True)


def private_xvfb():
    """An Xvfb of its own: the server and its display number. The number is drawn at random from
    a wide range, so that servers started one after another (by other tests too) do not take up
    a number just given up; Xvfb names it on the descriptor of -displayfd once it takes clients,
    and a client must connect."""
    for _ in range(20):
        number = str(random.randrange(200, 30000))
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(['Xvfb', ':' + number, '-displayfd', str(write_end), '-screen', '0',
                                 '800x600x24', '-nolisten', 'tcp', '-noreset'], pass_fds=(write_end,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        named = os.read(read_end, 32).decode().strip()
        os.close(read_end)
        if named == number and subprocess.run(
                ['xdpyinfo'], env=dict(os.environ, DISPLAY=':' + number), stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, timeout=30).returncode == 0:
            return xvfb, number
        xvfb.kill()
        xvfb.wait()
    fail('Xvfb did not start')


class Bochs:
    """A PC of Bochs's on a private Xvfb; memory read through its debugger, keys by xdotool."""
    key_names = {' ': 'space', '\r': 'Return', 'up': 'Up'}

    def __init__(self, work, image):
        self.xvfb, number = private_xvfb()
        self.env = dict(os.environ, DISPLAY=':' + number)
        # Its own BIOS and the LGPL VGA BIOS; a processor of 50 million instructions a second,
        # its timer kept to the host's clock; no mouse to grab the pointer.
        with open(os.path.join(work, 'bochsrc'), 'w') as conf:
            conf.write(f'''megs: 16
romimage: file=/usr/share/bochs/BIOS-bochs-latest
vgaromimage: file=/usr/share/vgabios/vgabios.bin
floppya: 1_44={image}, status=inserted
boot: floppy
display_library: x
mouse: enabled=0
cpu: ips=50000000
clock: sync=realtime
log: {work}/bochs.log
panic: action=fatal
error: action=report
info: action=ignore
debug: action=ignore
''')
        self.process = subprocess.Popen(['bochs', '-q', '-f', os.path.join(work, 'bochsrc')],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, env=self.env, cwd=work)
        self.output = b''
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()
        # Debian's Bochs has its debugger: it stops before the first instruction.
        if not wait_for(lambda: b'<bochs:1>' in self.output, 30, 0.1):
            self.off()
            fail('Bochs did not start: ' + self.output.decode('latin-1')[-2000:])
        self._send('c')
        self.window = wait_for(self._window, 30, 0.2)
        if not self.window:
            self.off()
            fail('no Bochs window')

    def _read(self):
        for chunk in iter(lambda: self.process.stdout.read1(1 << 16), b''):
            with self.lock:
                self.output += chunk

    def _send(self, line):
        self.process.stdin.write(line.encode() + b'\n')
        self.process.stdin.flush()

    def _window(self):
        found = subprocess.run(['xdotool', 'search', '--name', 'Bochs'], env=self.env,
                               capture_output=True, text=True).stdout.split()
        return found[0] if found else None

    def peek(self, address, count):
        # Stops the machine (Ctrl+C to the debugger), reads, and lets it run on.
        with self.lock:
            prompts = self.output.count(b'<bochs:')
        # A signal that comes before the debugger has taken the last "c" is lost: sent again.
        for _ in range(20):
            self.process.send_signal(signal.SIGINT)
            if wait_for(lambda: self.output.count(b'<bochs:') > prompts, 0.5, 0.02):
                break
        else:
            fail('the Bochs debugger did not stop the machine')
        with self.lock:
            start = len(self.output)
        self._send(f'xp /{count}bx {address:#x}')
        wait_for(lambda: self.output.count(b'<bochs:') > prompts + 1, 10, 0.02)
        text = self.output[start:].decode('latin-1')
        self._send('c')
        data = []
        for line in text.splitlines():
            if re.match(r'^0x[0-9a-f]+ <', line):
                data += [int(v, 16) for v in line.split(':', 1)[1].split()]
        return bytes(data[:count])

    def dump(self, path):
        # The window holds the 640x400 picture between its tool bar (32 rows) and status bar.
        shot = path + '.png'
        if subprocess.run(['import', '-window', self.window, shot], env=self.env).returncode != 0:
            return False
        return subprocess.run(['convert', shot, '-crop', '640x400+0+32', '+repage', path]).returncode == 0

    def _xdotool(self, *args):
        subprocess.run(['xdotool', *args], env=self.env)

    def keys(self, names):
        self._xdotool('windowfocus', self.window)
        for name in names:
            self._xdotool('key', self.key_names.get(name, name))
            time.sleep(0.05)

    def ctrl_break(self):
        self._xdotool('windowfocus', self.window)
        self._xdotool('keydown', 'Control_L')
        time.sleep(0.3)
        self._xdotool('key', 'Pause')
        time.sleep(0.3)
        self._xdotool('keyup', 'Control_L')

    def off(self):
        self.process.kill()
        self.process.wait()
        self.xvfb.kill()
        self.xvfb.wait()


def text_rows(pc):
    """The 25 rows of the text screen at B800h, trailing spaces dropped."""
    cells = pc.peek(0xB8000, 80 * 25 * 2)
    return [bytes(cells[r * 160:(r + 1) * 160:2]).decode('cp437').rstrip()
            for r in range(len(cells) // 160)]


# The project's shared test binaries stand beside its checkout (INTRO_DOS_TEST_DIR names another place).
shared = os.environ.get('INTRO_DOS_TEST_DIR') or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'shared', 'dos-test')


def freedos_floppy(work, files, autoexec, config):
    """A copy of the FreeDOS floppy in work with the files put on it, and an AUTOEXEC.BAT and a
    CONFIG.SYS of these lines; its path."""
    image = os.path.join(work, 'floppy.img')
    shutil.copyfile(os.path.join(shared, 'freedos', 'FREEDOS.IMG'), image)
    files = list(files)
    for name, lines in (('AUTOEXEC.BAT', ['@echo off', *autoexec]), ('CONFIG.SYS', config)):
        with open(os.path.join(work, name), 'w', newline='') as f:
            f.write('\r\n'.join(lines) + '\r\n')
        files.append(os.path.join(work, name))
    if subprocess.run(['mcopy', '-o', '-i', image, *files, '::']).returncode != 0:
        fail('mcopy cannot put the programs on the floppy')
    return image


def floppy_file(image, name, path):
    """Copies a file from the floppy's root out to path (the PC off); whether it was there."""
    return subprocess.run(['mcopy', '-n', '-i', image, '::' + name, path],
                          stderr=subprocess.DEVNULL).returncode == 0


# The lines of CONFIG.SYS without a memory manager: no question at boot, the shell permanent.
plain_config = ['SWITCHES=/N', 'FILES=20', 'BUFFERS=20', 'SHELL=A:\\COMMAND.COM /E:512 /P']

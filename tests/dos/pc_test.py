#!/usr/bin/env python3
# pc_test.py -- ZORVANE.COM under FreeDOS on emulated PCs with their own BIOS and VGA BIOS: QEMU
# (SeaBIOS, SeaVGABIOS; -vga std or cirrus), driven through its monitor with no display, and
# Bochs (its BIOS, the LGPL VGA BIOS) on a private Xvfb, read through its debugger. Each case
# boots a copy of the FreeDOS floppy in shared/dos-test/freedos/ beside the checkout, with the
# programs, an AUTOEXEC.BAT and a CONFIG.SYS of its own put on it by mtools:
#   key     screen dumps of the animation are whole frames of the loop drawn in the BIOS's font,
#           or the top of one over the bottom of the one before (counted); an extended key ends
#           it: the closing text, the cursor below it, no key left, the interrupt vectors put
#           back, status 0 as the batch file reads it
#   break   Ctrl+Break during the animation: one "^C" at the top left of the graphics screen, no
#           key left, status 255, the batch file goes on without a question
#   jemmex  key, with JEMMEX (shared/dos-test/jemm/) loaded by CONFIG.SYS: the animation runs in
#           virtual-8086 mode
# After each, a command typed at the prompt runs whole, and nothing of a break is pending in the
# BIOS's data. The files the programs wrote are read back from the copy once the PC is off.
# usage: pc_test.py MACHINE CASE DOS_DIR DOSPROBE.COM DOS_CHECK WORK
#        MACHINE: qemu-std, qemu-cirrus or bochs
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

machine, case, dos_dir, probe, check, work = sys.argv[1:7]
shared = os.environ.get('INTRO_DOS_TEST_DIR') or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'shared', 'dos-test')
dumps_wanted = {'qemu-std': 40, 'qemu-cirrus': 40, 'bochs': 15}[machine]
failures = 0


def expect(ok, what):
    global failures
    print(('ok: ' if ok else 'FAILED: ') + what, flush=True)
    failures += 0 if ok else 1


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

    def __init__(self, image, vga):
        self.socket_path = os.path.join(work, 'monitor.sock')
        self.process = subprocess.Popen(
            ['qemu-system-i386', '-machine', 'pc', '-m', '16', '-no-reboot', '-vga', vga,
             '-drive', f'file={image},if=floppy,format=raw', '-boot', 'a', '-display', 'none',
             '-monitor', f'unix:{self.socket_path},server,nowait'],
            stdout=open(os.path.join(work, 'qemu.log'), 'w'), stderr=subprocess.STDOUT)
        self.monitor = socket.socket(socket.AF_UNIX)
        if not wait_for(self._connect, 20, 0.05):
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


class Bochs:
    """A PC of Bochs's on a private Xvfb; memory read through its debugger, keys by xdotool."""
    key_names = {' ': 'space', '\r': 'Return', 'up': 'Up'}

    def __init__(self, image):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write_end), '-screen', '0', '800x600x24',
                                      '-nolisten', 'tcp'], pass_fds=(write_end,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = os.read(read_end, 32).decode().strip()
        os.close(read_end)
        if not number:
            fail('Xvfb did not start')
        self.env = dict(os.environ, DISPLAY=':' + number)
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
            fail('Bochs did not start: ' + self.output.decode('latin-1')[-2000:])
        self._send('c')
        self.window = wait_for(self._window, 30, 0.2)
        if not self.window:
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
        self.process.send_signal(signal.SIGINT)
        if not wait_for(lambda: self.output.count(b'<bochs:') > prompts, 10, 0.02):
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
    cells = pc.peek(0xB8000, 80 * 25 * 2)
    return [bytes(cells[r * 160:(r + 1) * 160:2]).decode('cp437').rstrip() for r in range(len(cells) // 160)]


def batch(*lines):
    return '\r\n'.join(('@echo off',) + lines) + '\r\n'


# The status ZORVANE.COM ended with, in ST, as IF ERRORLEVEL n (n or above) tells them apart.
record_status = ('set ST=0', 'if errorlevel 1 set ST=1', 'if errorlevel 2 set ST=other',
                 'if errorlevel 3 set ST=3', 'if errorlevel 4 set ST=other', 'if errorlevel 203 set ST=203',
                 'if errorlevel 204 set ST=other', 'if errorlevel 255 set ST=255')

shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
image = os.path.join(work, 'floppy.img')
shutil.copyfile(os.path.join(shared, 'freedos', 'FREEDOS.IMG'), image)
files = [os.path.join(dos_dir, 'ZORVANE.COM'), probe]
config = ['SWITCHES=/N', 'FILES=20', 'BUFFERS=20', 'SHELL=A:\\COMMAND.COM /E:512 /P']
if case == 'jemmex':
    files.append(os.path.join(shared, 'jemm', 'JEMMEX.EXE'))
    config.insert(0, 'DEVICE=A:\\JEMMEX.EXE')
if case == 'break':
    autoexec = batch('DOSPROBE F', 'ZORVANE.COM', *record_status, 'DOSPROBE S', 'DOSPROBE X',
                     'echo status %ST%', 'echo end of the run')
else:
    autoexec = batch('DOSPROBE F', 'DOSPROBE V', 'ren VECTORS.BIN VEC1.BIN', 'ZORVANE.COM', *record_status,
                     'DOSPROBE S', 'DOSPROBE V', 'ren VECTORS.BIN VEC2.BIN', 'echo status %ST%',
                     'echo end of the run')
for name, text in (('AUTOEXEC.BAT', autoexec), ('CONFIG.SYS', '\r\n'.join(config) + '\r\n')):
    with open(os.path.join(work, name), 'w', newline='') as f:
        f.write(text)
    files.append(os.path.join(work, name))
if subprocess.run(['mcopy', '-o', '-i', image, *files, '::']).returncode != 0:
    fail('mcopy cannot put the programs on the floppy')

started = time.monotonic()
pc = Bochs(image) if machine == 'bochs' else Qemu(image, machine.split('-')[1])
try:
    if not wait_for(lambda: pc.peek(0x449, 1) == b'\x13', 90):
        fail('the animation never showed: the screen reads ' + repr(text_rows(pc)))
    print(f'the animation after {time.monotonic() - started:.1f} s', flush=True)
    if case == 'jemmex':
        expect(wait_for(pc.in_v86, 5), 'the animation runs in virtual-8086 mode')
    dumps = []
    if case != 'break':
        for i in range(dumps_wanted):
            path = os.path.join(work, f'dump-{i + 1:03d}.ppm')
            if pc.dump(path):
                dumps.append(path)
            time.sleep(0.13)
        pc.keys(['up'])  # an extended key: two key codes, both discarded
    else:
        time.sleep(0.5)
        pc.ctrl_break()
    rows = wait_for(lambda: (lambda r: r if 'end of the run' in r else None)(text_rows(pc)), 30)
    if not rows:
        rows = text_rows(pc)
        pc.dump(os.path.join(work, 'stuck.ppm'))
        expect(False, f'the batch file goes on to its end (the screen as it stayed: {work}/stuck.ppm)')
    status = '255' if case == 'break' else '0'
    expect(f'status {status}' in rows, f'status {status} as the batch file reads it: ' +
           repr([r for r in rows if r.startswith('status')]))
    expect(not any('erminate' in r for r in rows), 'no question from the command interpreter')
    pc.keys(list('echo typed whole') + ['\r'])
    typed = wait_for(lambda: (lambda r: r if 'typed whole' in r else None)(text_rows(pc)), 10)
    rows = typed or text_rows(pc)
    expect(typed and rows[rows.index('typed whole') - 1].endswith('>echo typed whole'),
           'a command typed at the prompt runs whole: ' + repr([r for r in rows if r][-3:]))
    bda = pc.peek(0x41A, 4)
    expect(len(bda) == 4 and bda[0:2] == bda[2:4], 'no key left in the BIOS keyboard buffer')
    mark = pc.peek(0x471, 1)
    expect(len(mark) == 1 and mark[0] & 0x80 == 0, "no break pending in the BIOS's data (bit 7 of 0040:0071 clear)")
finally:
    pc.off()
print(f'{machine} {case}: {time.monotonic() - started:.1f} s from power on to off', flush=True)

wanted = ['SCREEN.BIN', 'FONT.BIN', 'FONT8.BIN'] + ([] if case == 'break' else ['VEC1.BIN', 'VEC2.BIN'])
for name in wanted:
    subprocess.run(['mcopy', '-n', '-i', image, '::' + name, os.path.join(work, name)])
screen = os.path.join(work, 'SCREEN.BIN')
if case == 'break':
    # Bochs's LGPL VGA BIOS writes the top row of mode 13h at 16 pixels a character.
    pitch = '16' if machine == 'bochs' else '8'
    expect(subprocess.run([check, 'break', screen, os.path.join(work, 'FONT8.BIN'), pitch]).returncode == 0,
           '"^C" once at the top left of the graphics screen, the cursor below it, no key left')
else:
    expect(subprocess.run([check, 'closing', screen, '25']).returncode == 0,
           'the closing text on the 80x25 text screen, the cursor below it, no key left')
    vectors = [open(os.path.join(work, n), 'rb').read() if os.path.exists(os.path.join(work, n)) else b''
               for n in ('VEC1.BIN', 'VEC2.BIN')]
    expect(len(vectors[0]) == 8 and vectors[0] == vectors[1], 'the interrupt vectors 1Bh and 23h put back')
    result = subprocess.run([check, 'dumps', machine.split('-')[0], os.path.join(work, 'FONT.BIN'), *dumps],
                            capture_output=True, text=True)
    print(result.stdout.splitlines()[-1] if result.stdout else '', result.stderr, end='', flush=True)
    expect(result.returncode == 0 and len(dumps) == dumps_wanted,
           f'the {len(dumps)} screen dumps are frames of the loop, whole or torn')
print(f'{failures} failed')
sys.exit(1 if failures else 0)

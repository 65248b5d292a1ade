#!/usr/bin/env python3
# pc_test.py -- ZORVANE.COM under FreeDOS on emulated PCs with their own BIOS and VGA BIOS: QEMU
# (SeaBIOS, SeaVGABIOS; -vga std or cirrus), driven through its monitor with no display, and
# Bochs (its BIOS, the LGPL VGA BIOS) on a private Xvfb, read through its debugger. Each case
# boots a copy of the FreeDOS floppy in shared/dos-test/freedos/ beside the checkout, with the
# programs, an AUTOEXEC.BAT and a CONFIG.SYS of its own put on it by mtools:
#   key     screen dumps of the animation are whole frames of the loop drawn in the BIOS's font,
#           or torn ones, pieces of two frames (counted; dos_check dumps); an extended key ends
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
import shutil
import subprocess
import sys
import time

from pc import Bochs, Qemu, fail, floppy_file, freedos_floppy, plain_config, shared, text_rows, wait_for

machine, case, dos_dir, probe, check, work = sys.argv[1:7]
dumps_wanted = {'qemu-std': 40, 'qemu-cirrus': 40, 'bochs': 15}[machine]
failures = 0


def expect(ok, what):
    global failures
    print(('ok: ' if ok else 'FAILED: ') + what, flush=True)
    failures += 0 if ok else 1


# The status ZORVANE.COM ended with, in ST, as IF ERRORLEVEL n (n or above) tells them apart.
record_status = ('set ST=0', 'if errorlevel 1 set ST=1', 'if errorlevel 2 set ST=other',
                 'if errorlevel 3 set ST=3', 'if errorlevel 4 set ST=other',
                 'if errorlevel 203 set ST=203', 'if errorlevel 204 set ST=other',
                 'if errorlevel 255 set ST=255')

shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
files = [os.path.join(dos_dir, 'ZORVANE.COM'), probe]
config = plain_config
if case == 'jemmex':
    files.append(os.path.join(shared, 'jemm', 'JEMMEX.EXE'))
    config = ['DEVICE=A:\\JEMMEX.EXE', *config]
if case == 'break':
    autoexec = ['DOSPROBE F', 'ZORVANE.COM', *record_status, 'DOSPROBE S', 'DOSPROBE X']
else:
    autoexec = ['DOSPROBE F', 'DOSPROBE V', 'ren VECTORS.BIN VEC1.BIN', 'ZORVANE.COM', *record_status,
                'DOSPROBE S', 'DOSPROBE V', 'ren VECTORS.BIN VEC2.BIN']
image = freedos_floppy(work, files, autoexec + ['echo status %ST%', 'echo end of the run'], config)

started = time.monotonic()
pc = Bochs(work, image) if machine == 'bochs' else Qemu(work, image, machine.split('-')[1])
try:
    if not wait_for(lambda: pc.peek(0x449, 1) == b'\x13', 90):
        fail('the animation never showed: the screen reads ' + repr(text_rows(pc)))
    print(f'the animation after {time.monotonic() - started:.1f} s', flush=True)
    if case == 'jemmex':
        expect(wait_for(pc.in_v86, 5), 'the animation runs in virtual-8086 mode')
    dumps = []
    if case != 'break':
        # The screen stays black until the first frame is presented.
        first = os.path.join(work, 'first.ppm')
        if not wait_for(lambda: pc.dump(first) and len(open(first, 'rb').read().rstrip(b'\0')) > 15, 30):
            fail('the screen stayed black')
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
    if rows:
        status = '255' if case == 'break' else '0'
        expect(f'status {status}' in rows, f'status {status} as the batch file reads it: ' +
               repr([r for r in rows if r.startswith('status')]))
        expect(not any('erminate' in r for r in rows), 'no question from the command interpreter')
    else:
        pc.dump(os.path.join(work, 'stuck.ppm'))
        expect(False, 'the batch file goes on to its end and writes the status (the screen as it '
                      f'stayed: {work}/stuck.ppm)')
    pc.keys(list('echo typed whole') + ['\r'])
    typed = wait_for(lambda: (lambda r: r if 'typed whole' in r else None)(text_rows(pc)), 10)
    rows = typed or text_rows(pc)
    expect(typed and rows[rows.index('typed whole') - 1].endswith('>echo typed whole'),
           'a command typed at the prompt runs whole: ' + repr([r for r in rows if r][-3:]))
    bda = pc.peek(0x41A, 4)
    expect(len(bda) == 4 and bda[0:2] == bda[2:4], 'no key left in the BIOS keyboard buffer')
    mark = pc.peek(0x471, 1)
    expect(len(mark) == 1 and mark[0] & 0x80 == 0,
           "no break pending in the BIOS's data (bit 7 of 0040:0071 clear)")
finally:
    pc.off()
print(f'{machine} {case}: {time.monotonic() - started:.1f} s from power on to off', flush=True)

wanted = ['SCREEN.BIN', 'FONT.BIN', 'FONT8.BIN'] + ([] if case == 'break' else ['VEC1.BIN', 'VEC2.BIN'])
for name in wanted:
    floppy_file(image, name, os.path.join(work, name))
screen = os.path.join(work, 'SCREEN.BIN')
if case == 'break':
    # Bochs's LGPL VGA BIOS writes the top row of mode 13h at 16 pixels a character.
    pitch = '16' if machine == 'bochs' else '8'
    font8 = os.path.join(work, 'FONT8.BIN')
    expect(subprocess.run([check, 'break', screen, font8, pitch]).returncode == 0,
           '"^C" once at the top left of the graphics screen, the cursor below it, no key left')
else:
    expect(subprocess.run([check, 'closing', screen, '25']).returncode == 0,
           'the closing text on the 80x25 text screen, the cursor below it, no key left')
    vectors = [open(os.path.join(work, n), 'rb').read() if os.path.exists(os.path.join(work, n)) else b''
               for n in ('VEC1.BIN', 'VEC2.BIN')]
    expect(len(vectors[0]) == 8 and vectors[0] == vectors[1], 'the interrupt vectors 1Bh and 23h put back')
    result = subprocess.run([check, 'dumps', machine.split('-')[0], os.path.join(work, 'FONT.BIN'),
                             *dumps], capture_output=True, text=True)
    print(result.stdout + result.stderr, end='', flush=True)
    expect(result.returncode == 0 and len(dumps) == dumps_wanted,
           f'the {len(dumps)} screen dumps are frames of the loop, whole or torn')
print(f'{failures} failed')
sys.exit(1 if failures else 0)

#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (corpus/NAME/*): ordinary inputs of each, and the
hostile ones that have broken them: sizes past any screen, cells of odd shapes, sequences longer
than a key's, and sequences cut short by another. Run again after changing it."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# keys: the character set (0 UTF-8, 1 Latin-1, 2 ASCII, 3 KOI8-R, 4 GB18030, 5 TCVN5712-1,
# 6 CP1255, 7 CP1258), how reads cut, bytes.
KEYS = {
    "letters": (0, b"xq\r\x7f"),
    "arrows": (0, b"\x1b[A\x1b[1;5C\x1bOA\x1b[D"),
    "function-keys": (0, b"\x1bOP\x1b[24~\x1b[[A\x1b[15~\x1b[Z"),
    "alt-and-escape": (0, b"\x1bx\x1b\x1b\x1b"),
    "utf8": (0, "é€■".encode() + b"\xff\xc3x"),
    "latin1": (1, b"\xe9\xb5\xff\xa4"),
    "gb18030": (4, b"\x81\x30\x81\x30\xa1\xa1x"),
    # A character held back for an accent, then a letter: it was one key in one read.
    "tcvn-held": (5, b"\xb5a\xb5\xb0x"),
    "cp1255-points": (6, b"\xe0\xc8\xf9\xd1a"),
    "cp1258-accents": (7, b"a\xecA\xc3\xd2e"),
    "paste-bracket": (0, b"\x1b[200~hello\x1b[201~"),
    # Longer than the 32 bytes a key's sequence holds: one Up arrow at once, 43 keys cut.
    "csi-over-long": (0, b"\x1b[" + b"1;" * 20 + b"A"),
    # Over-long, and ended by a byte that is no final byte.
    "csi-over-long-unended": (0, b"\x1b[" + b"1" * 40 + b"\x80x"),
    # Alt+Shift+O and then an arrow; the Linux console's F1 prefix and then an arrow.
    "ss3-then-arrow": (0, b"\x1bO\x1b[A"),
    "linux-f-then-arrow": (0, b"\x1b[[\x1b[A"),
    # The same cut short: the target types an Up arrow after them.
    "ss3-cut-short": (0, b"\x1bO"),
    "linux-f-cut-short": (0, b"\x1b[["),
}
for name, (charset, data) in KEYS.items():
    write("keys", name, bytes([charset, 7]) + data)

# answers: how reads cut, the terminal's cells (16-bit cols, rows) and the kernel's pixels, bytes.
def answers(cols, rows, width, height, data):
    return bytes([5]) + struct.pack("<HHHH", cols - 1, rows - 1, width, height) + data


ANSWERS = {
    "kitty": answers(100, 30, 0, 0, b"\x1b_Gi=31;OK\x1b\\\x1b[6;19;10t\x1b[4;570;1000t\x1b[?62;c"),
    "vt340": answers(80, 25, 484, 329, b"a\x1b[?2;0;480;325Sb\x1b[?63;1;2;4;6;9;15;16;22;28c\x1b[A"),
    "refused": answers(80, 24, 0, 0, b"\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[B\x1bx\x1b[?62;22c"),
    "not-ours": answers(80, 24, 0, 0, b"\x1b_Gi=5;OK\x1b\\\x1b[?2;1;0S\x1b[?1;2c"),
    "silent": answers(80, 24, 0, 0, b"q\x1b[15~\x1b"),
    # A sixel scale of 103,500: 6.9e14 bytes asked for.
    "huge-cell": answers(80, 24, 0, 0, b"\x1b[6;900000;900000t\x1b[?63;1;2;4;6c"),
    # 100x200-pixel cells on 80x24: a 7,360x4,600 sixel every frame.
    "tall-cell": answers(80, 24, 0, 0, b"\x1b[6;200;100t\x1b[?63;4c"),
    # A cell 100 times as wide as tall: a kitty box 0 columns wide.
    "flat-cell": answers(80, 24, 0, 0, b"\x1b_Gi=31;OK\x1b\\\x1b[6;1;100t\x1b[?62;4c"),
    "cell-larger-than-area": answers(80, 24, 0, 0, b"\x1b[6;40;30t\x1b[4;480;640t\x1b[?62;4c"),
    "huge-area": answers(80, 24, 0, 0, b"\x1b[4;999999;999999t\x1b[?2;0;999999;999999S\x1b[?63;4c"),
    "zero-sizes": answers(80, 24, 0, 0, b"\x1b[6;0;0t\x1b[4;;t\x1b[?2;0;0;0S\x1b[?62;4c"),
    "kernel-pixels": answers(4096, 4096, 8192, 8192, b"\x1b[?62;4c"),
    "alt-underscore-then-answer": answers(80, 24, 0, 0, b"\x1b_\x1b[?62;4c"),
    "over-long-answer": answers(80, 24, 0, 0, b"\x1b[6;" + b"1" * 300 + b"t\x1b[?62;4c"),
}
for name, data in ANSWERS.items():
    write("answers", name, data)


# encoders: the way (0 kitty, 1 sixel, 2 half blocks), whether to draw (0: yes), sizes as a kind
# (3: the number itself) and a 32-bit number, then the frame's pattern.
def size(n):
    return bytes([3]) + struct.pack("<i", n)


PATTERN = bytes(range(0, 256, 3)) * 3
ENCODERS = {
    "kitty": bytes([0, 0]) + size(100) + size(30) + size(9) + size(18) + PATTERN,
    # 300 rows of 999,999-pixel cells: 8 * height * cell_height overflows.
    "kitty-tall-cells": bytes([0, 0]) + size(80) + size(300) + size(10) + size(999999) + PATTERN,
    "kitty-flat-cell": bytes([0, 0]) + size(80) + size(24) + size(100) + size(1) + PATTERN,
    "kitty-none": bytes([0, 0]) + size(0) + size(25) + size(8) + size(16),
    "sixel": bytes([1, 0]) + size(170) + size(50) + size(6) + size(13) + b"\x00" + PATTERN,
    "sixel-largest": bytes([1, 0]) + size(200) + size(60) + size(10) + size(20) + b"\x01" + size(1000) + size(1000) + PATTERN,
    # 3,000 columns of 999,999-pixel cells: cols * cell_width overflows.
    "sixel-wide-cells": bytes([1, 0]) + size(3000) + size(24) + size(999999) + size(20) + b"\x00" + PATTERN,
    "sixel-huge-cell": bytes([1, 0]) + size(80) + size(24) + size(900000) + size(900000) + b"\x00",
    "sixel-small": bytes([1, 0]) + size(40) + size(10) + size(8) + size(16) + b"\x00" + PATTERN,
    "blocks": bytes([2, 0]) + struct.pack("<ii", 79, 24) + b"\x01\x01" + PATTERN,
    "blocks-ansi8": bytes([2, 0]) + struct.pack("<ii", 199, 59) + b"\x00\x04" + PATTERN,
}
for name, data in ENCODERS.items():
    write("encoders", name, data)


# scale: large (up to 8192) or not, width - 1 and height - 1, the gap after each row (in 4 bytes),
# the colours' seed, then the frame's pattern.
def scale(large, width, height, gap):
    return bytes([large]) + struct.pack("<ii", width - 1, height - 1) + bytes([gap]) + struct.pack("<I", 11) + PATTERN


for width, height, large in ((1, 1, 0), (319, 201, 0), (320, 200, 0), (321, 199, 0), (667, 500, 0),
                             (960, 720, 1), (1440, 1080, 1), (2000, 1500, 1), (8000, 500, 1),
                             (400, 8000, 1), (8192, 1, 1)):
    write("scale", "%dx%d" % (width, height), scale(large, width, height, 3))

# charset: the character set (0 UTF-8, 1 Latin-1, 2 ASCII, 3 KOI8-R, 4 GB18030, 5 unknown,
# 6 TCVN5712-1, 7 CP1255, 8 CP1258), bytes.
for number, name in enumerate(["utf8", "latin1", "ascii", "koi8r", "gb18030", "unknown", "tcvn",
                               "cp1255", "cp1258"]):
    write("charset", "all-bytes-" + name, bytes([number]) + bytes(range(256)))
write("charset", "utf8-characters", bytes([0]) + "é€■☺ß".encode() + b"\xc3x\xe2\x82\xf0\x9f\x98\x80")
write("charset", "gb18030-characters", bytes([4]) + b"\x81\x30\x81\x30\xa1\xa1\x81\x30")

# terminfo: how to draw (bit 0: 256 colours, bits 1-2 the colour mode, bit 3 UTF-8), then cup,
# setaf, setab, cuf, cuf1, clear, smcup, rmcup, sgr0, civis, cnorm, rmam, smam, each ended by 0.
XTERM = [b"\x1b[%i%p1%d;%p2%dH", b"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",
         b"\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m", b"\x1b[%p1%dC",
         b"\x1b[C", b"\x1b[H\x1b[2J", b"\x1b[?1049h", b"\x1b[?1049l", b"\x1b(B\x1b[m", b"\x1b[?25l",
         b"\x1b[?12l\x1b[?25h", b"\x1b[?7l", b"\x1b[?7h"]


def terminfo(choice, strings):
    return bytes([choice]) + b"\0".join(strings)


write("terminfo", "xterm-256color", terminfo(3, XTERM))
write("terminfo", "xterm-8", terminfo(4, XTERM))
# Text where numbers go: ncurses took the numbers for pointers.
write("terminfo", "setaf-text", terminfo(3, [XTERM[0], b"\x1b[%p1%s;m", b"\x1b[%p1%:-10sm"] + XTERM[3:]))
write("terminfo", "setab-length", terminfo(2, [XTERM[0], XTERM[1], b"\x1b[%p1%l%dm"] + XTERM[3:]))
write("terminfo", "cup-length", terminfo(8, [b"\x1b[%p1%1l%p2%dH"] + XTERM[1:]))
write("terminfo", "cup-ninth", terminfo(3, [b"\x1b[%p9%d;%p2%d;%p1%cH"] + XTERM[1:]))
write("terminfo", "rmcup-300", terminfo(3, XTERM[:7] + [b"\x1b[?1049l" * 38] + XTERM[8:]))

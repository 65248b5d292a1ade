#!/usr/bin/env python3
"""icon_pack.py -- the program's .ico: the small sizes as ImageMagick's bitmaps (which every
Windows reads), the 256x256 one as the PNG itself (Windows Vista and later read it so), a
fifth of its size as a bitmap. Usage: icon_pack.py OUT.ico SMALL.ico LARGE.png"""

import struct
import sys


def main():
    out, small, large = sys.argv[1:4]
    with open(small, "rb") as f:
        data = f.read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        sys.exit("%s is no icon file" % small)
    entries = [struct.unpack_from("<BBBBHHII", data, 6 + 16 * i) for i in range(count)]
    with open(large, "rb") as f:
        png = f.read()
    if png[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack_from(">II", png, 16) != (256, 256):
        sys.exit("%s is no 256x256 PNG" % large)
    images = [data[e[7]:e[7] + e[6]] for e in entries] + [png]
    headers = [e[:6] for e in entries] + [(0, 0, 0, 0, 1, 32)]  # 0 is 256 in an icon's directory
    offset = 6 + 16 * len(images)
    directory = b""
    for header, image in zip(headers, images):
        directory += struct.pack("<BBBBHHII", *header, len(image), offset)
        offset += len(image)
    with open(out, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(images)) + directory + b"".join(images))


if __name__ == "__main__":
    main()

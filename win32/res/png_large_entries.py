#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Rewrites an .ico so that its entries of 256 pixels and more hold the PNG they were made
from instead of an uncompressed bitmap, as Windows has read them since Vista; the smaller
entries stay bitmaps, which every version of Windows reads.

Usage: png_large_entries.py ICO_IN ICO_OUT PNG...  (the PNGs the icon was made from)
"""

import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise SystemExit("not a PNG file")
    return struct.unpack(">II", data[16:24])


def main():
    source, target, *pngs = sys.argv[1:]
    by_size = {}
    for name in pngs:
        with open(name, "rb") as f:
            data = f.read()
        by_size[png_size(data)] = data
    with open(source, "rb") as f:
        ico = f.read()
    reserved, kind, count = struct.unpack("<HHH", ico[:6])
    if reserved != 0 or kind != 1:
        raise SystemExit("%s is not an icon" % source)
    entries = []
    for i in range(count):
        width, height, colours, zero, planes, bits, size, offset = struct.unpack(
            "<BBBBHHII", ico[6 + 16 * i:22 + 16 * i])
        image = ico[offset:offset + size]
        pixels = (width or 256, height or 256)
        if pixels[0] >= 128 and pixels in by_size:
            image = by_size[pixels]
        entries.append((width, height, colours, zero, planes, bits, image))
    out = bytearray(struct.pack("<HHH", 0, 1, count))
    offset = 6 + 16 * count
    for width, height, colours, zero, planes, bits, image in entries:
        out += struct.pack("<BBBBHHII", width, height, colours, zero, planes, bits, len(image),
                           offset)
        offset += len(image)
    for entry in entries:
        out += entry[6]
    with open(target, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws Bidloom's icon, a red price tag on its string, and writes it as bidloom.ico (32x32 and
16x16, 16 colours, for the Windows program) and bidloom.png (64x64, for the Linux program).

Standard library only: run `python3 make_icons.py` in this folder after changing the artwork."""

import os
import struct
import zlib

# The 16 colours of the Windows standard palette, in its order.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, NAVY, RED, YELLOW, WHITE = 0, 1, 4, 9, 11, 15
TRANSPARENT = None


def in_tag(x, y):
    """The tag's outline in a unit square: a body with its left end cut to a point."""
    if not (0.22 <= y <= 0.78):
        return False
    if 0.40 <= x <= 0.94:
        return True
    # the pointed end: from x 0.08 at mid-height out to the body's corners
    return 0.08 <= x < 0.40 and abs(y - 0.5) <= (x - 0.08) / 0.32 * 0.28


def in_hole(x, y):
    return (x - 0.30) ** 2 + (y - 0.5) ** 2 <= 0.065 ** 2


def on_string(x, y, width):
    """The string, from the hole up to the top-left corner."""
    if not (0.02 <= x <= 0.30 and 0.0 <= y <= 0.5):
        return False
    # the line from (0.30, 0.5) to (0.04, 0.04)
    dx, dy = 0.30 - 0.04, 0.5 - 0.04
    distance = abs(dy * (x - 0.04) - dx * (y - 0.04)) / (dx * dx + dy * dy) ** 0.5
    return distance <= width


def colour_at(x, y, pixel):
    """The palette index at the unit-square point (x, y), or TRANSPARENT; `pixel` is one pixel's size."""
    inside = in_tag(x, y) and not in_hole(x, y)
    if inside:
        edge = any(not in_tag(x + dx, y + dy) or in_hole(x + dx, y + dy)
                   for dx, dy in ((pixel, 0), (-pixel, 0), (0, pixel), (0, -pixel)))
        if edge:
            return MAROON
        # two lines of "writing" and a yellow price stripe
        if 0.50 <= x <= 0.86 and (abs(y - 0.38) < pixel * 0.5 or abs(y - 0.50) < pixel * 0.5):
            return WHITE
        if 0.50 <= x <= 0.86 and 0.58 <= y <= 0.68:
            return YELLOW
        return RED
    if on_string(x, y, max(pixel * 0.6, 0.02)) and not in_hole(x, y):
        return NAVY
    return TRANSPARENT


def draw(size):
    pixel = 1.0 / size
    return [[colour_at((col + 0.5) * pixel, (row + 0.5) * pixel, pixel) for col in range(size)]
            for row in range(size)]


def ico_image(rows):
    """One image of an .ico file: a 4-bit bitmap, bottom-up, then its 1-bit transparency mask."""
    size = len(rows)
    xor_stride = (size * 4 + 31) // 32 * 4
    and_stride = (size + 31) // 32 * 4
    xor_bits, and_bits = bytearray(), bytearray()
    for row in reversed(rows):
        line = bytearray(xor_stride)
        mask = bytearray(and_stride)
        for col, index in enumerate(row):
            value = BLACK if index is TRANSPARENT else index
            line[col // 2] |= value << (4 if col % 2 == 0 else 0)
            if index is TRANSPARENT:
                mask[col // 8] |= 0x80 >> (col % 8)
        xor_bits += line
        and_bits += mask
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor_bits) + len(and_bits),
                         0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + bytes(xor_bits) + bytes(and_bits)


def ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    blobs = []
    for rows in images:
        blob = ico_image(rows)
        size = len(rows)
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(blob), offset)
        offset += len(blob)
        blobs.append(blob)
    return out + b"".join(blobs)


def png(rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    size = len(rows)
    raw = bytearray()
    for row in rows:
        raw.append(0)  # no filter
        for index in row:
            raw += bytes((0, 0, 0, 0)) if index is TRANSPARENT else bytes(PALETTE[index] + (255,))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "bidloom.ico"), "wb") as f:
        f.write(ico([draw(32), draw(16)]))
    with open(os.path.join(here, "bidloom.png"), "wb") as f:
        f.write(png(draw(64)))


if __name__ == "__main__":
    main()

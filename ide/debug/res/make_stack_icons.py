#!/usr/bin/env python3
"""Writes the Call Stack window's state images next to this script: stack_unfolded.ico (icon 196,
a group shown frame by frame: a box with a minus) and stack_folded.ico (icon 198, a group folded
into one counted row: a box with a plus); 12 x 12, 32 bits with alpha."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 12


def mask_rows(opaque):  # AND mask, bottom up; 1 = clear
    out = b""
    stride = ((SIZE + 31) // 32) * 4
    for y in reversed(range(SIZE)):
        row = bytearray(stride)
        for x in range(SIZE):
            if not opaque(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        out += bytes(row)
    return out


def icon(path, colour_at):
    px = b""
    for y in reversed(range(SIZE)):
        for x in range(SIZE):
            c = colour_at(x, y)
            r, g, b, a = c if c else (0, 0, 0, 0)
            px += bytes((b, g, r, a))
    mask = mask_rows(lambda x, y: colour_at(x, y) is not None)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(px) + len(mask), 0, 0, 0, 0)
    data = header + px + mask
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1))
        f.write(struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(data), 22))
        f.write(data)


def box(plus):
    frame, fill, sign = (128, 128, 128, 255), (255, 255, 255, 255), (0, 0, 128, 255)

    def at(x, y):
        if x in (1, 10) and 1 <= y <= 10 or y in (1, 10) and 1 <= x <= 10:
            return frame
        if 2 <= x <= 9 and 2 <= y <= 9:
            if y in (5, 6) and 3 <= x <= 8 or plus and x in (5, 6) and 3 <= y <= 8:
                return sign
            return fill
        return None
    return at


icon(os.path.join(HERE, "stack_unfolded.ico"), box(False))
icon(os.path.join(HERE, "stack_folded.ico"), box(True))

#!/usr/bin/env python3
"""Writes the updater's icons next to this script (16 x 16 and 32 x 32, 32 bits with alpha):
the program's icon (program.ico: a green arrow down onto a tray) and the progress marks
(busy.ico: a blue clock face, failed.ico: a red cross, done.ico: a green tick)."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def image(size, colour_at):
    px = b""
    mask = b""
    stride = ((size + 31) // 32) * 4
    for y in reversed(range(size)):
        row = bytearray(stride)
        for x in range(size):
            c = colour_at(x / size, y / size)
            r, g, b, a = c if c else (0, 0, 0, 0)
            px += bytes((b, g, r, a))
            if c is None:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(row)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(px) + len(mask), 0, 0, 0, 0)
    return header + px + mask


def icon(name, colour_at):
    images = [image(s, colour_at) for s in (16, 32)]
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(images)))
        offset = 6 + 16 * len(images)
        for s, data in zip((16, 32), images):
            f.write(struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset))
            offset += len(data)
        for data in images:
            f.write(data)


def near_segment(x, y, ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy) <= width


def program(x, y):
    if 0.1 <= x <= 0.9 and 0.78 <= y <= 0.92:
        return (90, 90, 90, 255)  # the tray
    if 0.4 <= x <= 0.6 and 0.08 <= y <= 0.45:
        return (30, 150, 40, 255)  # the shaft
    if y >= 0.45 and y <= 0.72 and abs(x - 0.5) <= (0.72 - y) * 1.1:
        return (30, 150, 40, 255)  # the head
    return None


def busy(x, y):
    d = math.hypot(x - 0.5, y - 0.5)
    if d > 0.45:
        return None
    if d > 0.38:
        return (30, 70, 170, 255)
    if near_segment(x, y, 0.5, 0.5, 0.5, 0.2, 0.05) or near_segment(x, y, 0.5, 0.5, 0.72, 0.5, 0.05):
        return (30, 70, 170, 255)
    return (235, 240, 255, 255)


def failed(x, y):
    if near_segment(x, y, 0.15, 0.15, 0.85, 0.85, 0.1) or near_segment(x, y, 0.85, 0.15, 0.15, 0.85, 0.1):
        return (200, 30, 30, 255)
    return None


def done(x, y):
    if near_segment(x, y, 0.12, 0.55, 0.4, 0.82, 0.1) or near_segment(x, y, 0.4, 0.82, 0.88, 0.18, 0.1):
        return (30, 150, 40, 255)
    return None


if __name__ == "__main__":
    icon("program.ico", program)
    icon("busy.ico", busy)
    icon("failed.ico", failed)
    icon("done.ico", done)

#!/usr/bin/env python3
"""Writes the tab close glyphs (close.ico, close_hot.ico: 16 x 16, 32 bits with alpha) and the
hand cursor over hyperlinks (hand.cur: 32 x 32, monochrome) next to this script."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def dib(width, height, bpp, pixels_bottom_up, mask_bottom_up, palette=b""):
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bpp, 0,
                         len(pixels_bottom_up) + len(mask_bottom_up), 0, 0, 0, 0)
    return header + palette + pixels_bottom_up + mask_bottom_up


def mask_rows(width, height, opaque):  # opaque(x, y) with y from the top; AND mask 1 = clear
    out = b""
    stride = ((width + 31) // 32) * 4
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            if not opaque(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        out += bytes(row)
    return out


def icon(path, colour_at, w=16, h=16):  # colour_at(x, y) -> (r, g, b, a) or None
    px = b""
    for y in reversed(range(h)):
        for x in range(w):
            c = colour_at(x, y)
            r, g, b, a = c if c else (0, 0, 0, 0)
            px += bytes((b, g, r, a))
    data = dib(w, h, 32, px, mask_rows(w, h, lambda x, y: colour_at(x, y) is not None))
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1))
        f.write(struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(data), 22))
        f.write(data)


def on_cross(x, y):  # two strokes, 2 pixels wide, across the square (4, 4) to (11, 11)
    return 4 <= x <= 11 and 4 <= y <= 11 and (x - y in (0, 1) or x + y in (14, 15))


def plain(x, y):
    return (64, 64, 64, 255) if on_cross(x, y) else None


def hot(x, y):
    if on_cross(x, y):
        return (255, 255, 255, 255)
    corner = (x in (1, 14)) and (y in (1, 14))
    if 1 <= x <= 14 and 1 <= y <= 14 and not corner:
        return (200, 40, 40, 255)
    return None


# A pointing hand: the index finger up, its tip the hot spot (6, 0).
HAND = [
    "......##........",
    ".....#..#.......",
    ".....#..#.......",
    ".....#..#.......",
    ".....#..#.......",
    ".....#..###.....",
    ".....#..#..###..",
    "..##.#..#..#..##",
    ".#..##.........#",
    ".#...#.........#",
    "..#............#",
    "..#............#",
    "...#..........#.",
    "...#..........#.",
    "....#........#..",
    "....##########..",
]


def cursor(path):
    w = h = 32
    stride = 4

    def at(x, y):
        return HAND[y][x] if y < len(HAND) and x < len(HAND[0]) else "."

    def inside(x, y):  # the hand's white inside: between outline pixels on its row
        row = HAND[y] if y < len(HAND) else ""
        if x >= len(row) or row[x] == "#":
            return False
        return "#" in row[:x] and "#" in row[x + 1:] and y >= 1
    xor, andm = b"", b""
    for y in reversed(range(h)):
        xr, ar = bytearray(stride), bytearray(stride)
        for x in range(w):
            c = at(x, y)
            if c == "#":
                pass  # black: AND 0, XOR 0
            elif inside(x, y):
                xr[x // 8] |= 0x80 >> (x % 8)  # white: AND 0, XOR 1
            else:
                ar[x // 8] |= 0x80 >> (x % 8)  # clear: AND 1, XOR 0
        xor += bytes(xr)
        andm += bytes(ar)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    data = dib(w, h, 1, xor, andm, palette)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 2, 1))
        f.write(struct.pack("<BBBBHHII", w, h, 0, 0, 6, 0, len(data), 22))
        f.write(data)


if __name__ == "__main__":
    icon(os.path.join(HERE, "close.ico"), plain)
    icon(os.path.join(HERE, "close_hot.ico"), hot)
    cursor(os.path.join(HERE, "hand.cur"))

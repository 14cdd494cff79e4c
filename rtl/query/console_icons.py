#!/usr/bin/env python3
"""Draws the results console's window icons into .ico files (32 x 32 and 16 x 16, 32 bits a pixel
with an alpha channel and the AND mask): a small screen with a title bar and, in its lower right
corner, the run state's sign: two bars (paused), a square (stopped), a triangle (running).

usage: console_icons.py OUTDIR   writes console_paused.ico, console_stopped.ico, console_running.ico
"""
import os
import struct
import sys

SAMPLES = 4  # per pixel and axis: the edges are smoothed

FRAME = (0x40, 0x40, 0x48)
TITLE = (0x20, 0x50, 0xA8)
SCREEN = (0x00, 0x00, 0x80)
TEXT = (0xE0, 0xE0, 0xE0)
BADGE_EDGE = (0x20, 0x20, 0x20)


def inside_polygon(x, y, pts):
    """Even-odd rule."""
    n, hit = len(pts), False
    for i in range(n):
        (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % n]
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def shapes(state):
    """The picture on a unit square, front last: (colour, test(x, y))."""
    def rect(x0, y0, x1, y1):
        return lambda x, y: x0 <= x < x1 and y0 <= y < y1

    def disc(cx, cy, r):
        return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 < r * r

    out = [
        (FRAME, rect(0.03, 0.06, 0.97, 0.90)),
        (TITLE, rect(0.06, 0.09, 0.94, 0.22)),
        (SCREEN, rect(0.06, 0.25, 0.94, 0.87)),
        (TEXT, rect(0.12, 0.33, 0.56, 0.39)),
        (TEXT, rect(0.12, 0.47, 0.44, 0.53)),
    ]
    # The sign on a disc in the lower right corner.
    cx, cy = 0.70, 0.70
    if state == "paused":
        face = (0xF0, 0xB0, 0x10)
        sign = [((0x20, 0x20, 0x20), rect(0.60, 0.58, 0.67, 0.82)), ((0x20, 0x20, 0x20), rect(0.73, 0.58, 0.80, 0.82))]
    elif state == "stopped":
        face = (0xD0, 0x20, 0x20)
        sign = [((0xFF, 0xFF, 0xFF), rect(0.60, 0.60, 0.80, 0.80))]
    else:
        face = (0x20, 0xA8, 0x30)
        tri = [(0.62, 0.57), (0.85, 0.70), (0.62, 0.83)]
        sign = [((0xFF, 0xFF, 0xFF), lambda x, y: inside_polygon(x, y, tri))]
    out.append((BADGE_EDGE, disc(cx, cy, 0.29)))
    out.append((face, disc(cx, cy, 0.26)))
    return out + sign


def render(state, size):
    """Rows top down of (r, g, b, a)."""
    layers = shapes(state)
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    colour = None
                    for c, test in layers:
                        if test(x, y):
                            colour = c
                    if colour:
                        r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            if a:
                row.append((r // a, g // a, b // a, a * 255 // (SAMPLES * SAMPLES)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def icon_image(rows):
    """The RT_ICON bytes: a 32-bit DIB of double height, rows bottom up, then the AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a < 128:  # transparent where the picture is not
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + colour + bytes(mask)


def ico(state):
    images = [icon_image(render(state, s)) for s in (32, 16)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, img in zip((32, 16), images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    return out + b"".join(images)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    for state in ("paused", "stopped", "running"):
        with open(os.path.join(sys.argv[1], "console_%s.ico" % state), "wb") as f:
            f.write(ico(state))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the icons of the info pane next to this script (32 bits with alpha):
- the info tab's images (24 x 16): tab_files.ico, tab_modules.ico, tab_exports.ico;
- the project tree's (19 x 19): project_file.ico (a page), project_missing.ico (the page crossed
  out: not on disk), project_query.ico (the page with a question mark);
- the modules tree's nineteen (16 x 16), in the image list's order: five module states (run-time
  library, outside references, loaded, needs recompiling, a used module needs recompiling), each
  plain and with embedded source (mod_*.ico, mod_*_src.ico), four symbol kinds exported and local
  (sym_*.ico, sym_*_local.ico) and the blank image (blank.ico);
- the sort arrows of the exports list's header (16 x 16): sort_up.ico, sort_down.ico."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_glyphs import HERE, icon  # noqa: E402

GREY = (90, 90, 90, 255)
WHITE = (255, 255, 255, 255)


def page_at(x, y, left, top, right, bottom):
    """A page with a folded top right corner inside the rectangle; None outside."""
    if not (left <= x <= right and top <= y <= bottom):
        return None
    fold = 4
    if x - left + (bottom - top) - (y - top) > (right - left) + (bottom - top) - fold:
        return None
    if x in (left, right) or y in (top, bottom) or x - left + (bottom - top) - (y - top) == (right - left) + (
            bottom - top) - fold:
        return GREY
    return WHITE


def project_page(x, y):
    c = page_at(x, y, 3, 1, 15, 17)
    if c == WHITE and 5 <= x <= 12 and y in (6, 8, 10, 12, 14):
        return (150, 150, 200, 255)
    return c


def project_missing(x, y):
    if 2 <= x <= 16 and 2 <= y <= 16 and abs(x - y) <= 0 or abs(x + y - 18) <= 0 and 2 <= x <= 16:
        return (210, 30, 30, 255)
    return project_page(x, y)


QUESTION = [
    ".###.",
    "#...#",
    "....#",
    "...#.",
    "..#..",
    "..#..",
    ".....",
    "..#..",
]


def project_query(x, y):
    c = page_at(x, y, 3, 1, 15, 17)
    qx, qy = x - 7, y - 6
    if c == WHITE and 0 <= qy < len(QUESTION) and 0 <= qx < 5 and QUESTION[qy][qx] == "#":
        return (30, 90, 200, 255)
    return c


def box(colour):
    """A module: a box of the state's colour with a darker edge."""
    dark = tuple(int(v * 0.55) for v in colour[:3]) + (255,)

    def at(x, y):
        if not (1 <= x <= 12 and 3 <= y <= 14):
            return None
        if x in (1, 12) or y in (3, 14):
            return dark
        if y == 6:
            return dark
        return colour
    return at


def with_source(base):
    """The module image with a small page at its lower right: the file embeds its source."""
    def at(x, y):
        c = page_at(x, y, 9, 8, 15, 15)
        return c if c else base(x, y)
    return at


def symbol(shape, colour, exported):
    fill = colour if exported else (200, 200, 200, 255)
    edge = tuple(int(v * 0.5) for v in colour[:3]) + (255,) if exported else GREY

    def at(x, y):
        inside, border = shape(x, y)
        if border:
            return edge
        if inside:
            return fill
        return None
    return at


def routine(x, y):  # a disc
    d = (x - 7.5) ** 2 + (y - 7.5) ** 2
    return d <= 30, 20 <= d <= 30


def square(x, y):
    inside = 3 <= x <= 12 and 3 <= y <= 12
    return inside, inside and (x in (3, 12) or y in (3, 12))


def diamond(x, y):
    d = abs(x - 7.5) + abs(y - 7.5)
    return d <= 6.5, 5.5 <= d <= 6.5


def record(x, y):  # a file name: a small page
    c = page_at(x, y, 3, 1, 12, 14)
    return c is not None, c == GREY


def tab_files(x, y):
    return page_at(x, y, 6, 1, 16, 14)


def tab_modules(x, y):
    return box((70, 140, 220, 255))(x - 5, y - 1)


def tab_exports(x, y):
    if 4 <= x <= 13 and 6 <= y <= 9:
        return (40, 150, 60, 255)
    if 13 <= x <= 19 and abs(y - 7.5) <= 19 - x:
        return (40, 150, 60, 255)
    return None


def arrow(up):
    def at(x, y):
        row = (y - 5) if up else (10 - y)
        if 0 <= row <= 5 and abs(x - 7.5) <= row + 0.5:
            return (80, 80, 80, 255)
        return None
    return at


MODULES = [
    ("mod_runtime", (220, 180, 40, 255)),
    ("mod_loaded", (70, 140, 220, 255)),
    ("mod_external", (150, 90, 200, 255)),
    ("mod_unusable", (210, 50, 50, 255)),
    ("mod_stale", (230, 130, 40, 255)),
]
SYMBOLS = [
    ("sym_routine", routine, (40, 150, 60, 255)),
    ("sym_type", square, (60, 110, 210, 255)),
    ("sym_constant", diamond, (200, 120, 30, 255)),
    ("sym_file", record, (140, 140, 60, 255)),
]


def main():
    out = lambda name: os.path.join(HERE, name + ".ico")  # noqa: E731
    icon(out("tab_files"), tab_files, 24, 16)
    icon(out("tab_modules"), tab_modules, 24, 16)
    icon(out("tab_exports"), tab_exports, 24, 16)
    icon(out("project_file"), project_page, 19, 19)
    icon(out("project_missing"), project_missing, 19, 19)
    icon(out("project_query"), project_query, 19, 19)
    for name, colour in MODULES:
        icon(out(name), box(colour))
        icon(out(name + "_src"), with_source(box(colour)))
    for name, shape, colour in SYMBOLS:
        icon(out(name), symbol(shape, colour, True))
        icon(out(name + "_local"), symbol(shape, colour, False))
    icon(out("blank"), lambda x, y: None)
    icon(out("sort_up"), arrow(True))
    icon(out("sort_down"), arrow(False))


if __name__ == "__main__":
    main()

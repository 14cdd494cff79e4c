#!/usr/bin/env python3
"""Writes the icons the registered file types show (16 x 16, 32 bits with alpha) next to this
script: type_source.ico (.Zq: a page with a blue band), type_project.ico (.ZqP: a page with a
green band and a second page behind it) and type_query.ico (.ZqQ: a page with an orange band
and a question mark)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_file_icons import page  # noqa: E402
from make_glyphs import HERE, icon  # noqa: E402


def banded(colour):
    def at(x, y):
        c = page(x, y)
        if c and c[:3] != (90, 90, 90) and 2 <= y <= 3:
            return colour
        return c
    return at


source = banded((40, 80, 200, 255))
green = banded((40, 150, 60, 255))
orange = banded((230, 130, 20, 255))


def project(x, y):
    c = green(x, y)
    if c is None and 1 <= x <= 2 and 3 <= y <= 15 or c is None and 1 <= x <= 10 and y == 15:
        return (120, 120, 120, 255)
    return c


QUESTION = {(6, 6), (7, 5), (8, 5), (9, 6), (9, 7), (8, 8), (7, 9), (7, 10), (7, 12)}


def query(x, y):
    if (x, y) in QUESTION:
        return (160, 80, 0, 255)
    return orange(x, y)


if __name__ == "__main__":
    icon(os.path.join(HERE, "type_source.ico"), source)
    icon(os.path.join(HERE, "type_project.ico"), project)
    icon(os.path.join(HERE, "type_query.ico"), query)

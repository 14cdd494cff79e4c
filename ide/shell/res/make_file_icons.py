#!/usr/bin/env python3
"""Writes the icons of the Windows dialog's rows next to this script (16 x 16, 32 bits with
alpha): file.ico (a page), file_changed.ico (the page with a red mark: unsaved changes) and
file_locked.ico (the page with a padlock: locked for a compile)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_glyphs import HERE, icon  # noqa: E402


def page(x, y):
    if not (3 <= x <= 12 and 1 <= y <= 14):
        return None
    if x + (14 - y) > 23:  # the folded corner
        return None
    border = x in (3, 12) or y in (1, 14) or x + (14 - y) == 23
    if border:
        return (90, 90, 90, 255)
    if 5 <= x <= 10 and y in (5, 7, 9, 11):
        return (150, 150, 200, 255)
    return (255, 255, 255, 255)


def changed(x, y):
    if 9 <= x <= 14 and 9 <= y <= 14:
        return (210, 30, 30, 255)
    return page(x, y)


def locked(x, y):
    if 8 <= x <= 14 and 10 <= y <= 15:
        return (200, 160, 20, 255)
    if 9 <= x <= 13 and 7 <= y <= 9 and (x in (9, 13) or y == 7):
        return (120, 120, 120, 255)
    return page(x, y)


if __name__ == "__main__":
    icon(os.path.join(HERE, "file.ico"), page)
    icon(os.path.join(HERE, "file_changed.ico"), changed)
    icon(os.path.join(HERE, "file_locked.ico"), locked)

#!/usr/bin/env python3
"""Writes the toolbar bitmaps next to this script (24 bits, 19 x 19 images side by side, the
button-face grey (192, 192, 192) as the transparent colour):
- tb_edit.bmp (135), tb_build.bmp (136), tb_debug.bmp (137), tb_file.bmp (138), tb_view.bmp
  (139): the bands' buttons in the bands' default order;
- tb_menu.bmp (140): the menu band's single blank image (its buttons show text only);
- tb_menus.bmp (134): the menus' images, the buttons of the File, Edit, Build, View and Debug
  bands in that order, then Close, Open Project, Save Project, Close Project and Select All.
The command ids of each bitmap's images are listed in BANDS; ../toolbar.rc repeats them as the
bitmaps' toolbar resources (check_rc() compares the two)."""
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 19

FACE = (192, 192, 192)
BLACK = (0, 0, 0)
DARK = (128, 128, 128)
LIGHT = (224, 224, 224)
WHITE = (255, 255, 255)
RED = (200, 0, 0)
GREEN = (0, 150, 0)
BLUE = (0, 0, 170)
CYAN = (0, 160, 200)
YELLOW = (255, 224, 80)
OCHRE = (150, 110, 0)
BROWN = (140, 80, 20)
NAVY = (30, 40, 120)


class Canvas:
    def __init__(self):
        self.px = [[FACE] * SIZE for _ in range(SIZE)]

    def set(self, x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def rect(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y0, c)
        self.line(x0, y1, x1, y1, c)
        self.line(x0, y0, x0, y1, c)
        self.line(x1, y0, x1, y1, c)

    def box(self, x0, y0, x1, y1, inside, edge=BLACK):
        self.fill(x0, y0, x1, y1, inside)
        self.rect(x0, y0, x1, y1, edge)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disc(self, cx, cy, r, c):
        for y in range(SIZE):
            for x in range(SIZE):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + r * 0.8:
                    self.set(x, y, c)

    def ring(self, cx, cy, r, c):
        for y in range(SIZE):
            for x in range(SIZE):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if (r - 0.5) ** 2 <= d <= (r + 0.5) ** 2 + 0.5:
                    self.set(x, y, c)

    def pattern(self, x0, y0, rows, colours):
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch in colours:
                    self.set(x0 + dx, y0 + dy, colours[ch])


# Parts that several images share.

def page(cv, x0=3, y0=1, x1=14, y1=17, lines=False):
    fold = 4
    cv.fill(x0, y0, x1, y1, WHITE)
    for y in range(y0, y0 + fold):
        for x in range(x1 - fold + 1 + (y - y0), x1 + 1):
            cv.set(x, y, FACE)
    cv.line(x0, y0, x1 - fold, y0, BLACK)
    cv.line(x0, y0, x0, y1, BLACK)
    cv.line(x0, y1, x1, y1, BLACK)
    cv.line(x1, y0 + fold, x1, y1, BLACK)
    cv.line(x1 - fold, y0, x1, y0 + fold, BLACK)
    cv.line(x1 - fold, y0, x1 - fold, y0 + fold, BLACK)
    cv.line(x1 - fold, y0 + fold, x1, y0 + fold, BLACK)
    if lines:
        for y in range(y0 + 6, y1 - 1, 2):
            cv.line(x0 + 2, y, x1 - 2, y, DARK)


def folder(cv, x0=1, y0=4, x1=16, y1=15):
    cv.box(x0, y0 + 2, x1, y1, YELLOW, OCHRE)
    cv.box(x0, y0, x0 + 5, y0 + 2, YELLOW, OCHRE)
    cv.line(x0 + 1, y0 + 3, x1 - 1, y0 + 3, WHITE)


def disk(cv, x0=2, y0=2, s=15):
    x1, y1 = x0 + s - 1, y0 + s - 1
    cv.box(x0, y0, x1, y1, NAVY, BLACK)
    cv.box(x0 + 2, y0, x1 - 2, y0 + s // 2 - 1, WHITE, BLACK)
    cv.box(x0 + 3, y1 - s // 3 + 1, x1 - 3, y1, LIGHT, BLACK)
    cv.fill(x1 - 5, y1 - s // 3 + 2, x1 - 4, y1 - 1, NAVY)


def cross(cv, x0, y0, n, c=RED):
    for i in range(n):
        cv.set(x0 + i, y0 + i, c)
        cv.set(x0 + i + 1, y0 + i, c)
        cv.set(x0 + n - 1 - i, y0 + i, c)
        cv.set(x0 + n - i, y0 + i, c)


def play(cv, x0, y0, h, c=GREEN):
    for i in range(h):
        half = min(i, h - 1 - i)
        cv.line(x0, y0 + i, x0 + half, y0 + i, c)


def stop(cv, x0, y0, n, c=RED):
    cv.box(x0, y0, x0 + n - 1, y0 + n - 1, c, (110, 0, 0))


def hammer(cv, ox=0, oy=0):
    for i in range(9):  # the handle, bottom left to the head
        cv.set(ox + 3 + i, oy + 16 - i, BROWN)
        cv.set(ox + 4 + i, oy + 16 - i, BROWN)
    cv.pattern(ox + 8, oy + 1, [
        "..####...",
        ".######..",
        "########.",
        ".########",
        "..######.",
        "...####..",
        "....##...",
    ], {"#": DARK})
    cv.line(ox + 10, oy + 1, ox + 15, oy + 6, BLACK)


def magnifier(cv, cx, cy, r=4):
    cv.disc(cx, cy, r, (200, 230, 255))
    cv.ring(cx, cy, r, BLACK)
    for i in range(4):
        cv.set(cx + r - 1 + i, cy + r - 1 + i, BLACK)
        cv.set(cx + r + i, cy + r - 1 + i, BLACK)
        cv.set(cx + r - 1 + i, cy + r + i, BLACK)


def bookmark(cv, x0=3, y0=6):
    cv.box(x0, y0, x0 + 12, y0 + 6, CYAN, NAVY)
    cv.set(x0, y0, FACE)
    cv.set(x0 + 12, y0, FACE)
    cv.set(x0, y0 + 6, FACE)
    cv.set(x0 + 12, y0 + 6, FACE)


def bug(cv, ox=0, oy=0):
    cv.pattern(ox + 2, oy + 2, [
        "#...#...#",
        ".#.###.#.",
        "..#####..",
        "#.#####.#",
        ".#######.",
        "..#####..",
        "#.#####.#",
        ".#.###.#.",
        "#...#...#",
    ], {"#": BLACK})
    cv.line(ox + 6, oy + 5, ox + 6, oy + 9, RED)


def window(cv, x0=1, y0=2, x1=17, y1=16):
    cv.box(x0, y0, x1, y1, WHITE, BLACK)
    cv.fill(x0 + 1, y0 + 1, x1 - 1, y0 + 2, BLUE)


FONT = {  # 3 x 5 letters
    "A": [".#.", "#.#", "###", "#.#", "#.#"],
    "B": ["##.", "#.#", "##.", "#.#", "##."],
    "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "X": ["#.#", "#.#", ".#.", "#.#", "#.#"],
    "M": ["#.#", "###", "###", "#.#", "#.#"],
    "O": [".#.", "#.#", "#.#", "#.#", ".#."],
    "V": ["#.#", "#.#", "#.#", "#.#", ".#."],
    "P": ["##.", "#.#", "##.", "#..", "#.."],
    "x": ["...", "#.#", ".#.", "#.#", "..."],
    "=": ["...", "###", "...", "###", "..."],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "0": ["###", "#.#", "#.#", "#.#", "###"],
    "F": ["###", "#..", "##.", "#..", "#.."],
}


def text(cv, x0, y0, s, c=BLACK):
    for i, ch in enumerate(s):
        cv.pattern(x0 + 4 * i, y0, FONT[ch], {"#": c})


def arrow_down(cv, x, y0, y1, c=BLUE):
    cv.line(x, y0, x, y1, c)
    cv.line(x + 1, y0, x + 1, y1, c)
    for i in range(1, 4):
        cv.line(x - i, y1 - i, x + 1 + i, y1 - i, c)


def arrow_up(cv, x, y0, y1, c=BLUE):
    cv.line(x, y0, x, y1, c)
    cv.line(x + 1, y0, x + 1, y1, c)
    for i in range(1, 4):
        cv.line(x - i, y0 + i, x + 1 + i, y0 + i, c)


def braces(cv):  # a block of code: the lines an arrow steps into, over or out of
    for y in (5, 8, 11, 14):
        cv.line(4, y, 14, y, DARK)
    cv.pattern(1, 4, ["##", "#.", "#.", "#.", "#.", "##", "#.", "#.", "#.", "#.", "##"],
               {"#": BLACK})
    cv.pattern(16, 4, ["##", ".#", ".#", ".#", ".#", "##", ".#", ".#", ".#", ".#", "##"],
               {"#": BLACK})


# The images, by command id.

def new_file(cv):
    page(cv)
    cv.pattern(11, 0, ["..#..", "#.#.#", ".###.", "#.#.#", "..#.."], {"#": (230, 170, 0)})


def open_file(cv):
    folder(cv)
    cv.line(9, 3, 13, 0, GREEN)
    cv.pattern(12, 0, ["###", ".##", "#.#"], {"#": GREEN})


def save(cv):
    disk(cv)


def save_all(cv):
    disk(cv, 0, 0, 13)
    disk(cv, 5, 5, 13)


def cut(cv):
    cv.line(5, 1, 10, 11, DARK)
    cv.line(13, 1, 8, 11, DARK)
    cv.line(6, 1, 11, 11, BLACK)
    cv.line(12, 1, 7, 11, BLACK)
    cv.ring(5, 14, 3, BLACK)
    cv.ring(13, 14, 3, BLACK)


def copy(cv):
    page(cv, 1, 1, 11, 13, True)
    page(cv, 7, 5, 17, 17, True)


def paste(cv):
    cv.box(2, 3, 13, 17, BROWN, BLACK)
    cv.box(5, 1, 10, 4, DARK, BLACK)
    page(cv, 8, 7, 17, 17, True)


def delete(cv):
    cross(cv, 3, 3, 12)


def whitespace(cv):
    cv.pattern(5, 2, [
        ".######",
        "####.#.",
        "####.#.",
        "####.#.",
        ".###.#.",
        "...#.#.",
        "...#.#.",
        "...#.#.",
        "...#.#.",
        "...#.#.",
        "...#.#.",
        "...#.#.",
        "..##.##",
    ], {"#": BLACK})
    cv.set(2, 15, BLUE)
    cv.set(15, 15, BLUE)


def undo(cv):
    cv.pattern(1, 3, [
        "....#.........",
        "...##.........",
        "..##########..",
        ".############.",
        "..##########.##",
        "...##......##.#",
        "....#.......##.",
        "............##.",
        "............##.",
        "...........##..",
        "..........##...",
        "........###....",
    ], {"#": BLUE})


def find(cv):
    magnifier(cv, 7, 7, 5)


def replace(cv):
    text(cv, 1, 1, "A")
    cv.line(6, 3, 11, 3, BLACK)
    cv.pattern(10, 2, ["#.", "##", "#."], {"#": BLACK})
    text(cv, 13, 1, "B", RED)
    magnifier(cv, 7, 11, 4)


def find_in_files(cv):
    folder(cv, 0, 2, 15, 13)
    magnifier(cv, 10, 10, 4)


def toggle_bookmark(cv):
    bookmark(cv)


def next_bookmark(cv):
    bookmark(cv, 1, 2)
    arrow_down(cv, 13, 8, 17, GREEN)


def previous_bookmark(cv):
    bookmark(cv, 1, 10)
    arrow_up(cv, 13, 1, 10, GREEN)


def clear_bookmarks(cv):
    bookmark(cv, 1, 3)
    bookmark(cv, 1, 11)
    cross(cv, 9, 6, 9)


def query(cv):
    cv.pattern(5, 1, [
        "..#####..",
        ".##...##.",
        "##.....##",
        ".......##",
        "......##.",
        ".....##..",
        "....##...",
        "....##...",
        "....##...",
        ".........",
        "....##...",
        "....##...",
    ], {"#": BLUE})
    cv.line(2, 17, 16, 17, DARK)


def compile_file(cv):
    page(cv, 1, 5, 10, 17, True)
    hammer(cv, 2, -1)


def compile_file_run(cv):
    compile_file(cv)
    play(cv, 11, 9, 9)


def compile_project(cv):
    folder(cv, 0, 8, 11, 17)
    hammer(cv, 2, -1)


def compile_project_run(cv):
    compile_project(cv)
    play(cv, 12, 9, 9)


def build_project(cv):
    hammer(cv, -1, 1)


def build_all(cv):
    hammer(cv, -3, 1)
    hammer(cv, 3, 1)


def abort_build(cv):
    cv.pattern(3, 3, [
        "...#######...",
        "..#########..",
        ".###########.",
        "#############",
        "#############",
        "#############",
        "#############",
        "#############",
        "#############",
        "#############",
        ".###########.",
        "..#########..",
        "...#######...",
    ], {"#": RED})
    cv.fill(6, 8, 12, 10, WHITE)


def installable(cv):
    cv.box(2, 7, 15, 17, (200, 150, 80), BROWN)
    cv.line(2, 7, 6, 3, BROWN)
    cv.line(15, 7, 11, 3, BROWN)
    cv.line(6, 3, 11, 3, BROWN)
    cv.line(8, 7, 8, 17, BROWN)
    cv.line(9, 7, 9, 17, BROWN)
    arrow_down(cv, 8, 0, 5, GREEN)


def info_window(cv):
    window(cv)
    cv.fill(2, 5, 6, 15, (200, 220, 255))
    cv.line(7, 5, 7, 15, BLACK)


def message_window(cv):
    window(cv)
    cv.fill(2, 11, 16, 15, (255, 255, 200))
    cv.line(2, 10, 16, 10, BLACK)
    cv.line(4, 13, 12, 13, DARK)


def windows(cv):
    window(cv, 0, 0, 11, 9)
    window(cv, 3, 4, 14, 13)
    window(cv, 6, 8, 17, 17)


def start_debug(cv):
    bug(cv)
    play(cv, 11, 8, 11)


def stop_debug(cv):
    bug(cv)
    stop(cv, 11, 11, 7)


def step_into(cv):
    braces(cv)
    arrow_down(cv, 8, 0, 11)


def step_over(cv):
    braces(cv)
    cv.line(4, 6, 6, 2, BLUE)
    cv.line(6, 2, 12, 2, BLUE)
    cv.line(12, 2, 14, 6, BLUE)
    cv.pattern(12, 5, ["#####", ".###.", "..#.."], {"#": BLUE})


def step_out(cv):
    braces(cv)
    arrow_up(cv, 8, 0, 12)


def run_to_cursor(cv):
    for y in (4, 8, 12, 16):
        cv.line(2, y, 9, y, DARK)
    cv.line(14, 2, 14, 16, BLACK)
    cv.line(12, 2, 16, 2, BLACK)
    cv.line(12, 16, 16, 16, BLACK)
    cv.line(2, 10, 10, 10, BLUE)
    cv.pattern(9, 8, ["#..", "##.", "###", "##.", "#.."], {"#": BLUE})


def breakpoint_toggle(cv):
    cv.disc(9, 9, 6, RED)
    cv.ring(9, 9, 6, (110, 0, 0))
    cv.set(7, 6, WHITE)
    cv.set(6, 7, WHITE)


def breakpoint_enable(cv):
    cv.ring(9, 9, 6, RED)
    cv.ring(9, 9, 5, RED)
    cv.line(3, 15, 15, 3, BLACK)


def go(cv):
    play(cv, 5, 2, 15)


def break_run(cv):
    cv.box(4, 3, 7, 15, BLUE, BLACK)
    cv.box(11, 3, 14, 15, BLUE, BLACK)


def view_breakpoints(cv):
    window(cv)
    for y in (6, 10, 14):
        cv.fill(3, y - 1, 5, y + 1, RED)
        cv.line(7, y, 15, y, DARK)


def registers(cv):
    window(cv)
    text(cv, 4, 5, "AX")
    text(cv, 4, 11, "BX", BLUE)


def memory(cv):
    cv.box(1, 4, 17, 14, (0, 120, 60), BLACK)
    for x in range(3, 16, 3):
        cv.fill(x, 6, x + 1, 12, BLACK)
        cv.set(x, 2, DARK)
        cv.set(x, 3, DARK)
        cv.set(x, 15, DARK)
        cv.set(x, 16, DARK)


def call_stack(cv):
    for i, y in enumerate((2, 7, 12)):
        cv.box(2 + i, y, 16 - i, y + 4, (255, 230, 160) if i else (255, 180, 100), BLACK)


def variables(cv):
    window(cv)
    text(cv, 3, 6, "x=")
    text(cv, 11, 6, "1", BLUE)
    cv.line(3, 13, 15, 13, DARK)


def disassembly(cv):
    window(cv)
    text(cv, 3, 6, "MOV", BLUE)
    cv.line(3, 12, 15, 12, DARK)
    cv.line(3, 14, 12, 14, DARK)


def close_file(cv):
    page(cv, 1, 1, 12, 17, True)
    cross(cv, 9, 9, 8)


def open_project(cv):
    folder(cv, 0, 4, 15, 15)
    text(cv, 7, 8, "P", BLUE)
    cv.pattern(13, 0, ["###", ".##", "#.#"], {"#": GREEN})


def save_project(cv):
    disk(cv, 0, 0, 14)
    cv.box(10, 9, 18, 18, YELLOW, OCHRE)
    text(cv, 13, 11, "P", BLUE)


def close_project(cv):
    folder(cv, 0, 2, 14, 13)
    text(cv, 5, 6, "P", BLUE)
    cross(cv, 9, 9, 8)


def select_all(cv):
    for i in range(2, 17):
        if i % 2 == 0:
            for x, y in ((i, 2), (i, 16), (2, i), (16, i)):
                cv.set(x, y, BLACK)
    cv.fill(5, 5, 13, 13, (40, 80, 200))
    for y in (7, 9, 11):
        cv.line(6, y, 12, y, WHITE)


def blank(cv):
    pass


# Each bitmap: resource id, file, command ids with their images in the bitmap's order.
FILE_BAND = [(40000, new_file), (40001, open_file), (40003, save), (40004, save_all)]
EDIT_BAND = [(40108, cut), (40109, copy), (40110, paste), (40104, delete), (40124, whitespace),
             (40101, undo), (40102, find), (40107, replace), (40115, find_in_files),
             (40120, toggle_bookmark), (40121, next_bookmark), (40122, previous_bookmark),
             (40123, clear_bookmarks), (40049, query)]
BUILD_BAND = [(40056, compile_file), (40060, compile_file_run), (40063, compile_project),
              (40061, compile_project_run), (40067, build_project), (40064, build_all),
              (40062, abort_build), (40441, installable)]
VIEW_BAND = [(40047, info_window), (40048, message_window), (40030, windows)]
DEBUG_BAND = [(40206, start_debug), (40207, stop_debug), (40201, step_into), (40202, step_over),
              (40203, step_out), (40204, run_to_cursor), (40227, breakpoint_toggle),
              (40214, breakpoint_enable), (40205, go), (40208, break_run),
              (40213, view_breakpoints), (40209, registers), (40210, memory), (40211, call_stack),
              (40212, variables), (40447, disassembly)]
MENU_EXTRA = [(40005, close_file), (40007, open_project), (40008, save_project),
              (40009, close_project), (40111, select_all)]

BANDS = [
    (134, "tb_menus.bmp", FILE_BAND + EDIT_BAND + BUILD_BAND + VIEW_BAND + DEBUG_BAND + MENU_EXTRA),
    (135, "tb_edit.bmp", EDIT_BAND),
    (136, "tb_build.bmp", BUILD_BAND),
    (137, "tb_debug.bmp", DEBUG_BAND),
    (138, "tb_file.bmp", FILE_BAND),
    (139, "tb_view.bmp", VIEW_BAND),
    (140, "tb_menu.bmp", [(0, blank)]),
]


def write_bmp(path, images):
    w, h = SIZE * len(images), SIZE
    stride = (w * 3 + 3) & ~3
    rows = b""
    for y in reversed(range(h)):
        row = bytearray()
        for cv in images:
            for x in range(SIZE):
                r, g, b = cv.px[y][x]
                row += bytes((b, g, r))
        rows += bytes(row) + b"\0" * (stride - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(head + info + rows)


def check_rc():
    """The toolbar resources in ../toolbar.rc must list the same command ids as BANDS."""
    with open(os.path.join(HERE, "..", "toolbar.rc")) as f:
        rc = f.read()
    for rid, _, images in BANDS:
        m = re.search(r"^%d TOOLBAR 19, 19\s*BEGIN(.*?)END" % rid, rc, re.S | re.M)
        if not m:
            raise SystemExit("toolbar.rc: no TOOLBAR %d" % rid)
        ids = [int(v) for v in re.findall(r"BUTTON\s+(\d+)", m.group(1))]
        want = [cmd for cmd, _ in images if cmd]
        if ids != want:
            raise SystemExit("toolbar.rc: TOOLBAR %d lists %s, the bitmap %s" % (rid, ids, want))


if __name__ == "__main__":
    for rid, name, images in BANDS:
        canvases = []
        for _, draw in images:
            cv = Canvas()
            draw(cv)
            canvases.append(cv)
        write_bmp(os.path.join(HERE, name), canvases)
    check_rc()

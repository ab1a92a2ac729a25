#!/usr/bin/env python3
"""Draws the 64 toolbar button images (tool00.png .. tool63.png) and the four map-history images
(maphist0.png .. maphist3.png: previous, next, previous inactive, next inactive), 16 x 16 each,
for this project.

Every button is a small pictogram of its group (network, map, picture, print, edit, view, tools,
options, stop) in the group's colour, with a short mark of its own in a 3 x 5 pixel font so that
buttons of one group can be told apart. Run from this folder; uses only the standard library.
"""
from make_icons import png  # the PNG writer of the unit icons

# 3 x 5 glyphs, rows top to bottom, "#" set.
FONT = {
    "A": ["###", "#.#", "###", "#.#", "#.#"], "B": ["##.", "#.#", "##.", "#.#", "##."],
    "C": ["###", "#..", "#..", "#..", "###"], "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "E": ["###", "#..", "##.", "#..", "###"], "F": ["###", "#..", "##.", "#..", "#.."],
    "G": ["###", "#..", "#.#", "#.#", "###"], "H": ["#.#", "#.#", "###", "#.#", "#.#"],
    "I": ["###", ".#.", ".#.", ".#.", "###"], "K": ["#.#", "#.#", "##.", "#.#", "#.#"],
    "L": ["#..", "#..", "#..", "#..", "###"], "M": ["#.#", "###", "###", "#.#", "#.#"],
    "N": ["##.", "#.#", "#.#", "#.#", "#.#"], "O": ["###", "#.#", "#.#", "#.#", "###"],
    "P": ["###", "#.#", "###", "#..", "#.."], "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "S": ["###", "#..", "###", "..#", "###"], "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "U": ["#.#", "#.#", "#.#", "#.#", "###"], "V": ["#.#", "#.#", "#.#", "#.#", ".#."],
    "W": ["#.#", "#.#", "###", "###", "#.#"], "X": ["#.#", "#.#", ".#.", "#.#", "#.#"],
    "+": ["...", ".#.", "###", ".#.", "..."], "-": ["...", "...", "###", "...", "..."],
    "<": ["..#", ".#.", "#..", ".#.", "..#"], ">": ["#..", ".#.", "..#", ".#.", "#.."],
    "?": ["###", "..#", ".##", "...", ".#."], "0": ["###", "#.#", "#.#", "#.#", "###"],
    "1": [".#.", "##.", ".#.", ".#.", "###"], "2": ["###", "..#", "###", "#..", "###"],
    "3": ["###", "..#", ".##", "..#", "###"],
}

# Button: (pictogram, mark).
BUTTONS = [
    ("net", "N"), ("open", "R"), ("save", "R"), ("save", "C"), ("gear", "R"), ("gear", "E"),
    ("map", "A"), ("map", "G"), ("gear", "M"), ("arrow", "<"), ("arrow", ">"),
    ("picture", "N"), ("open", "I"), ("save", "I"), ("gear", "I"),
    ("printer", ""),
    ("sheet", "C"), ("sheet", "L"), ("sheet", "N"), ("sheet", "M"), ("grid", ""), ("rings", ""),
    ("sheet", "O"), ("sheet", "R"), ("sheet", "W"), ("sheet", "E"), ("sheet", "K"), ("sheet", "G"),
    ("sheet", "S"), ("sheet", "D"), ("sheet", "+"), ("map", "F"), ("map", "U"),
    ("grid", "H"), ("globe", ""), ("peak", "+"), ("peak", "-"), ("net", "T"), ("net", "E"),
    ("net", "X"), ("eye", "V"), ("eye", "F"),
    ("link", ""), ("fan", "P"), ("fan", "C"), ("fan", "I"), ("fan", "F"), ("fan", "B"),
    ("fan", "R"), ("eye", "C"), ("eye", "H"), ("fan", "X"), ("fan", "H"), ("net", "M"),
    ("sheet", "B"), ("fan", "A"), ("sheet", "T"), ("link", "M"), ("sheet", "U"),
    ("gear", "G"), ("gear", "A"), ("gear", "W"), ("gear", "D"),
    ("stop", ""),
]

GROUP_OF = [1] * 6 + [2] * 5 + [3] * 4 + [4] + [5] * 17 + [6] * 9 + [7] * 17 + [8] * 4 + [9]
COLOUR = {1: (190, 30, 30), 2: (20, 130, 60), 3: (40, 60, 190), 4: (0, 120, 130), 5: (150, 110, 0),
          6: (30, 100, 180), 7: (170, 40, 60), 8: (0, 120, 130), 9: (220, 0, 0)}
assert len(BUTTONS) == 64 and len(GROUP_OF) == 64


class Canvas:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * 16 for _ in range(16)]

    def set(self, x, y, c):
        if 0 <= x < 16 and 0 <= y < 16:
            self.px[y][x] = c + (255,) if len(c) == 3 else c

    def rect(self, x0, y0, x1, y1, fill, edge=(0, 0, 0)):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                border = x in (x0, x1) or y in (y0, y1)
                if fill is not None or border:
                    self.set(x, y, edge if border else fill)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.set(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def disc(self, cx, cy, r, fill, edge=(0, 0, 0)):
        for y in range(16):
            for x in range(16):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if d <= r * r:
                    c = edge if d > (r - 1) ** 2 else fill
                    if c is not None:
                        self.set(x, y, c)

    def text(self, s, x, y, c):
        for k, ch in enumerate(s):
            for dy, row in enumerate(FONT[ch]):
                for dx, bit in enumerate(row):
                    if bit == "#":
                        self.set(x + 4 * k + dx, y + dy, c)


def pictogram(cv, kind, col):
    white, light = (255, 255, 255), tuple(min(255, v + 150) for v in col)
    if kind == "net":
        for a, b in (((3, 3), (12, 4)), ((3, 3), (6, 12)), ((12, 4), (6, 12))):
            cv.line(a[0], a[1], b[0], b[1], col)
        for x, y in ((3, 3), (12, 4), (6, 12)):
            cv.rect(x - 1, y - 1, x + 1, y + 1, col)
    elif kind == "open":
        cv.rect(1, 4, 14, 13, light, col)
        cv.rect(1, 2, 6, 4, light, col)
    elif kind == "save":
        cv.rect(1, 1, 14, 14, light, col)
        cv.rect(4, 1, 11, 5, white, col)
    elif kind == "gear":
        cv.disc(7.5, 7.5, 6.5, light, col)
        cv.disc(7.5, 7.5, 2, white, col)
    elif kind == "map":
        cv.rect(1, 2, 14, 13, (200, 235, 190), col)
        cv.line(2, 10, 6, 6, col)
        cv.line(6, 6, 9, 9, col)
        cv.line(9, 9, 13, 4, col)
    elif kind == "arrow":
        cv.rect(1, 1, 14, 14, light, col)
    elif kind == "picture":
        cv.rect(1, 2, 14, 13, (210, 230, 255), col)
        cv.disc(11, 5, 2, (250, 220, 0), (250, 220, 0))
    elif kind == "printer":
        cv.rect(3, 1, 12, 6, white, col)
        cv.rect(1, 6, 14, 11, light, col)
        cv.rect(3, 10, 12, 14, white, col)
        return
    elif kind == "sheet":
        cv.rect(2, 1, 13, 14, white, col)
    elif kind == "grid":
        cv.rect(1, 1, 14, 14, white, col)
        for v in (5, 10):
            cv.line(v, 1, v, 14, col)
            cv.line(1, v, 14, v, col)
        return
    elif kind == "rings":
        for r in (7, 5, 3):
            cv.disc(7.5, 7.5, r, None if r != 3 else light, col)
        return
    elif kind == "globe":
        cv.disc(7.5, 7.5, 7, (170, 210, 255), col)
        cv.line(2, 7, 13, 7, col)
        cv.line(7, 1, 7, 14, col)
        return
    elif kind == "peak":
        for y in range(3, 15):
            w = (y - 3) * 0.6
            for x in range(16):
                if abs(x - 7.5) <= w:
                    cv.set(x, y, (150, 120, 80))
    elif kind == "eye":
        cv.disc(7.5, 7.5, 6, white, col)
        cv.disc(7.5, 7.5, 2.5, col, col)
    elif kind == "link":
        cv.line(2, 13, 2, 4, col)
        cv.line(13, 13, 13, 4, col)
        cv.line(2, 4, 13, 4, (0, 160, 0))
        return
    elif kind == "fan":
        for y in range(16):
            for x in range(16):
                dx, dy = x - 2, 13 - y
                if dx >= 0 and dy >= 0 and dx * dx + dy * dy <= 150:
                    cv.set(x, y, light)
        cv.set(2, 13, col)
    elif kind == "stop":
        cv.disc(7.5, 7.5, 7, (220, 0, 0), (120, 0, 0))
        cv.rect(4, 6, 11, 9, white, white)
        return


def draw_button(k):
    kind, mark = BUTTONS[k]
    col = COLOUR[GROUP_OF[k]]
    cv = Canvas()
    pictogram(cv, kind, col)
    if mark:
        w = 4 * len(mark) - 1
        x, y = 15 - w, 10
        cv.rect(x - 1, y - 1, x + w, y + 5, (255, 255, 255), (255, 255, 255))
        cv.text(mark, x, y, (0, 0, 0))
    return cv.px


def draw_history(n):
    prev, active = n % 2 == 0, n < 2
    col = (20, 130, 60) if active else (160, 160, 160)
    cv = Canvas()
    for y in range(16):
        for x in range(16):
            d = abs(y - 7.5)
            head = (x - 1 >= d) if prev else (14 - x >= d)
            if head and 2 <= x <= 13 and d <= 6:
                cv.set(x, y, col)
    return cv.px


if __name__ == "__main__":
    for k in range(64):
        png("tool%02d.png" % k, draw_button(k))
    for n in range(4):
        png("maphist%d.png" % n, draw_history(n))

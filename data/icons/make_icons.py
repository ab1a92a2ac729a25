#!/usr/bin/env python3
"""Draws the 89 built-in 16 x 16 unit icons (unit00.png .. unit88.png) for this project, the
32 x 32 station icon ../antenna.png that the link's KML export names for both stations, and the
32 x 32 level dots ../dot_r.png, ../dot_g.png and ../dot_y.png that the route data's KML styles name.

Icon n has shape n // 11 (0..8: dot, square, diamond, triangle, mast, house, car, star, flag)
and colour n % 11. Run from this folder; uses only the standard library.
"""
import math
import struct
import zlib

COLOURS = [(220, 0, 0), (0, 150, 0), (0, 0, 220), (230, 200, 0), (230, 120, 0), (150, 0, 170),
           (0, 170, 190), (120, 70, 20), (90, 90, 90), (255, 255, 255), (0, 0, 0)]


def png(path, pixels):
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    open(path, "wb").write(data)


def inside(shape, x, y):
    cx, cy = x - 7.5, y - 7.5
    if shape == 0:
        return cx * cx + cy * cy <= 30
    if shape == 1:
        return abs(cx) <= 5.5 and abs(cy) <= 5.5
    if shape == 2:
        return abs(cx) + abs(cy) <= 7
    if shape == 3:
        return cy >= -6 and cy <= 6 and abs(cx) <= (cy + 6) * 0.6
    if shape == 4:  # mast with a base
        return (abs(cx) <= 1 and cy >= -7) or (cy >= 5 and abs(cx) <= 5) or (abs(cy + 4) <= 0.6 and abs(cx) <= 4)
    if shape == 5:  # house
        return (abs(cx) <= 5.5 and 0 <= cy <= 6.5) or (cy < 0 and cy >= -6.5 and abs(cx) <= cy + 7)
    if shape == 6:  # car
        return (abs(cx) <= 7 and -1 <= cy <= 3) or (abs(cx) <= 4 and -4 <= cy < -1) or \
               ((cx + 4) ** 2 + (cy - 4) ** 2 <= 3) or ((cx - 4) ** 2 + (cy - 4) ** 2 <= 3)
    if shape == 7:  # star
        a = math.atan2(cy, cx)
        r = math.hypot(cx, cy)
        return r <= 3.2 + 4.3 * (0.5 + 0.5 * math.cos(5 * (a + math.pi / 2)))
    if shape == 8:  # flag
        return (abs(cx + 5) <= 0.8) or (-5 <= cx <= 6 and -7 <= cy <= -1)
    return False


def outline(shape, x, y):
    if not inside(shape, x, y):
        return False
    return any(not inside(shape, x + dx, y + dy) or not (0 <= x + dx < 16 and 0 <= y + dy < 16)
               for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))


def antenna_pixels():
    """A lattice mast on a base with two radio waves either side of its tip, on transparency."""
    mast, wave = (40, 40, 40, 255), (0, 90, 220, 255)
    tip = (15.5, 7.0)
    rows = []
    for y in range(32):
        row = []
        for x in range(32):
            cx, cy = x + 0.5, y + 0.5
            half = 1.0 + (cy - tip[1]) * 0.22          # the mast widens toward its foot
            on_mast = tip[1] <= cy <= 29 and abs(abs(cx - tip[0]) - half) <= 0.75
            brace = tip[1] + 2 <= cy <= 29 and abs(cx - tip[0]) <= half and \
                abs((cy - tip[1]) % 6 - 3 - (cx - tip[0]) * 3 / max(half, 1)) <= 0.8
            base = 29 <= cy <= 31 and abs(cx - tip[0]) <= 9
            r = math.hypot(cx - tip[0], cy - tip[1])
            side = abs(math.atan2(cy - tip[1], cx - tip[0]))   # 0 right, pi left
            in_cone = side <= 0.75 or side >= math.pi - 0.75
            waves = in_cone and any(abs(r - rw) <= 0.8 for rw in (5.0, 9.0, 13.0))
            light = r <= 2.0
            if on_mast or brace or base:
                row.append(mast)
            elif light:
                row.append((220, 0, 0, 255))
            elif waves:
                row.append(wave)
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def dot_pixels(colour):
    """A filled disc of the level's colour with a black rim, on transparency."""
    rows = []
    for y in range(32):
        row = []
        for x in range(32):
            r = math.hypot(x + 0.5 - 16, y + 0.5 - 16)
            if r <= 11:
                row.append(colour + (255,))
            elif r <= 13:
                row.append((0, 0, 0, 255))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


if __name__ == "__main__":
    png("../antenna.png", antenna_pixels())
    for name, colour in (("r", (255, 0, 0)), ("g", (0, 255, 0)), ("y", (255, 255, 0))):
        png("../dot_%s.png" % name, dot_pixels(colour))
    for n in range(89):
        shape, colour = divmod(n, 11)
        base = COLOURS[colour]
        edge = (255, 255, 255) if colour == 10 else (0, 0, 0)
        rows = []
        for y in range(16):
            row = []
            for x in range(16):
                if outline(shape, x, y):
                    row.append(edge + (255,))
                elif inside(shape, x, y):
                    row.append(base + (255,))
                else:
                    row.append((0, 0, 0, 0))
            rows.append(row)
        png("unit%02d.png" % n, rows)

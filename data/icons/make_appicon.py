#!/usr/bin/env python3
"""Draws the program icon vnwbra.png (48 x 48, RGBA): a radio mast on a blue disc with two
wave arcs on each side. Run from this folder; uses only the standard library.
"""
import math
import struct
import zlib

N = 48


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    open(path, "wb").write(data)


def colour(x, y):
    cx, cy = x + 0.5 - N / 2, y + 0.5 - N / 2
    r = math.hypot(cx, cy)
    if r > N / 2 - 0.5:
        return (0, 0, 0, 0)
    # mast: a narrow triangle from the top centre to the bottom, with a cross bar
    top, bottom = -15.0, 17.0
    if top <= cy <= bottom:
        half = 1.0 + (cy - top) / (bottom - top) * 6.0
        if abs(cx) <= half and (abs(abs(cx) - half) < 1.6 or abs(cy - 4) < 1.0 or abs(cy + 6) < 0.9):
            return (255, 255, 255, 255)
    # waves: arcs around the mast top
    d = math.hypot(cx, cy - top)
    if abs(cx) > 4 and cy < 2 and (abs(d - 9) < 1.1 or abs(d - 15) < 1.1):
        return (255, 220, 60, 255)
    if r > N / 2 - 2.5:
        return (10, 40, 110, 255)
    return (30, 90, 190, 255)


png("vnwbra.png", [[colour(x, y) for x in range(N)] for y in range(N)])

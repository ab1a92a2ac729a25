#!/usr/bin/env python3
"""Writes the sample network sample.net and its elevation map sample.map.

The map is synthetic: a gently sloping plateau with one hill north-east of the centre and one
valley south-west of it. Five units stand on and around them. Both files are written byte by
byte from their layouts (little-endian, texts in code page 1252):

  sample.map  magic float 5000.0, width and height (int32), the 50-byte parameter block, the
              34-byte corners, the altitude grid (int16, southern row first, west to east), then
              a 1 x 1 land-cover block.
  sample.net  version float 4000.0, counts, unit / system records, roles, systems per member,
              network records, plot settings, map name, picture list, then the optional items of
              the version 4000 layout.

Run it from any folder: python3 data/samples/make_samples.py
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

CENTER_LON = -47.0
CENTER_LAT = -22.5
SIZE_KM = 30.0          # north-south extent
WIDTH, HEIGHT = 240, 180  # cells


def cp1252(text, width=None):
    b = text.encode("cp1252")
    if width is not None:
        b = b[:width].ljust(width, b" ")
    return b


def var_text(text):
    b = cp1252(text)
    return struct.pack("<h", len(b)) + b


def altitude(x, y):
    """Altitude in metres of cell (x, y), x west to east, y south to north."""
    base = 620.0 + 0.4 * x - 0.2 * y
    hx, hy = 0.70 * WIDTH, 0.65 * HEIGHT       # the hill
    hill = 680.0 * math.exp(-(((x - hx) / 22.0) ** 2 + ((y - hy) / 20.0) ** 2))
    vx, vy = 0.30 * WIDTH, 0.35 * HEIGHT       # the valley, running south-west to north-east
    u = ((x - vx) + (y - vy)) / math.sqrt(2.0)
    v = ((x - vx) - (y - vy)) / math.sqrt(2.0)
    valley = -300.0 * math.exp(-((u / 55.0) ** 2 + (v / 9.0) ** 2))
    return int(round(base + hill + valley))


def corners():
    """Corner positions as the map model computes them from centre, size and grid bounds."""
    pi = 3.14159265358979
    d_lat = SIZE_KM / 6367.0 / (pi / 180.0)
    d_lon = d_lat / (HEIGHT - 1) * (WIDTH - 1) / math.cos(CENTER_LAT * pi / 180.0)
    west, east = CENTER_LON - d_lon / 2, CENTER_LON + d_lon / 2
    south, north = CENTER_LAT - d_lat / 2, CENTER_LAT + d_lat / 2
    return west, east, south, north


def cell_of(lon, lat):
    west, east, south, north = corners()
    return (lon - west) / (east - west) * (WIDTH - 1), (lat - south) / (north - south) * (HEIGHT - 1)


def position_of(x, y):
    west, east, south, north = corners()
    return west + x / (WIDTH - 1) * (east - west), south + y / (HEIGHT - 1) * (north - south)


def write_map(path):
    grid = [[altitude(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]
    flat = [a for row in grid for a in row]
    lo, hi, mean = min(flat), max(flat), sum(flat) / len(flat)
    header = struct.pack(
        "<fffhfffffBBfffBB",
        CENTER_LON, CENTER_LAT, SIZE_KM,
        5,            # rainbow drawing
        30.0, 70.0,   # contrast, brightness (percent)
        float(lo), float(hi),  # colour range: the grid's own, so that the relative scale spans it
        335.0,        # light azimuth
        2,            # contour lines every 100 m
        0,            # options
        float(lo), float(hi), float(mean),
        0, ord(" "))
    assert len(header) == 50
    west, east, south, north = corners()
    corner_block = struct.pack("<ffffffffh", west, east, east, west, north, north, south, south, 0)
    assert len(corner_block) == 34
    out = bytearray(struct.pack("<f", 5000.0))
    out += struct.pack("<ii", WIDTH, HEIGHT) + header + corner_block
    for row in grid:  # southern row first
        out += struct.pack("<%dh" % WIDTH, *row)
    out += struct.pack("<ii", 1, 1) + b"\x00"
    with open(path, "wb") as f:
        f.write(out)
    return grid


# Units: name, cell (x, y), icon byte, role, system, description.
UNITS = [
    ("Repetidora Morro", (0.70, 0.65), 10, 2, 1, "Repetidora no alto do morro"),
    ("Base Vale", (0.30, 0.35), 0, 0, 1, "Base no fundo do vale"),
    ("Estação Norte", (0.45, 0.88), 1, 1, 2, ""),
    ("Estação Leste", (0.92, 0.30), 1, 1, 2, ""),
    ("Móvel 1", (0.12, 0.70), 40, 1, 2, "Viatura"),
]

SYSTEMS = [
    # power W, threshold dBm, line loss dB, gain dBi, height m, name
    (25.0, -110.0, 1.5, 6.0, 30.0, "Rádio fixo VHF 25 W"),
    (5.0, -107.0, 0.5, 2.15, 1.5, "Portátil VHF 5 W"),
]


def write_net(path, grid):
    nets, units, systems = 1, len(UNITS), len(SYSTEMS)
    out = bytearray(struct.pack("<fhhh", 4000.0, nets, units, systems))
    for name, (fx, fy), _icon, _role, _sys, _text in UNITS:
        x, y = fx * (WIDTH - 1), fy * (HEIGHT - 1)
        lon, lat = position_of(x, y)
        elev = float(grid[int(round(y))][int(round(x))])
        out += struct.pack("<fffhBBii", lon, lat, elev, 1, 0, 0, 0xFFFFFF, 0) + cp1252(name, 20)
    for power, thr, loss, gain, height, name in SYSTEMS:
        out += struct.pack("<fffff", power, thr, loss, gain, height) + cp1252(name, 30)
    # (network, unit) tables, all networks of unit 1 first: one network here.
    for _n, _c, _i, role, _s, _t in UNITS:
        out += struct.pack("<B", 0x80 | role)          # member, role
    for _n, _c, _i, _r, system, _t in UNITS:
        out += struct.pack("<h", system)
    out += struct.pack("<ffhfffhhfffhh", 150.0, 156.0, 1, 15.0, 0.005, 301.0, 5, 0, 50.0, 50.0, 70.0,
                       2, 0x100 | 0) + cp1252("Rede VHF de exemplo", 30)
    out += struct.pack("<fffff", 30.0, 0.0, 360.0, 1.0, 0.0) + cp1252("omni.ant", 20)
    out += struct.pack("<hfhihifffi", 1, -100.0, 1, 0, 0, 0, 2.0, 2.0, 0.0, 0)
    out += var_text("sample.map")
    out += var_text("sample.bmp") + struct.pack("<h", 0)  # one picture, then the list's end
    out += struct.pack("<%df" % units, *([0.0] * units))   # antenna heights: the systems'
    out += bytes(icon for _n, _c, icon, _r, _s, _t in UNITS)
    out += struct.pack("<%df" % systems, *([0.0] * systems))
    out += bytes([175, 181, 129]) + struct.pack("<i", 0)     # link colours, two-ray mode
    out += struct.pack("<d", 0.0)                            # urban / forest loss
    out += struct.pack("<h", systems) + b"".join(var_text("") for _ in SYSTEMS)
    out += struct.pack("<%dh" % units, *([0] * units))       # antenna azimuths
    out += struct.pack("<h", units) + b"".join(var_text(t) for *_x, t in UNITS)
    out += struct.pack("<hh", nets, units) + struct.pack("<%dh" % units, *([0] * units))
    out += struct.pack("<hh", 4000, 0) + var_text("")
    with open(path, "wb") as f:
        f.write(out)


def colour_of(a, lo, hi):
    """Hypsometric tint: green lowlands through ochre to pale brown summits."""
    stops = [(0.0, (60, 130, 70)), (0.35, (150, 180, 90)), (0.65, (200, 170, 110)), (1.0, (245, 235, 220))]
    t = 0.0 if hi <= lo else (a - lo) / (hi - lo)
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            f = (t - t0) / (t1 - t0)
            return tuple(c0[i] + (c1[i] - c0[i]) * f for i in range(3))
    return stops[-1][1]


def write_picture(path_bmp, path_dat, grid):
    """The map as a shaded 24-bit BMP with its map-picture side file (light from the north-west)."""
    flat = [a for row in grid for a in row]
    lo, hi = min(flat), max(flat)
    cell_m = SIZE_KM * 1000.0 / (HEIGHT - 1)
    row_bytes = (WIDTH * 3 + 3) // 4 * 4
    pixels = bytearray()
    for y in range(HEIGHT):  # BMP rows run bottom-up: the southern row first, as the grid
        row = bytearray()
        for x in range(WIDTH):
            dzdx = (grid[y][min(x + 1, WIDTH - 1)] - grid[y][max(x - 1, 0)]) / (2 * cell_m)
            dzdy = (grid[min(y + 1, HEIGHT - 1)][x] - grid[max(y - 1, 0)][x]) / (2 * cell_m)
            # Surface normal against a light 45 degrees up from the north-west.
            nx, ny, nz = -dzdx * 3, -dzdy * 3, 1.0
            n = math.sqrt(nx * nx + ny * ny + nz * nz)
            lx, ly, lz = -0.5, 0.5, 0.7071
            shade = max(0.0, (nx * lx + ny * ly + nz * lz) / n)
            r, g, b = colour_of(grid[y][x], lo, hi)
            k = 0.45 + 0.75 * shade
            row += bytes((min(255, int(b * k)), min(255, int(g * k)), min(255, int(r * k))))
        pixels += row + b"\x00" * (row_bytes - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path_bmp, "wb") as f:
        f.write(header + info + pixels)
    # The side file of a map picture of sample.map (kind 1): the corners, the map as its source,
    # then how the picture was drawn (mode, colour range high and low, light, contrast, brightness,
    # contour bits, options, cities, lowest, highest and mean altitude) and no object folder.
    # So the views and map tools take the picture as the map's own, with no composing first. The
    # tint above is this script's, not one of the program's draw modes: the colour range 0..0 says
    # so (values that draw no map), and the picture is its own ground. The light is the shading's
    # (from the north-west), and there are no contour lines on it.
    west, east, south, north = corners()
    lines = ["1"] + ["%.6f,%.6f" % c for c in ((west, north), (east, north), (east, south), (west, south))]
    lines.append("sample.map")
    lo, hi, mean = min(flat), max(flat), sum(flat) / len(flat)
    lines += ["5", "0", "0", "315", "30", "70", "0", "0", "0", "%g" % lo, "%g" % hi, "%.4f" % mean, '""']
    with open(path_dat, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp1252"))


if __name__ == "__main__":
    g = write_map(os.path.join(HERE, "sample.map"))
    write_net(os.path.join(HERE, "sample.net"), g)
    write_picture(os.path.join(HERE, "sample.bmp"), os.path.join(HERE, "sample.dat"), g)

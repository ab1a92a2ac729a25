#!/usr/bin/env python3
"""Draws the built-in world picture, worldmap.png: 721 x 361 pixels, plate carree, half a degree a
pixel, column 0 at 180 W and row 0 at 90 N (pixel centres on the half-degree grid).

Source: Natural Earth 1:50m admin-0 countries (public domain), as the TopoJSON file
countries-50m.json of the npm package world-atlas (version pinned below). The script fetches the
package once with `npm pack` into a temporary folder and reads that one JSON file straight out of
the tarball; none of the package's code is run or even unpacked. A tarball or the JSON file itself
may be named on the command line instead (no network then).

Picture: land (the "land" object, the merged countries) over sea, with a coverage blend at the
coasts (4 x 4 samples a pixel, even-odd fill of the rings); country borders (the arcs that two
countries share) in a darker land colour; a graticule every 15 degrees, the equator, the tropics
and the polar circles. Natural Earth's land polygons leave the Caspian Sea open but cover the
large lakes, which come from a short table of outlines below (about a degree of accuracy: the
lakes a world overview should show).

Python 3 standard library only. Run:  python3 make_worldmap.py [world-atlas.tgz | countries-50m.json]
(writes worldmap.png beside the script).
"""
import json
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from npmdata import package_member  # noqa: E402  (data/npmdata.py, shared with make_cities.py)

PACKAGE = "world-atlas@2.0.2"
MEMBER = "package/countries-50m.json"

W, H = 721, 361
SAMPLES = 4  # sub-rows and sub-columns a pixel
SEA = (62, 110, 178)
LAND = (150, 176, 110)
BORDER = (112, 128, 84)
GRID = (120, 150, 200)
GRID_LAND = (128, 150, 96)
EQUATOR = (255, 255, 255)
TROPIC = (235, 220, 120)
POLAR = (200, 230, 255)

# The large lakes, (longitude, latitude) in degrees, east and north positive; filled as water over
# the land.
LAKES = {
    "superior": [(-92.1, 46.7), (-90.4, 46.6), (-87.6, 46.4), (-84.6, 46.5), (-84.8, 47.9),
                 (-86.5, 48.8), (-88.5, 48.4), (-89.6, 48.0), (-92.1, 46.7)],
    "michigan": [(-87.8, 41.6), (-86.6, 41.8), (-86.3, 43.3), (-86.5, 44.9), (-85.0, 45.8),
                 (-86.3, 45.9), (-87.6, 44.8), (-87.9, 43.0), (-87.8, 41.6)],
    "huron": [(-82.4, 43.0), (-81.7, 44.3), (-81.3, 45.3), (-80.2, 45.0), (-81.0, 46.1),
              (-84.0, 46.2), (-84.5, 45.8), (-83.5, 45.3), (-83.3, 44.2), (-82.4, 43.0)],
    "erie": [(-83.4, 41.7), (-81.5, 41.5), (-79.0, 42.6), (-79.2, 42.9), (-81.4, 42.6),
             (-83.1, 42.0), (-83.4, 41.7)],
    "ontario": [(-79.8, 43.3), (-78.0, 43.4), (-76.3, 43.5), (-76.2, 44.2), (-77.5, 44.0),
                (-79.4, 43.7), (-79.8, 43.3)],
    "winnipeg": [(-97.2, 50.4), (-96.3, 51.4), (-97.7, 53.8), (-99.0, 53.8), (-98.0, 52.5),
                 (-97.2, 50.4)],
    "great_bear": [(-125.0, 64.9), (-120.5, 65.3), (-118.7, 66.6), (-121.0, 67.0), (-124.0, 66.5),
                   (-125.0, 64.9)],
    "great_slave": [(-117.0, 60.9), (-113.5, 61.0), (-110.5, 62.4), (-112.0, 62.8),
                    (-116.0, 61.8), (-117.0, 60.9)],
    "nicaragua": [(-86.0, 12.1), (-85.1, 11.1), (-84.7, 11.1), (-85.3, 12.0), (-86.0, 12.1)],
    "titicaca": [(-70.0, -15.3), (-69.3, -15.2), (-68.6, -16.3), (-69.6, -16.0), (-70.0, -15.3)],
    "victoria": [(32.0, 0.1), (32.6, 0.35), (33.3, 0.45), (34.1, 0.0), (34.0, -0.6), (33.8, -1.5),
                 (33.5, -2.1), (32.9, -2.5), (32.0, -2.7), (31.7, -1.8), (31.8, -0.8), (32.0, 0.1)],
    "tanganyika": [(29.2, -3.4), (29.6, -3.4), (30.4, -5.5), (31.1, -8.5), (30.6, -8.7),
                   (29.7, -7.2), (29.3, -5.2), (29.2, -3.4)],
    "malawi": [(34.2, -9.5), (34.7, -9.6), (35.3, -13.0), (34.6, -14.3), (34.4, -12.0),
               (34.2, -9.5)],
    "chad": [(13.6, 13.0), (14.5, 13.4), (14.9, 13.9), (14.0, 14.0), (13.4, 13.6), (13.6, 13.0)],
    "turkana": [(35.9, 2.5), (36.4, 2.5), (36.5, 4.0), (36.0, 4.5), (35.9, 2.5)],
    "volta": [(-0.1, 6.3), (0.2, 6.6), (-0.2, 8.1), (-1.4, 8.6), (-0.8, 7.5), (-0.1, 6.3)],
    "ladoga": [(30.0, 60.1), (31.8, 60.2), (32.9, 61.0), (31.0, 61.7), (30.0, 61.0), (30.0, 60.1)],
    "onega": [(34.8, 60.9), (36.4, 61.2), (36.0, 62.8), (34.8, 62.5), (34.8, 60.9)],
    "vanern": [(12.4, 58.4), (14.1, 58.7), (13.5, 59.3), (12.6, 59.2), (12.4, 58.4)],
    "aral": [(58.3, 44.0), (59.4, 44.5), (61.0, 45.3), (61.7, 46.4), (60.5, 46.6), (59.0, 45.9),
             (58.3, 44.0)],
    "balkhash": [(73.6, 45.0), (74.4, 46.3), (77.0, 46.4), (79.2, 46.6), (78.4, 46.0),
                 (75.0, 45.8), (73.6, 45.0)],
    "baikal": [(103.7, 51.6), (105.3, 51.8), (108.0, 53.0), (109.5, 55.0), (110.0, 55.7),
               (109.2, 55.8), (107.3, 53.6), (105.0, 52.3), (103.7, 51.6)],
    "issyk_kul": [(76.2, 42.3), (78.3, 42.0), (78.3, 42.6), (76.5, 42.8), (76.2, 42.3)],
    "tonle_sap": [(103.6, 12.6), (104.5, 12.6), (104.6, 13.1), (103.8, 13.2), (103.6, 12.6)],
}


def lonlat_to_xy(lon, lat):
    """Picture coordinates in pixels; pixel (c, r) covers c - 0.5 .. c + 0.5 and r - 0.5 .. r + 0.5."""
    return (lon + 180.0) * 2.0, (90.0 - lat) * 2.0


def fetch_topology(source):
    """The parsed countries-50m.json: from npm pack, or the named tarball or JSON file."""
    return json.loads(package_member(PACKAGE, MEMBER, source).decode("utf-8"))


def decode_arcs(topo):
    """Arcs as lists of (lon, lat): quantised positions, delta-coded, scaled by the transform."""
    (sx, sy), (tx, ty) = topo["transform"]["scale"], topo["transform"]["translate"]
    arcs = []
    for arc in topo["arcs"]:
        x = y = 0
        pts = []
        for dx, dy in arc:
            x += dx
            y += dy
            pts.append((x * sx + tx, y * sy + ty))
        arcs.append(pts)
    return arcs


def ring_points(arcs, ring):
    """A ring's points from its arc indices (a negative index ~i is arc i reversed)."""
    pts = []
    for i in ring:
        seg = arcs[i] if i >= 0 else arcs[~i][::-1]
        pts.extend(seg if not pts else seg[1:])  # consecutive arcs share their end point
    return pts


def polygons_of(geometry):
    if geometry["type"] == "Polygon":
        return [geometry["arcs"]]
    if geometry["type"] == "MultiPolygon":
        return geometry["arcs"]
    return []


def wrapped(rings):
    """The rings in picture pixels, each made continuous across the 180th meridian (a step of more
    than half the world in longitude is the same meridian reached from the other side), plus copies
    shifted by the world's width for each ring that reaches beyond an edge of the picture."""
    out = []
    for ring in rings:
        poly, shift, prev = [], 0.0, None
        for lon, lat in ring:
            if prev is not None and lon + shift - prev > 180:
                shift -= 360
            elif prev is not None and lon + shift - prev < -180:
                shift += 360
            prev = lon + shift
            poly.append(lonlat_to_xy(prev, lat))
        if shift != 0:
            # A ring around a pole (Antarctica) ends a world's width from where it began: close it
            # along the picture's edge beyond that pole.
            beyond = H + 1.0 if sum(lat for _, lat in ring) < 0 else -2.0
            poly += [(poly[-1][0], beyond), (poly[0][0], beyond)]
        out.append(poly)
        xs = [x for x, _ in poly]
        for k in range(1, 3):
            if min(xs) + 720.0 * (k - 1) < -0.5:
                out.append([(x + 720.0 * k, y) for x, y in poly])
            if max(xs) - 720.0 * (k - 1) > W - 0.5:
                out.append([(x - 720.0 * k, y) for x, y in poly])
    return out


def coverage(rings):
    """Fraction 0..1 of each pixel inside the rings (even-odd), from SAMPLES x SAMPLES samples."""
    sub_rows = [[] for _ in range(H * SAMPLES)]
    for poly in wrapped(rings):
        for (x0, y0), (x1, y1) in zip(poly, poly[1:] + poly[:1]):
            if y0 == y1:
                continue
            lo, hi = min(y0, y1), max(y0, y1)
            # Sample row k lies at y = (k + 0.5) / SAMPLES - 0.5.
            k0 = max(0, int((lo + 0.5) * SAMPLES - 0.5) - 1)
            k1 = min(H * SAMPLES - 1, int((hi + 0.5) * SAMPLES - 0.5) + 1)
            for k in range(k0, k1 + 1):
                yc = (k + 0.5) / SAMPLES - 0.5
                if lo <= yc < hi:
                    sub_rows[k].append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
    cov = []
    weight = 1.0 / SAMPLES
    for r in range(H):
        diff = [0.0] * (W + 1)
        for k in range(r * SAMPLES, (r + 1) * SAMPLES):
            xs = sorted(sub_rows[k])
            for a, b in zip(xs[0::2], xs[1::2]):
                # In u = x + 0.5, pixel c covers u in [c, c + 1).
                ua, ub = max(0.0, a + 0.5), min(float(W), b + 0.5)
                if ub <= ua:
                    continue
                ia, ib = int(ua), int(ub)
                if ia == ib:
                    diff[ia] += (ub - ua) * weight
                    diff[ia + 1] -= (ub - ua) * weight
                    continue
                # Partial first pixel, whole pixels ia + 1 .. ib - 1, partial last pixel.
                diff[ia] += (ia + 1 - ua) * weight
                diff[ia + 1] -= (ia + 1 - ua) * weight
                diff[ia + 1] += weight
                diff[ib] -= weight
                if ib < W:
                    diff[ib] += (ub - ib) * weight
                    diff[ib + 1] -= (ub - ib) * weight
        row, acc = [], 0.0
        for c in range(W):
            acc += diff[c]
            row.append(min(1.0, max(0.0, acc)))
        cov.append(row)
    return cov


def border_arcs(topo, arcs):
    """The arcs two countries share: the land borders."""
    users = {}
    for n, geom in enumerate(topo["objects"]["countries"]["geometries"]):
        for poly in polygons_of(geom):
            for ring in poly:
                for i in ring:
                    users.setdefault(i if i >= 0 else ~i, set()).add(n)
    return [arcs[i] for i, who in sorted(users.items()) if len(who) > 1]


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def draw(topo):
    arcs = decode_arcs(topo)
    land_rings = []
    for geom in topo["objects"]["land"]["geometries"]:
        for poly in polygons_of(geom):
            land_rings.extend(ring_points(arcs, ring) for ring in poly)
    land = coverage(land_rings)
    lakes = coverage(list(LAKES.values()))
    cover = [[land[r][c] * (1.0 - lakes[r][c]) for c in range(W)] for r in range(H)]
    img = [[mix(SEA, LAND, cover[r][c]) for c in range(W)] for r in range(H)]

    # Borders: each segment sampled every quarter pixel, the pixels it passes drawn half-strength
    # toward the border colour (once each), only where the pixel is mostly land.
    marked = set()
    for arc in border_arcs(topo, arcs):
        pts = [lonlat_to_xy(lon, lat) for lon, lat in arc]
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            steps = max(1, int(max(abs(x1 - x0), abs(y1 - y0)) * 4))
            for s in range(steps + 1):
                t = s / steps
                c, r = int(round(x0 + (x1 - x0) * t)), int(round(y0 + (y1 - y0) * t))
                if 0 <= c < W and 0 <= r < H and cover[r][c] > 0.5:
                    marked.add((r, c))
    for r, c in marked:
        img[r][c] = mix(img[r][c], BORDER, 0.6)

    def grid_colour(r, c):
        return GRID_LAND if cover[r][c] >= 0.5 else GRID

    def hline(lat, colour, dashed=False):
        row = int(round(lonlat_to_xy(0, lat)[1]))
        for c in range(W):
            if not dashed or (c // 4) % 2 == 0:
                img[row][c] = colour

    for deg in range(-180, 181, 15):
        col = int(lonlat_to_xy(deg, 0)[0])
        for r in range(H):
            img[r][col] = grid_colour(r, col)
    for deg in range(-90, 91, 15):
        row = int(lonlat_to_xy(0, deg)[1])
        for c in range(W):
            img[row][c] = grid_colour(row, c)
    hline(23.44, TROPIC, dashed=True)
    hline(-23.44, TROPIC, dashed=True)
    hline(66.56, POLAR, dashed=True)
    hline(-66.56, POLAR, dashed=True)
    hline(0.0, EQUATOR)
    return img


def write_png(path, img):
    raw = bytearray()
    for row in img:
        raw.append(0)
        for r, g, b in row:
            raw += bytes((r, g, b))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(png)
    os.replace(tmp, path)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    topology = fetch_topology(sys.argv[1] if len(sys.argv) > 1 else "")
    write_png(os.path.join(here, "worldmap.png"), draw(topology))

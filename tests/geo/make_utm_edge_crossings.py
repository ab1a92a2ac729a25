#!/usr/bin/python3
# Writes utm_pyproj_edges.h: the WGS84 UTM crossings of a 20 km grid on pictures centred on a zone
# edge (at the equator and at 60 N) and at 80 N and 80 S, each in the zone of its centre, from
# pyproj (PROJ) as an independent inverse. Every crossing lying on the picture 0.02 degree inside
# its edges. Run: /usr/bin/python3 make_utm_edge_crossings.py > utm_pyproj_edges.h
import math
import pyproj

# name, lonW, lonE, latS, latN (the grid's zone is the centre's, its hemisphere the centre's)
CASES = [
    ("kEdgeEquator", -50.0, -46.0, -1.1, 0.9),
    ("kEdge60N", 4.0, 8.0, 59.0, 61.0),
    ("kEdge80N", 3.0, 9.0, 79.0, 81.0),
    ("kEdge80S", -51.0, -45.0, -81.0, -79.0),
]
SPACING = 20000
INSIDE = 0.02


def zone_of(lon):
    return int(math.floor((lon + 180) / 6)) + 1


print("#pragma once")
print("// Written by make_utm_edge_crossings.py (pyproj %s, PROJ %s): WGS84 UTM crossings of the 20 km"
      % (pyproj.__version__, pyproj.proj_version_str))
print("// grid in the zone of each picture's centre, on pictures centred on a zone edge and at 80 N and S.")
print('#include "utm_pyproj_crossings.h"')
print()
print("namespace utmref {")
for name, w, e, s, n in CASES:
    lonc, latc = (w + e) / 2, (s + n) / 2
    zone = zone_of(lonc)
    south = latc < 0
    crs = "EPSG:%d" % ((32700 if south else 32600) + zone)
    fwd = pyproj.Transformer.from_crs("EPSG:4326", crs, always_xy=True)
    inv = pyproj.Transformer.from_crs(crs, "EPSG:4326", always_xy=True)
    es, ns = [], []
    for k in range(201):
        for lon, lat in ((w + (e - w) * k / 200, s), (w + (e - w) * k / 200, n), (w, s + (n - s) * k / 200),
                         (e, s + (n - s) * k / 200)):
            x, y = fwd.transform(lon, lat)
            es.append(x)
            ns.append(y)
    rows = []
    for ei in range(int(math.floor(min(es) / SPACING)), int(math.ceil(max(es) / SPACING)) + 1):
        for ni in range(int(math.floor(min(ns) / SPACING)), int(math.ceil(max(ns) / SPACING)) + 1):
            lon, lat = inv.transform(ei * SPACING, ni * SPACING)
            if w + INSIDE < lon < e - INSIDE and s + INSIDE < lat < n - INSIDE:
                rows.append((ei * SPACING, ni * SPACING, lon, lat))
    print()
    print("// %g..%g E, %g..%g N, zone %d %s: %d crossings" % (w, e, s, n, zone, "S" if south else "N", len(rows)))
    print("inline const Crossing %s[] = {" % name)
    for r in rows:
        print("    {%d, %d, %.9f, %.9f}," % r)
    print("};")
print()
print("}  // namespace utmref")

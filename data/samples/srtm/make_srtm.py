#!/usr/bin/env python3
"""Writes the synthetic SRTM sample tiles of this folder.

Two 3-arc-second tiles, S23W044 and S23W043 (latitudes -23..-22, longitudes -44..-42), each
1201 x 1201 big-endian signed 16-bit samples, rows from the north edge southward, samples from
the west edge eastward; neighbouring tiles share their edge row or column. The terrain is made
up: a coastal range running south-west to north-east with a few peaks, a plateau behind it and
the sea (0 m) to the south-east, with a small void (-32768) block in each tile. Each tile is
stored zipped as <tile>.hgt.zip, the form the SRTM mirrors serve.

Run:  python3 make_srtm.py   (writes into the folder of this script)
"""
import math
import os
import struct
import zipfile

SAMPLES = 1201
VOID = -32768
TILES = [(-23, -44), (-23, -43)]  # south-west corners (latitude, longitude)
PEAKS = [(-22.55, -43.62, 900.0, 0.06), (-22.45, -43.05, 700.0, 0.05), (-22.70, -43.30, 500.0, 0.04)]


def tile_name(lat, lon):
    return "%s%02d%s%03d" % ("N" if lat >= 0 else "S", abs(lat), "E" if lon >= 0 else "W", abs(lon))


def altitude(lat, lon):
    """Altitude in metres at a position (degrees), a whole number."""
    # Distance across the coast line lat = -22.95 + 0.25 (lon + 43.5): positive inland (north-west).
    across = (lat - (-22.95 + 0.25 * (lon + 43.5))) * 111.0  # km
    if across < 0:
        return 0  # sea
    ridge = 1100.0 * math.exp(-((across - 12.0) / 6.0) ** 2)
    plateau = 450.0 * (1.0 - math.exp(-across / 15.0))
    h = ridge + plateau + 60.0 * math.sin(lon * 40.0) * math.sin(lat * 35.0) * min(1.0, across / 5.0)
    for plat, plon, height, width in PEAKS:
        h += height * math.exp(-((lat - plat) ** 2 + (lon - plon) ** 2) / width ** 2)
    # Whole metres in steps of 4 m: terraces compress far better and the reader does not care.
    return int(round(h / 4.0)) * 4


def tile_bytes(lat0, lon0):
    out = bytearray()
    for row in range(SAMPLES):
        lat = lat0 + 1.0 - row / (SAMPLES - 1)
        for col in range(SAMPLES):
            lon = lon0 + col / (SAMPLES - 1)
            v = altitude(lat, lon)
            # A 20 x 20 void block near the middle of each tile.
            if 590 <= row < 610 and 590 <= col < 610:
                v = VOID
            out += struct.pack(">h", v)
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for lat, lon in TILES:
        name = tile_name(lat, lon)
        data = tile_bytes(lat, lon)
        assert len(data) == SAMPLES * SAMPLES * 2
        path = os.path.join(here, name + ".hgt.zip")
        tmp = path + ".part"
        info = zipfile.ZipInfo(name + ".hgt", date_time=(2000, 2, 11, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        with zipfile.ZipFile(tmp, "w") as z:
            z.writestr(info, data, compresslevel=9)
        os.replace(tmp, path)
        print(path, os.path.getsize(path))


if __name__ == "__main__":
    main()

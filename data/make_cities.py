#!/usr/bin/env python3
"""Writes cities.dat, the city list drawn on map pictures and offered by the city picker.

Source: the principal locations of the time-zone database (zone1970.tab, public domain), one
city per time zone. Output: a labels file, first line "Vantrel Labels", then one line per city:
colour (hexadecimal 0x00BBGGRR), latitude, longitude (decimal degrees, north and east positive),
name, anchor code (0: text below and to the right of the point), background (empty).

Usage: make_cities.py [zone1970.tab] [cities.dat]
"""
import sys

SOURCE = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/zoneinfo/zone1970.tab"
TARGET = sys.argv[2] if len(sys.argv) > 2 else "cities.dat"


def iso6709(text):
    """Splits '+DDMM+DDDMM' or '+DDMMSS+DDDMMSS' into decimal latitude and longitude."""
    split = max(text.rfind("+"), text.rfind("-"))
    lat, lon = text[:split], text[split:]

    def degrees(part, deg_digits):
        sign = -1.0 if part[0] == "-" else 1.0
        digits = part[1:]
        d = int(digits[:deg_digits])
        m = int(digits[deg_digits:deg_digits + 2])
        s = int(digits[deg_digits + 2:deg_digits + 4] or 0)
        return sign * (d + m / 60.0 + s / 3600.0)

    return degrees(lat, 2), degrees(lon, 3)


def main():
    lines = ["Vantrel Labels"]
    seen = set()
    with open(SOURCE, encoding="utf-8") as f:
        for row in f:
            if row.startswith("#") or not row.strip():
                continue
            cols = row.rstrip("\n").split("\t")
            if len(cols) < 3:
                continue
            lat, lon = iso6709(cols[1])
            name = cols[2].split("/")[-1].replace("_", " ")
            # Names stay in plain ASCII (the labels are 8-bit texts).
            name = name.encode("ascii", "replace").decode("ascii").replace(",", " ")
            if name in seen:
                continue
            seen.add(name)
            lines.append("0,%.4f,%.4f,%s,0," % (lat, lon, name))
    with open(TARGET, "w", encoding="ascii", newline="\r\n") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

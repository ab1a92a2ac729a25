#!/usr/bin/env python3
# Writes aprs_reference.tsv: real APRS packets of each data type with the name, position and
# symbol that direwolf's decode_aprs gives for them (run: python3 aprs_reference.py, with the
# Debian package direwolf installed). Columns: packet, name placed, latitude, longitude (decimal
# degrees, "none" when nothing is placed), symbol table and code ("-" for raw GPS, whose icon
# comes from the SSID), decode_aprs's description line.
#
# Rules written in here rather than read from decode_aprs: a position off the Earth (latitude
# beyond 90, an invalid longitude) or a killed object or item places nothing; a third-party packet
# places its inner packet (decode_aprs is given the inner line); decode_aprs does not read $GPGLL,
# whose position is worked out below from its fields.
import re
import subprocess
import sys

# packet, symbol (table + code, "-" none), inner line for a third-party packet
PACKETS = [
    ("N0CALL>APRS,WIDE1-1:!4903.50N/07201.75W-Test", "/-"),
    ("PY2ABC>APRS:=2330.00S/04630.00W>car", "/>"),
    ("PY2DEF>APRS:/092345z2331.50S/04631.25W>stamp", "/>"),
    ("PY2GHI>APRS:@234517h2332.00S/04632.00W-home", "/-"),
    ("PY2JKL>APRS:@092345/2333.00S/04633.00Wkvan", "/k"),
    ("PY2AMB>APRS:!4903.  N/07201.  W-", "/-"),
    ("N1ABC>APRS:!/5L!!<*e7>7P[", "/>"),
    ("PY2CMP>APRS:=\\5L!!<*e7>7P[", "\\>"),
    ("PY2ZED>APRS:!/5L!!<ze7>7P[", "/>"),
    ("PY2TSC>APRS:@092345z/5L!!<*e7>7P[", "/>"),
    ("PY2CSS>APRS:!/ZC!!BdNN>  A", "/>"),
    ("PY2CSO>APRS:=/:^,WSU$9>  A", "/>"),
    ("N0CALL>S32U6T:`(_fn\"Oj/", "/j"),
    ("PY2MIC>S32U6Z:`(_fn\"Oj/", "/j"),
    ("PY2MHU>S32UVT:`(_fn\"Oj/", "/j"),
    ("PY2MIA>T2SP0W:`c51!f?>/]\"3x}=", "/>"),
    ("PY2MSO>23300P:`J:&l!!>/", "/>"),
    ("PY2OBJ>APRS:;LEADER   *092345z4903.50N/07201.75W>088/036", "/>"),
    ("PY2OBM>APRS:;MAPOBJ   *092345z2336.00S/04636.00W-obj", "/-"),
    ("PY2OBS>APRS:;BALLOON  *111111z/:^,WSU$9O  A", "/O"),
    ("PY2KIL>APRS:;GONE     _092345z4903.50N/07201.75W>", "/>"),
    ("PY2ITM>APRS:)AID #2!4903.50N/07201.75WA", "/A"),
    ("PY2ITL>APRS:)CAMP_A!2335.00S/04635.00W;tent", "A;"),
    ("PY2GW>APRS:}PY2INN>APRS,TCPIP,PY2GW*:!2334.00S/04634.00W>inner", "/>"),
    ("PY2GPS-9>APRS:$GPRMC,063909,A,3349.4302,N,11700.3721,W,43.022,89.3,291099,13.6,E*52", "-"),
    ("PY2GGA>APRS:$GPGGA,102705,5157.9762,N,00029.3256,W,1,04,2.0,75.7,M,47.6,M,,*62", "-"),
    ("PY2GLL>APRS:$GPGLL,2554.459,N,08020.187,W,154027.281,A", "-"),
    ("PY2MSG>APRS::PY2ABC   :hello{1", "-"),
    ("PY2STA>APRS:>status text", "-"),
    ("PY2TEL>APRS:T#005,199,000,255,073,123,01101001", "-"),
    ("PY2QRY>APRS:?APRS?", "-"),
    ("PY2WX>APRS:_10090556c220s004g005t077r000p000P000h50b09900wRSW", "-"),
    ("PY2ABC>APRS:!9930.00S/04300.00W>", "/>"),
    ("PY2ABC>APRS:!2200.00S/54590.00W>", "/>"),
    ("PY2EXP>APRS:!2200.1e99S/04300.1e99W>", "/>"),
]

ANSI = re.compile(r"\x1b\[[0-9;]*[mJ]")
COORD = re.compile(r"([NS]) (\d+) ([\d.]+), ([EW]) (\d+) ([\d.]+)")


def decode(line):
    out = subprocess.run(["decode_aprs"], input=line + "\n", capture_output=True, text=True).stdout
    lines = [ANSI.sub("", l).strip() for l in out.splitlines()]
    lines = [l for l in lines if l and l != line]
    desc = next((l for l in lines if "," in l and not COORD.search(l) and not l.startswith("Invalid")), "")
    coord = next((COORD.search(l) for l in lines if COORD.search(l)), None)
    return desc, coord, lines


rows = []
for packet, symbol in PACKETS:
    source = packet.split(">", 1)[0]
    info = packet.split(":", 1)[1]
    line = packet
    if info.startswith("}"):
        line = info[1:]
        source = line.split(">", 1)[0]
    desc, coord, lines = decode(line)
    name = source
    m = re.search(r'(?:Object|Item), "([^"]*)"', desc)
    if m:
        name = m.group(1)
    lat = lon = None
    if coord and not desc.startswith("Killed") and not any(l.startswith("Invalid") for l in lines):
        lat = int(coord.group(2)) + float(coord.group(3)) / 60
        lon = int(coord.group(5)) + float(coord.group(6)) / 60
        if coord.group(1) == "S":
            lat = -lat
        if coord.group(4) == "W":
            lon = -lon
        if abs(lat) > 90 or abs(lon) > 180:
            lat = lon = None
    if info.startswith("$GPGLL"):
        f = info.split(",")
        lat = int(f[1][:2]) + float(f[1][2:]) / 60
        lon = -(int(f[3][:3]) + float(f[3][3:]) / 60)
        desc = "GLL: not read by decode_aprs; degrees and minutes of the sentence"
    if lat is None:
        rows.append((packet, name, "none", "none", symbol, desc))
    else:
        rows.append((packet, name, "%.6f" % lat, "%.6f" % lon, symbol, desc))

with open(sys.argv[1] if len(sys.argv) > 1 else "aprs_reference.tsv", "w") as f:
    f.write("# packet\tname\tlatitude\tlongitude\tsymbol\tdecode_aprs\n")
    for r in rows:
        f.write("\t".join(r) + "\n")

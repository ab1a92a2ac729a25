# Writes the hand-made seeds of the fuzz corpus from the formats' descriptions (python3
# fuzz/corpus/make_seeds.py from anywhere); the network and DTED seeds come from the program's own
# writers instead (tests/fuzz, the DISABLED_Write*Seeds tests).
import struct, os, zipfile, io, shutil
C = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(C, '..', '..', 'data')
def put(target, name, data):
    d = os.path.join(C, target); os.makedirs(d, exist_ok=True)
    if isinstance(data, str): data = data.encode('latin-1')
    open(os.path.join(d, name), 'wb').write(data)

# ---- map_file: magic, W, H, 50-byte parameters, 34-byte corners, grid, land cover ----
def mapfile(w, h, lc=None, lon=-47.0, lat=-22.5, size=30.0, cut=0, lcsize=None):
    b = struct.pack('<Iii', 0x459C4000, w, h)
    p = struct.pack('<fff', lon, lat, size) + struct.pack('<h', 5) + struct.pack('<fffff', 30, 70, 0, 0, 335)
    p += bytes([0, 0]) + struct.pack('<fff', 100, 900, 500) + bytes([0]) + b' '
    assert len(p) == 50
    b += p
    c = struct.pack('<8fh', lon-0.2, lon+0.2, lon+0.2, lon-0.2, lat+0.13, lat+0.13, lat-0.13, lat-0.13, 0)
    assert len(c) == 34
    b += c
    b += b''.join(struct.pack('<h', 100 + 7*x + 3*y) for y in range(h) for x in range(w))
    if lc is not None:
        lw, lh = lcsize or (w, h)
        b += struct.pack('<ii', lw, lh) + bytes((lc + i) % 16 for i in range(lw*lh))
    if cut: b = b[:-cut]
    return b
put('map_file', 'grid-4x3-no-land-cover.map', mapfile(4, 3))
put('map_file', 'grid-4x3-land-cover.map', mapfile(4, 3, lc=2))
put('map_file', 'grid-5x2-land-cover-1x1.map', mapfile(5, 2, lc=0, lcsize=(1, 1)))
put('map_file', 'grid-3x3-land-cover-wrong-size.map', mapfile(3, 3, lc=1, lcsize=(2, 2)))
put('map_file', 'grid-4x3-short.map', mapfile(4, 3, cut=5))
put('map_file', 'grid-announces-12001.map', mapfile(2, 1)[:4] + struct.pack('<ii', 12001, 1) + mapfile(2, 1)[12:])
put('map_file', 'not-a-map.map', 'Vantrel\r\n')
# The cells without data after the land cover: "VOID", length, W, H, run count, runs (with data first).
def voidblock(w, h, runs):
    return b'VOID' + struct.pack('<IiiI', 12 + 4*len(runs), w, h, len(runs)) + b''.join(struct.pack('<I', r) for r in runs)
put('map_file', 'grid-4x3-voids.map', mapfile(4, 3, lc=0, lcsize=(1, 1)) + voidblock(4, 3, [5, 2, 5]))
put('map_file', 'grid-4x3-voids-first-cell.map', mapfile(4, 3, lc=0, lcsize=(1, 1)) + voidblock(4, 3, [0, 1, 11]))
put('map_file', 'grid-4x3-voids-cut.map', (mapfile(4, 3, lc=0, lcsize=(1, 1)) + voidblock(4, 3, [5, 2, 5]))[:-2])

# ---- start_settings: vnw.ini, key TAB value, CR LF ----
put('start_settings', 'typical.ini', '\r\n'.join(['HomeLat\t-22,9', 'HomeLon\t-43,2', 'HomeSize\t80', 'CursLabel\t63',
    'UseLandCover\t1', 'ObjectDrive\tC:\\Vantrel\\object', 'RainbowColorCount\t12', 'GPSspeed\t4800',
    'AprsHost\trotate.aprs.net', 'AprsPort\t14580', 'UnzipMaxMB\t400', 'DownloadMaxTime\t1800']))
put('start_settings', 'out-of-range.ini', '\r\n'.join(['RainbowColorCount\t99', 'CombCellSize\t-5', 'ExportRecords\t1e9',
    'HomeLat\t1e999', 'HomeSize\tNaN', 'GPSport\t99999999999', 'CursLabel\t-40000', 'UnzipMaxMB\t-1',
    'DrawFontSize\t32768', 'MaxPflPts\t0']))
put('start_settings', 'duplicates-and-junk.ini', 'HomeLat\t10\r\nhomelat\t20\r\nno tab here\r\n\r\n\tempty key\r\nHomeLon\t\r\nÁrea\tvalor\r\nHomeSize\t5\r')
put('start_settings', 'short.ini', 'ab\t')

# ---- language_table: byte 0 = language index * 2 + (1: cache shipped instead of text) ----
text = ('\tPortuguês\tEnglish\tEspañol\r\n\tpt\ten\tes\r\nArquivo\tArquivo\tFile\tArchivo\r\n'
        ' Abrir...\t Abrir...\tOpen\tAbrir\r\nSó uma\tSó uma\r\n\r\nPronto\tPronto\tReady\tListo\r\n')
tb = text.encode('utf-8')
put('language_table', 'three-languages-english', bytes([2*2]) + tb)
put('language_table', 'three-languages-index-9', bytes([9*2]) + tb)
put('language_table', 'mul-column-only', bytes([1*2]) + '\tmul\r\n\tmul\r\nTexto\tTexto\r\n'.encode('utf-8'))
put('language_table', 'empty-text', bytes([2]))
masked = bytes(c ^ 0x5A for c in b'2026-01-01T00:00:00.000Z\r\n' + tb)
put('language_table', 'shipped-cache', bytes([1*2+1]) + masked)

# ---- srtm_tile: x0, y0, stepLon, stepLat (floats), kind, width, height, first tile bytes ----
def srtm(x0, y0, sx, sy, kind, w, h, head=b''):
    return struct.pack('<ffff', x0, y0, sx, sy) + bytes([kind, w-1, h-1]) + head
samples = b''.join(struct.pack('>h', 100 + i) for i in range(64))
put('srtm_tile', 'base-tile-whole-grid', srtm(0, 0, 150, 150, 0, 8, 8, samples))
put('srtm_tile', 'base-tile-offset', srtm(-3.5, 2.25, 100, 100, 0, 12, 12, samples))
put('srtm_tile', 'third-sub-tile', srtm(1, 1, 50, 50, 2, 10, 10, samples))
put('srtm_tile', 'ninth-sub-tile', srtm(0, 0, 20, 20, 1, 6, 6, samples))
put('srtm_tile', 'one-second-class', srtm(0, 0, 150, 150, 4, 8, 8, samples))
put('srtm_tile', 'cut-short', srtm(0, 0, 150, 150, 8, 8, 8, samples))
put('srtm_tile', 'far-off-placement', srtm(-9e8, 3e9, 5, 1e30, 0, 4, 4, samples))
put('srtm_tile', 'voids', srtm(0, 0, 150, 150, 0, 8, 8, struct.pack('>h', -32768) * 64))

# ---- database_samples: kind, path start x y and step (floats, of the file's side from its north-west
# corner), sample count less one, first bytes of the file (rows from the north) ----
def dbs(kind, x, y, sx, sy, count, head=b''):
    return bytes([kind]) + struct.pack('<ffff', x, y, sx, sy) + bytes([count - 1]) + head
def rows(n, k, value):
    return b''.join(struct.pack('>h', value(r, c)) for r in range(k) for c in range(n))
hills = lambda r, c: (r * 7919 + c * 104729) % 9000 - 500
put('database_samples', 'whole-tile-along-a-row', dbs(0, 0.01, 0.0004, 0.0037, 0.000005, 256, rows(1201, 4, hills)))
put('database_samples', 'one-second-tile-diagonal', dbs(1, 0.2, 0.0001, 0.0011, 0.0000021, 200, rows(3601, 4, hills)))
put('database_samples', 'ninth-sub-tile', dbs(2, 0.3, 0.0003, 0.002, 0.00001, 128, rows(1201, 5, hills)))
put('database_samples', 'third-sub-tile', dbs(4, 0.7, 0.0002, -0.0015, 0.00001, 160, rows(1201, 4, hills)))
extremes = [-32768, -5000, -4999, 32767, 0, -1, 1, 4999]
put('database_samples', 'voids-and-extremes', dbs(0, 0.0, 0.0001, 0.00051, 0.0000013, 256,
    rows(1201, 4, lambda r, c: extremes[(r * 3 + c) % len(extremes)])))
put('database_samples', 'across-the-east-edge', dbs(0, 0.9, 0.001, 0.0025, 0.0, 200, rows(1201, 4, hills)))
put('database_samples', 'off-every-file', dbs(0, -3.0, -2.0, 0.05, 0.04, 64, b''))

# ---- srtm_extract: N45W074.hgt.zip ----
def tile(n=1201, value=lambda r, c: 3000 - 2*r + c):
    out = bytearray(2*n*n)
    for r in range(0, n, 1):
        for c in (0, 1, n//2, n-2, n-1):
            struct.pack_into('>h', out, 2*(r*n+c), value(r, c))
    return bytes(out)
def z(entries, method=zipfile.ZIP_DEFLATED):
    bio = io.BytesIO()
    with zipfile.ZipFile(bio, 'w', method) as f:
        for name, data in entries: f.writestr(name, data)
    return bio.getvalue()
base = tile()
put('srtm_extract', 'base-tile.hgt.zip', z([('N45W074.hgt', base)]))
put('srtm_extract', 'base-and-third.hgt.zip', z([('N45W074.hgt', base), ('N45W074P22.hgt', tile(value=lambda r, c: 50))]))
put('srtm_extract', 'ninth-sub-tile-in-folder.hgt.zip', z([('srtm/N45W074T55.hgt', tile(value=lambda r, c: 7))]))
put('srtm_extract', 'short-tile.hgt.zip', z([('N45W074.hgt', base[:1000])]))
put('srtm_extract', 'not-a-zip.hgt.zip', 'PK\x03\x04 broken')
# The hostile archive of the zip corpus, placed as a local tile.
shutil.copy(os.path.join(C, 'zip_extract', 'zip-bomb-bzip2-1gib.hgt.zip'), os.path.join(C, 'srtm_extract'))

# ---- bil_file: header --8<-- world file --8<-- raster ----
cut = '\n--8<--\n'
r16 = b''.join(struct.pack('<h', 200 + i) for i in range(20*15))
put('bil_file', 'int16-ulxmap.bil', ('NROWS 15\nNCOLS 20\nNBITS 16\nBYTEORDER I\nLAYOUT BIL\nNBANDS 1\nULXMAP -43.35\nULYMAP -22.15\nXDIM 0.035\nYDIM 0.05\n' + cut + cut).encode() + r16)
put('bil_file', 'world-file.bil', ('NROWS 15\r\nNCOLS 20\r\nNBITS 16\r\nNODATA -9999\r\n' + cut + '0.035\n0\n0\n-0.05\n-43.35\n-22.15\n' + cut).encode() + r16)
put('bil_file', 'lower-left-float.bil', ('NROWS 4\nNCOLS 4\nCELLSIZE 0.2\nXLLCENTER -43.3\nYLLCENTER -22.8\nVSCALE 0.5\n' + cut + cut).encode() + struct.pack('<16f', *[float(i) for i in range(16)]))
put('bil_file', 'byte-samples.bil', ('NROWS 3\nNCOLS 3\nNBITS 8\nULXMAP -43.2\nULYMAP -22.3\nXDIM 0.2\nYDIM 0.2\n' + cut + cut).encode() + bytes(range(9)))
put('bil_file', 'announces-more.bil', ('NROWS 5000\nNCOLS 5000\nNBITS 16\nULXMAP -43.2\nULYMAP -22.3\nXDIM 0.0001\nYDIM 0.0001\n' + cut + cut).encode() + r16)
put('bil_file', 'big-endian-abandoned.bil', ('NROWS 2\nNCOLS 2\nBYTEORDER M\n' + cut + cut).encode() + r16[:8])

# ---- dat_side_file / adr_side_file ----
put('dat_side_file', 'map-picture.dat', '1\r\n-44,-22\r\n-42,-22\r\n-42,-23\r\n-44,-23\r\nMapa da serra\r\n5\r\n900\r\n100\r\n335\r\n30\r\n70\r\n1\r\n0\r\n-1\r\n100\r\n900\r\n500\r\n"C:\\Vantrel\\object"\r\n')
put('dat_side_file', 'four-corners.dat', '2\r\n-47.195078,-22.365017\r\n-46.804922,-22.365017\r\n-46.804922,-22.634983\r\n-47.195078,-22.634983\r\nMapa sint\xe9tico de exemplo\r\n')
put('dat_side_file', '3d-picture.dat', '3\r\n-44,-22\r\n-42,-22\r\n-42,-23\r\n-44,-23\r\nVista 3D\r\n' + ''.join('%g\r\n' % v for v in [1.5, 30, 45, 0.2, 60, 1000, 0, 0, 200, 100, 2.5, 400]))
put('dat_side_file', 'stops-early.dat', '1\r\n-44,-22\r\n-42\r\n')
put('dat_side_file', 'huge-values.dat', '1\r\n1e999,-1e999\r\n3e38,4e38\r\n-42,-23\r\n-44,-23\r\nX\r\n99999999\r\n1e40\r\n1\r\n1\r\n1\r\n1\r\n300\r\n-300\r\n1e10\r\n1\r\n1\r\n1\r\n""\r\n')
put('adr_side_file', 'two-corners.adr', 'ADRG TRANSH01\r\n44,-22\r\n42,-23\r\n')
put('adr_side_file', 'one-corner.adr', 'ADRG\r\n44,-22\r\n')
put('adr_side_file', 'source-only.adr', 'ADRG only\r\n')

# ---- sig_file: 30-byte header then cells ----
def sig(lastc, lastr, cellsize=2, magic=23130, cells=None, extra=b''):
    h = struct.pack('<hhfffffhhh', magic, 1, 10.0, 0.0, 450.0, -110.0, 0.0, lastc, lastr, cellsize)
    n = (lastc+1)*(lastr+1)
    cells = cells if cells is not None else b''.join(struct.pack('<h', (i*37) % 20000) for i in range(n))
    return h + cells + extra
put('sig_file', 'grid-4x3.sig', sig(3, 2))
put('sig_file', 'single-cell.sig', sig(0, 0, 5))
put('sig_file', 'no-cell-size.sig', sig(2, 2, 0))
put('sig_file', 'cells-missing.sig', sig(9, 9, cells=b'\0\0' * 10))
put('sig_file', 'wrong-magic.sig', sig(1, 1, magic=1))
put('sig_file', 'largest-bounds.sig', sig(32767, 32767, cells=b''))

# ---- color_file: byte 0 even = altitude scale, odd = coverage scale ----
colors = open(os.path.join(DATA, 'colors.dat'), 'rb').read()
put('color_file', 'shipped-altitude', b'\0' + colors)
put('color_file', 'shipped-coverage', b'\1' + colors)
put('color_file', 'beyond-16-bits', b'\0' + colors.replace(b'\n300\r', b'\n70000\r').replace(b'\r\n300\r\n', b'\r\n70000\r\n'))
put('color_file', 'short', b'\0Color File\r\n1\r\n0\r\n100\r\n')
put('color_file', 'bad-hex', b'\1' + b'  color file  \n1\n1\n' + b'5\n' * 11 + b'GG\n' * 12)

# ---- track / labels / object files ----
track = 'OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n0,2,255,Trilha,0,0,2,8421376\r\n4\r\n'
track += '-22.5,-43.5,1,0,0\r\n-22.5,-42.5,0,0,0\r\n-22.8,-42.5,0,0,0\r\n-22.8,-43.5,1,0,0\r\n'
put('track_file', 'line', b'\0' + track.encode())
put('track_file', 'filled-area', b'\1' + track.encode())
put('track_file', 'markers-mask-pen', b'\6' + track.encode())
put('track_file', 'count-zero', b'\1' + track.replace('\r\n4\r\n', '\r\n0\r\n').encode())
put('track_file', 'far-points', b'\0' + (track.split('4\r\n')[0] + '3\r\n1e30,-1e30,1\r\n-90,180,0\r\n-22.5,-43,0\r\n').encode())
put('track_file', 'bad-header', b'\0line one\r\n')
put('labels_file', 'vantrel-labels', b'\1Vantrel Labels\r\n0000FF,-22.5,-43,Rio,0,FF0000\r\n00FF00,-22.7,-42.6,"Niter\xf3i, RJ",3,-1\r\n0,-22.2,-43.9,Canto,8,\r\n')
put('labels_file', 'west-positive', b'\0' + b'0000FF,-22.5,43,Oeste,0,-1\r\n')
put('labels_file', 'bad-number', b'\0Vantrel Labels\r\n0000FF,abc,-43,X,0,-1\r\n')
put('object_file', 'styles-lines-notes.txt', 'ignored,before\r\nBEGIN STYLE\r\n255,3,1,0\r\nbegin line\r\n-22.5,-43.8\r\n-22.5,-42.2\r\nBEGIN SYMBOL\r\n-22.6,-43,3\r\nBEGIN NOTE\r\n-22.8,-43,Nota\r\nEND\r\n\r\nBEGIN LINE\r\n-22.2,-43.9\r\n')
put('object_file', 'bad-style.txt', 'BEGIN STYLE\r\n255,0,0,0\r\nBEGIN LINE\r\n-22.5,-43\r\n')
put('object_file', 'unterminated.txt', 'BEGIN LINE\r\n-22.5,-43\r\n-22.6,-42.5')
cities = open(os.path.join(DATA, 'cities.dat'), 'rb').read().split(b'\n')
put('cities_file', 'shipped-head.dat', b'\n'.join(cities[:40]) + b'\n')
put('cities_file', 'west-positive.dat', b'0,-22.9,43.2,Rio de Janeiro,0\r\n0,-23.5,46.6,"S\xe3o Paulo, SP",0\r\n')
put('cities_file', 'quotes-and-short-lines.dat', b'Vantrel\r\n"0,1",-22,-43\r\n,,,\r\n0,-22.5,-43,"unterminated\r\n')

# ---- geosys_grid, fix_elev_thr, map_links, land_heights ----
put('geosys_grid', 'user-grid.dat', 'Córrego Alegre\r\n6378388\r\n6356911,946\r\n10\t500000\t10000000\r\n')
put('geosys_grid', 'row-offset-only.dat', 'Grade\r\n6378137\r\n6356752.314\r\n0\r\n')
put('geosys_grid', 'bad-axes.dat', 'Grade\r\n0\r\n6356752\r\n10\r\n')
put('geosys_grid', 'equal-axes.dat', 'Esfera\r\n6371000\r\n6371000\r\n10\r\n')
put('geosys_grid', 'huge-offset.dat', 'Grade\r\n6378137\r\n6356752\r\n99999999999\r\n')
put('geosys_grid', 'missing-lines.dat', 'Grade\r\n6378137\r\n')
put('fix_elev_thr', 'threshold.dat', '1500.5\r\n')
put('fix_elev_thr', 'huge.dat', '1e999\r\n')
put('fix_elev_thr', 'text.dat', 'abc\r\n')
put('map_links', 'all-lines.txt', 'tile.example.org\r\nhttp://ve.example/{q}\r\n\'comment\r\nhttp://g.example/{x}/{y}/{z}\r\n')
put('map_links', 'commented.txt', "'tile.openstreetmap.org\r\n'off\r\n")
put('map_links', 'no-dot.txt', 'localhost\r\n')
put('land_heights', 'shipped.dat', open(os.path.join(DATA, 'landheight.dat'), 'rb').read())
put('land_heights', 'huge-values.dat', '1e999,1e999\r\n-1e999,-50\r\n' + '0,0\r\n' * 13 + '99999999999,9,-9,1e999\r\n')
put('land_heights', 'short.dat', '5,10\r\n')

# ---- land_cover_tile: the tile's size sets its geometry ----
put('land_cover_tile', 'tile-121.lcv', bytes((r + c) % 15 for r in range(121) for c in range(121)))
put('land_cover_tile', 'tile-361-cut.lcv', bytes((r * 3 + c) % 17 for r in range(200) for c in range(361)))
put('land_cover_tile', 'empty.lcv', b'')
put('land_cover_tile', 'high-classes.lcv', bytes(range(200, 256)) * 50)

# ---- longley_rice: 240-byte record, clutter flag, profile doubles, land cover ----
def record(f=450.0, n0=301.0, eps=15.0, sig=0.005, pol=1, clim=5, stat=1, ha=30.0, hb=10.0, t=50.0, l=50.0, s=50.0,
           tworay=0, point=0, k=0, m=0.0, x=0.0, y=0.0, urban=0.0, forest=0.0):
    r = bytearray(240)
    struct.pack_into('<dddd', r, 0, f, n0, eps, sig)
    struct.pack_into('<iii', r, 32, pol, clim, stat)
    struct.pack_into('<ddddd', r, 44, ha, hb, t, l, s)
    struct.pack_into('<ii', r, 84, tworay, point)
    struct.pack_into('<dd', r, 180, urban, forest)
    struct.pack_into('<i', r, 212, k)
    struct.pack_into('<ddd', r, 216, m, x, y)
    return bytes(r)
def profile(n, dx, alts):
    return struct.pack('<dd', n, dx) + struct.pack('<%dd' % len(alts), *alts)
hills = [200 + 15 * ((i * 7) % 5) for i in range(41)]
put('longley_rice', 'link-40-points', record() + b'\0' + profile(40, 125, hills) + bytes(i % 16 for i in range(50)))
put('longley_rice', 'city-and-trees', record(stat=101, urban=40) + b'\0' + profile(10, 500, hills[:11]))
put('longley_rice', 'forest-two-ray', record(stat=201, forest=60, tworay=1, point=10) + b'\0' + profile(10, 500, hills[:11]))
put('longley_rice', 'land-cover-constants', record(k=3, m=1.5, x=2, y=0.5) + b'\0' + profile(20, 250, hills[:21]) + bytes([3, 3, 3] + list(range(16)) * 2))
put('longley_rice', 'altitude-heights', record(ha=100350.0, hb=100210.0) + b'\0' + profile(5, 1000, hills[:6]))
nan, inf = float('nan'), float('inf')
put('longley_rice', 'hostile-nan-frequency', record(f=nan) + b'\0' + profile(4, 100, hills[:5]))
put('longley_rice', 'hostile-inf-heights', record(ha=inf, hb=-inf) + b'\0' + profile(4, 100, hills[:5]))
put('longley_rice', 'hostile-nan-profile', record() + b'\0' + profile(nan, 100, [nan] * 5))
put('longley_rice', 'hostile-huge-intervals', record() + b'\0' + profile(1e300, 1e-300, hills[:5]))
put('longley_rice', 'hostile-2003-intervals', record(point=2003) + b'\0' + profile(2003, 10, hills[:5]))
put('longley_rice', 'hostile-climate-polar', record(clim=-7, pol=9, stat=-1) + b'\0' + profile(4, 100, hills[:5]))
put('longley_rice', 'hostile-percentages', record(t=0, l=100, s=inf) + b'\0' + profile(4, 100, hills[:5]))
put('longley_rice', 'hostile-clutter', record(stat=1, k=2147483647, m=nan, x=inf, y=-1) + b'\1' +
    struct.pack('<32d', *([inf, nan, -1e308, 1e308] * 8)) + profile(8, 100, hills[:9]) + bytes([15, 16, 255, 0, 14] * 4))
put('longley_rice', 'hostile-short-record', record()[:100])

# ---- object_editor_file: first byte 0 line file (.plt), 1 labels file (.dat), 2 KML import ----
put('object_editor_file', 'line-file.plt', b'\x00' + b'OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in feet\r\nReserved 3\r\n0,2,255,Trilha\r\n2\r\n-22.50000,-43.25000,1,2500\r\n"-22.6",-43.3,0,2400,extra,fields\r\n')
put('object_editor_file', 'labels-file.dat', b'\x01' + b' vantrel labels \r\nFF,-22.5,-43.25,Corcovado,1,-1\r\n\r\n00FF00,-22.6,-43.3,Pico\r\n')
put('object_editor_file', 'labels-wrong-header.dat', b'\x01' + b'Vantrel Labels,x\r\nFF,1,2,a,0,-1\r\n')
put('object_editor_file', 'track.kml', b'\x02' + b'<kml><Placemark><LineString><coordinates>-43.2,-22.9,10 -43.3,-22.8,0\n0,0,0 -43.4,-22.7,5</coordinates></LineString></Placemark><coordinates id="x">1,2,3 </coordinates></kml>')

# ---- coverage_settings: the ".cov" file, CR LF; marker, network, mobile, unit code, cell size,
# four pairs of bounds, colour, n, n unit lines (name TAB pattern bit TAB azimuth TAB file TAB tilt),
# link direction ----
def cov(net='REDE 1', mobile='Movel', code='1', cell='5', bounds=('1', '40', '-107', '-67', '1', '100', '50', '200'),
        colour='00C000', units=(), linkdir='0', count=None):
    lines = ['1223.122', net, mobile, code, cell] + list(bounds) + [colour, str(len(units) if count is None else count)]
    lines += ['\t'.join(u) + '\t' for u in units] + [linkdir]
    return '\r\n'.join(lines) + '\r\n'
put('coverage_settings', 'two-units.cov', cov(units=(('Alto', '1', '45', 'setor.ant', '-2'), ('Base', '0', '0', 'omni.ant', '0'))))
put('coverage_settings', 'quoted-names.cov', cov(net='"Rede, Sul"', mobile='"Móvel, 2"', code='2', cell='50', colour='FFFFFFFF'))
put('coverage_settings', 'unit-code-9.cov', cov(code='9'))
put('coverage_settings', 'count-beyond-the-lines.cov', cov(count=40))
put('coverage_settings', 'comma-decimals.cov', cov(bounds=('1,5', '40,25', '-107,5', '-67', '1', '100', '50', '200')))
put('coverage_settings', 'not-a-cov.cov', 'REDE 1\r\n')

# ---- coverage_data_file: byte 0 = colour rule (bits 0-1 network style, best station, rainbow,
# one colour; 4 upper bound; 8 solid; 16 legend; 32.. cell size - 1), then the grid layout ----
def covdata(rule, cells, rng='Limite\t40.0dB\t-107.0dBm'):
    head = rng + '\r\nEsta\xe7\xe3o fixa\t1\tAlto\t-22.00000\t-043.00000\t812.5\r\n' + \
           'Latitude\tLongitude\tRx (dB)\tMelhor esta\xe7\xe3o\r\n'
    return bytes([rule]) + (head + ''.join(cells)).encode('latin-1')
grid = ['%s\t%s\t%s\t%d\r\n' % (('-%08.5f' % (21.6 + 0.1 * y)), ('-%09.5f' % (43.4 - 0.2 * x)),
        (' %05.1f' % (5.0 * x + y)), 1 + (x + y) % 3) for y in range(8) for x in range(5)]
put('coverage_data_file', 'rainbow.txt', covdata(2 | 16 | 64, grid))
put('coverage_data_file', 'network-style-solid.txt', covdata(0 | 8, grid))
put('coverage_data_file', 'best-station-upper.txt', covdata(1 | 4, grid))
put('coverage_data_file', 'one-colour-comma.txt', covdata(3, [g.replace('.', ',') for g in grid]))
put('coverage_data_file', 'polar-heading.txt', covdata(2, grid, rng='Azimuth(deg)\tDistance(Km)\tLatitude(deg)'))
put('coverage_data_file', 'empty-line-ends.txt', covdata(3, grid[:3] + ['\r\n'] + grid[3:]))

# ---- job_file: TAB-separated lines of up to 25 fields ----
def job(f):
    return '\t'.join(f.get(i, '') for i in range(1, 26)) + '\r\n'
base = {1: 'cobertura.png', 2: '100', 3: 'omni.ant', 4: '0', 5: '0', 6: '30', 7: '50', 8: '2', 9: '450',
        10: '-22,5', 11: '-43.5', 12: '100', 13: '10', 14: '00C000', 15: 'C:\\srtm\\', 23: '90'}
put('job_file', 'polar-and-cartesian.txt', job(base) + job({**base, 1: 'cart.png', 23: '0', 17: '10', 20: 'cores.dat', 21: '30'}))
put('job_file', 'header-then-job.txt', job({i: 'Campo%d' % i for i in range(1, 16)}) + job(base))
put('job_file', 'huge-numbers.txt', job({**base, 12: '1e40', 13: '-1e39', 22: 'NaN', 23: '1e30', 24: '7', 14: 'FFFFFFFFFF'}))
put('job_file', 'short-paths.txt', job({**base, 1: 'a', 16: 'lcv', 18: 'x'}))
put('job_file', 'short-line.txt', 'Arquivo\tLimiar\tAntena\r\n')
# ---- run_file: the runs of a job file's processes, one a line: slot, L|G, processes, touch, name ----
T = 1797500000000
put('run_file', 'told-and-grace.run', '0\tL\tvm b0 42 7\t%d\tvm 42 12-17-2026 21:40:35.123\n2\tG\tvm b0 9 1\t%d\testudo\n' % (T, T - 3000))
put('run_file', 'one-member-chain.run', '0\tL\tvm b0 300 9,vm b0 200 8,vm b0 100 7\t%d\tvm 300 12-17-2026 21:40:35.123\n' % T)
put('run_file', 'one-member-shell-top.run', '1\tG\tvm b0 300 9,vm b0 1 0\t%d\tvm 300 12-17-2026 21:40:36.000\n' % T)
put('run_file', 'touch-ahead.run', '0\tG\tvm b0 9 1\t%d\tadiante\n3\tL\tvm b0 5 5\t%d\tagora\n' % (T + 3600000, T))
put('run_file', 'older-and-broken-lines.run', 'lixo\n1\tX\ta\t1\tb\n0\tL\tdup\t1\tb\n0\tL\tdup\t2\tc\n5\tL\t\t1\tn\n')
put('run_file', 'seventy-runs.run', ''.join('%d\tL\touter b%d %d 1\t%d\trun %d\n' % (i, i, i + 2, T - i * 1000, i) for i in range(70)))


# ---- unit_import: byte 0 = format (0 unit text, 1 labels, 2 KML), then the file ----
put('unit_import', 'unit-text.txt', b'\x00' + ('Unit name\tEnabled\tLatitude(\xb0)\tLongitude(\xb0)\tElevation(m)\tIcon\tForecolor\tStyle\tBackcolor\tText\r\n'
    'Alto\t1\t-22,5\t-43,25\t812.5\t3\tFF\t2\t-1\tlinha 1\\nlinha 2\r\nEquador\t0\t0\t-50\t0\t1\t0\t0\t0\t\r\n'
    'Origem\t1\t0\t0\t0\t1\t0\t0\t0\t\r\n').encode('latin-1'))
put('unit_import', 'labels.dat', b'\x01' + b'Vantrel Labels\r\nFF,-22.5,-43.25,Corcovado,0,-1\r\n00FF00,51.5,0,Greenwich,1,0\r\n0,0,0,Nada,0,0\r\n')
put('unit_import', 'placemarks.kml', b'\x02' + '<?xml version="1.0" encoding="UTF-8"?><kml><Document><Placemark><name>P&amp;D \u00c1rea</name>'
    '<Point><coordinates>-43.2,-22.9,10</coordinates></Point></Placemark><Placemark><name>Zero</name><Point>'
    '<coordinates>0,0,0</coordinates></Point></Placemark></Document></kml>'.encode('utf-8'))
put('unit_import', 'wrong-header.txt', b'\x00' + b'Nome\tLat\r\nA\t1\t2\t3\t4\t5\t6\t7\t8\t9\r\n')

# ---- radio_system_library: six-line records, CR LF ----
rec = lambda n, p='10': [n, p, '1', '2', '3\tomni.ant', '20\t0.1']
put('radio_system_library', 'two-records.dat', '\r\n'.join(rec('Sistema A') + rec('Sistema B', '25')) + '\r\n')
put('radio_system_library', 'separator-between.dat', '\r\n'.join(rec('Sistema A') + ['  '] + rec('VHF')) + '\r\n')
put('radio_system_library', 'name-already-there.dat', '\r\n'.join(rec('sistema novo')) + '\r\n')
put('radio_system_library', 'empty.dat', '')

# ---- live positions: the UDP datagram, position and multicast logs, NMEA, APRS ----
# A PositionDatagram (62 bytes, code page 1252) of unit, longitude text, latitude text and name.
def datagram(unit, lon, lat, name='Base', fix='00:00:00'):
    d = '%04d\t%s\t%s\t%-20s\t%s\t' % (unit, lon, lat, name[:20], fix)
    assert len(d) == 62, len(d)
    return d
good = datagram(3, '045\xb030\'00.0"O', '23\xb015\'00.0"S')
put('udp_datagram', 'taken.bin', '\x01' + good)
put('udp_datagram', 'own-unit.bin', '\x03' + good)
put('udp_datagram', 'exponent-in-the-seconds.bin', '\x01' + datagram(2, '043\xb000\'00.0"O', '22\xb000\'59e9"S'))
put('udp_datagram', 'south-of-90.bin', '\x01' + datagram(2, '043\xb000\'00.0"O', '90\xb059\'59.9"S'))
put('udp_datagram', 'west-of-180.bin', '\x01' + datagram(2, '180\xb059\'59.9"O', '22\xb000\'00.0"S'))
put('udp_datagram', 'pole.bin', '\x01' + datagram(4, '180\xb000\'00.0"L', '90\xb000\'00.0"N'))
put('udp_datagram', 'no-point.bin', '\x01' + datagram(4, '045\xb030\'00 0"O', '23\xb015\'00.0"S'))
put('udp_datagram', 'nmea.bin', '\x01$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A')
for n in (0, 1, 61, 63, 4096):
    put('udp_datagram', 'length-%d.bin' % n, '\x01' + (good * 70)[:n])

# A MonitorLine with its mark, as the multicast log keeps it.
def monitor(d, sender='127.000.000.002', mark=' ', fix='12:34:56', local='10:00:00'):
    return d + '-' * max(0, 68 - len(d)) + '\t' + fix + '\t[' + sender + ']\t' + local + mark
mlog = [monitor(good), monitor(datagram(2, '043\xb000\'00.0"O', '22\xb000\'00.0"S'), mark='*'),
        monitor('4', '127.000.000.001', '*'), monitor(datagram(1, '043\xb000\'00.0"O', '22\xb000\'59e9"S')),
        monitor('$GPRMC,123519,A,4807.038,N,01131.000,E,,,,,', mark='')]
put('position_log', 'multicast-log.txt', '\x04' + '\r\n'.join(mlog) + '\r\n')
put('position_log', 'one-byte-datagram-own-unit.txt', '\x04' + monitor('4', '127.000.000.001', '*') + '\r\n')
put('position_log', 'positions.txt', '\x00' + '0003\t045\xb030\'15.7"O\t23\xb015\'05.2"S\n4\t010\xb000\'00"l\t05\xb000\'00"n\textra\n'
    'delay\t2\n0002\t000\xb000\'00"L\t00\xb000\'00"N\n0005\t045\xb000\'00"O\n\n0001\t045\xb000\'00"O\t23\xb000\'00"S\n')
put('position_log', 'off-the-earth.txt', '\x00' + '1\t240\xb000\'00.0"O\t24\xb000\'00.0"S\n')
put('position_log', 'numbers.txt', '\x00' + '04x\t010\xb000\'00"O\t10\xb000\'00"S\n0004\t045\xb060\'00"O\t23\xb000\'00"S\n'
    '0 5\t045\xb000\'00"O\t23\xb000\'00"S\n-45\t045\xb000\'00"O\t23\xb000\'00"S\n0003\t045\xb000\'99"O\t23\xb000\'00"S\n')
put('position_log', 'line-ends.txt', '\x00' + '0003\t045\xb030\'15"O\t23\xb015\'05"S\r\n0004\t010\xb000\'00"L\t05\xb000\'00"N\r0002\t1\t2')

# NMEA: byte 0 bit 0 checksums, bit 1 GGA, bit 2 a GPS log.
def nmea(body):
    s = 0
    for c in body.encode('latin-1'): s ^= c
    return '$%s*%02X' % (body, s)
rmc = nmea('GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W')
gga = nmea('GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,')
put('nmea_sentences', 'rmc.txt', '\x01' + rmc + '\r\n')
put('nmea_sentences', 'gga.txt', '\x03' + gga + '\r\n')
put('nmea_sentences', 'time-12.txt', '\x01' + nmea('GPRMC,12,A,4807.038,N,01131.000,E,0,0,,,') + '\r\n')
put('nmea_sentences', 'off-the-earth.txt', '\x00' + nmea('GPRMC,123519,A,9100.000,N,18100.000,E,0,0,,,') + '\r\n' +
    nmea('GPRMC,123519,A,48e9.038,N,01131.000,E,0,0,,,') + '\r\n')
put('nmea_sentences', 'gps-log.txt', '\x05' + 'Iniciar arquivo de registro 10:00 01/02/2024\r\n' +
    '\r\n'.join([rmc, gga, nmea('GPRMC,123520,V,4807.038,N,01131.000,E,,,,,'), rmc.replace('123519', '123521')]) + '\r\n')
# gpsbabel-track*.txt: byte 5 (RMC) or 7 (GGA) and what "gpsbabel -i gpx -f t.gpx -o nmea -F t.nmea"
# writes of a three-point track near -22.9, -43.2 (trkpt with time, <fix>3d</fix>, <sat>8</sat>).

# APRS: byte 0 bit 0 an APRS log, bit 1 every call accepted, bit 2 a server filter.
put('aprs_lines', 'plain.txt', '\x06' + 'PY2ABC>APRS,WIDE1-1:!2230.00S/04315.00W>\r\n')
put('aprs_lines', 'compressed.txt', '\x06' + 'PY2CMP>APRS:=/5L!!<*e7>7P[\r\n')
put('aprs_lines', 'mic-e.txt', '\x06' + 'PY2MIC>T2SP0W,WIDE2-1:`c51!f?>/"4V}\r\n')
put('aprs_lines', 'latitude-99.txt', '\x06' + 'PY2ABC>APRS:!9930.00S/04300.00W>\r\n')
put('aprs_lines', 'longitude-545.txt', '\x06' + 'PY2ABC>APRS:!2200.00S/54590.00W>\r\n')
put('aprs_lines', 'exponents.txt', '\x06' + 'PY2EXP>APRS:!2200.1e99S/04300.1e99W>\r\n')
put('aprs_lines', 'nul-and-long-path.txt', '\x06' + 'PY2NUL>APRS,' + ','.join(['WIDE%d-%d' % (i % 7, i % 3) for i in range(300)]) +
    ':!2230.00S/04315.00W>\x00tail\r\n')
put('aprs_lines', 'aprs-log.txt', '\x05' + 'PY2ABC\t12:00:00\t-22.5\t-43.25\t7\r\nPY2XYZ\t12:00:01\t91\t0\t7\r\nX\t\t1e999\t0\r\n')

# ---- path_file: the path viewer's profile file ----
def pathfile(records, eol='\r\n'):
    s = 'Visualizador\r\n** Perfil **' + eol + 'Start' + eol + 'Alfa' + eol + '10.000' + eol + 'Bravo' + eol + '20.000' + eol + '0.300000' + eol + '1.333' + eol
    return s + ''.join('%s\t%s\t 1 \t 2 \t080.0%s' % (d, a, eol) for d, a in records)
put('path_file', 'three-points.txt', pathfile([('0.000', '100.0'), ('1.000', '150.0'), ('2.000', '120.0')]))
put('path_file', 'first-not-zero.txt', pathfile([('2.000', '100.0'), ('3.000', '110.0'), ('5.000', '120.0'), ('9.500', '130.0')]))
put('path_file', 'lf-and-odd-numbers.txt', pathfile([('0', '1e30'), ('1e-7', '-5'), ('3.3333333', 'NaN')], '\n'))
put('path_file', 'short.txt', 'Visualizador\r\n** Perfil **\r\nStart\r\nAlfa\r\n')

# ---- route_files: byte 0 bits 0-1 the name (0 .plt, 1 .txt, 2 .nmea, 3 .dat), bit 2 best-sites positions ----
plt = 'OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n0,2,255,Track,0,0,2,8421376\r\n3\r\n'
plt += '-22.900000,-43.200000,0,100.0,45000.5,,\r\n-22.901000,-43.199000,1,110.0,45000.6,,\r\n-22.902000,-43.198000,0,-777,45000.7,,\r\n'
put('route_files', 'line-file.plt', b'\x00' + plt.encode('latin-1'))
rmcs = [nmea('GPRMC,120000,A,2254.000,S,04312.000,W,0,0,020124,,'), nmea('GPRMC,120005,V,2254.060,S,04311.940,W,0,0,020124,,'),
        nmea('GPRMC,120010,A,2254.120,S,04311.880,W,0,0,020124,,')]
put('route_files', 'rmc-log.nmea', b'\x02' + ('\r\n'.join(rmcs) + '\r\n').encode('latin-1'))
ggas = [nmea('GPGGA,120000,2254.000,S,04312.000,W,1,08,0.9,10.0,M,0,M,,'), nmea('GPGGA,120005,2254.060,S,04311.940,W,0,00,0.0,12.0,M,0,M,,'),
        nmea('GPGGA,120010,9100.000,N,18100.000,E,1,08,0.9,14.0,M,0,M,,')]
put('route_files', 'gga-log.nmea', b'\x02' + ('\r\n'.join(ggas) + '\r\n').encode('latin-1'))
put('route_files', 'tab-text.txt', b'\x01' + b'Lat\tLon\tAlt\r\n-22.9\t-43.2\t10\r\n-22.91\t-43.21\t1e999\r\n\t\t\r\n')
put('route_files', 'best-sites.plt', b'\x04' + plt.encode('latin-1'))
put('route_files', 'best-sites.dat', b'\x07' + b'Vantrel Labels\r\nFF,-22.5,-43.25,Corcovado,0,-1\r\n00FF00,51.5,0,Greenwich,1,0\r\n')
put('route_files', 'best-sites.txt', b'\x05' + b'Nome\tA\tB\tC\tD\tE\tF\tG\r\nA\t1\t-22,5\t-43,25\t10\t0\t0\t0\r\nB\t1\tx\t-43\t10\t0\t0\t0\r\n')

# ---- model_paths: byte 0 spacing and earth radius, byte 1 heights and delta h range, 16-bit altitudes ----
def profile(heights): return b''.join(struct.pack('<h', h) for h in heights)
put('model_paths', 'hill.bin', bytes([0, 0x35]) + profile([100 + (500 if k == 30 else 0) for k in range(101)]))
put('model_paths', 'ramp.bin', bytes([3, 0x12]) + profile([50 + k // 2 for k in range(400)]))
put('model_paths', 'plateaus.bin', bytes([5, 0x7f]) + profile([200 + 50 * (4 * k // 300) for k in range(300)]))
put('model_paths', 'ties.bin', bytes([0, 0]) + profile([10 * k if k in (2, 7) else 0 for k in range(300)]))
put('model_paths', 'rough.bin', bytes([9, 0xa4]) + profile([(k * 2654435761) % 3000 - 500 for k in range(1000)]))

# ---- terrain_tools: width, interval, band, flood, how, 16-bit altitudes ----
put('terrain_tools', 'slope-bold.bin', bytes([39, 3, 20, 60, 10, 5, 2]) + profile([3 * (i % 40) for i in range(40 * 8)]))
put('terrain_tools', 'strata-half-metres.bin', bytes([3, 1, 10, 8, 0, 0, 4]) + profile([100, 101, 110, 111] * 2))
put('terrain_tools', 'noisy.bin', bytes([63, 2, 200, 255, 140, 77, 3]) + profile([(i * 40503) % 3000 - 500 for i in range(64 * 40)]))
put('terrain_tools', 'tiny-interval.bin', bytes([9, 5, 0, 1, 1, 0, 0]) + profile([i for i in range(100)]))

# ---- web_tiles: byte 0 code (bit 7 internet.dat), zoom, a box in hundredths of a degree, the answer ----
box = lambda w, s, e, n: struct.pack('<hhhh', w, s, e, n)
put('web_tiles', 'openstreetmap.bin', bytes([6, 12]) + box(-4330, -2300, -4310, -2280) + b'\x89PNG\r\n\x1a\n' + b'\x00' * 60)
put('web_tiles', 'virtualearth.bin', bytes([3, 15]) + box(-4330, -2300, -4320, -2290) + b'\xff\xd8\xff' + b'\x00' * 1200)
put('web_tiles', 'nationalmap.bin', bytes([15, 9]) + box(-12000, 3000, -11900, 3100) + b'\xff\xd8' + b'x' * 80)
put('web_tiles', 'across-180.bin', bytes([5, 3]) + box(17900, -100, -17900, 100) + b'GIF89a')
put('web_tiles', 'internet-dat.bin', b'\x80' + b'srtm\tNASA\thttps://example.invalid/srtm/\r\nland;"Cobertura; Global";https://example.invalid/lc\r\nsrtm,vazio,\r\nnada\r\n')

# ---- updater_files: byte 0 bit 0 an archive, else the text of version.html ----
put('updater_files', 'version.bin', b'\x00' + b'<html><body>\r\nVersao 11.6.7\r\n\r\n9999</body></html>\r\n')
put('updater_files', 'short-version.bin', b'\x00' + b'v1.2\r\n')
def zipbytes(entries):
    b = io.BytesIO()
    with zipfile.ZipFile(b, 'w') as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 2, 3, 4, 6))
            info.external_attr = 0o755 << 16
            z.writestr(info, data)
    return b.getvalue()
put('updater_files', 'archive.bin', b'\x01' + zipbytes([('vnwbra', b'o programa novo\n'), ('leia.txt', b'Leia-me\r\n')]))
put('updater_files', 'archive-dotdot.bin', b'\x01' + zipbytes([('vnwbra', b'novo'), ('../fora.txt', b'x')]))
put('updater_files', 'archive-folder-in-the-way.bin', b'\x01' + zipbytes([('vnwbra', b'novo'), ('vnwbra/x', b'y')]))

# ---- adrg_files: CADRG frames (byte 0 bit 0); the ADRG seeds come from tests/fuzz (DISABLED_WriteAdrgSeeds) ----
put('adrg_files', 'nitf-short.bin', b'\x01NITF02.10' + b'0' * 40)
put('adrg_files', 'not-a-frame.bin', b'\x01Vantrel\r\n')

# An AGW monitor frame ('U'): the 36-byte header (port, kind, PID, call from, call to, data length,
# user) and its text: the monitor line, CR, the information field, CR, NUL. The line assembler ends
# a line at the NUL after a CR, so a stream starts with one NUL before its first frame.
def agw(source, dest, info):
    text = (' 1:Fm %s To %s <UI pid=F0 Len=%d >[12:00:00]\r%s\r\0' % (source, dest, len(info), info)).encode('latin-1')
    head = bytes([0, 0, 0, 0]) + b'U' + bytes([0, 0xF0, 0]) + source.encode().ljust(10, b'\0') + dest.encode().ljust(10, b'\0')
    return head + struct.pack('<II', len(text), 0) + text
put('aprs_lines', 'agw-frame.bin', b'\x06\0' + agw('PY2AGW', 'APRS', '!2230.00S/04315.00W>') + agw('PY2AGX', 'APRS', '!2231.00S/04316.00W>'))
put('aprs_lines', 'agw-frame-off-the-earth.bin', b'\x06\0' + agw('PY2AGW', 'APRS', '!9930.00S/04315.00W>'))

# ---- tiff_facts: little-endian TIFFs, the image data at 8, the directory after it, then the values
# that do not fit in their fields; a field given as (tag, type, count, word) writes that word as it is ----
def tiff(pixels, fields):
    ifd = 8 + (len(pixels) + 1) // 2 * 2
    extra_at = ifd + 2 + 12 * len(fields) + 4
    out, extra = b'II*\0' + struct.pack('<I', ifd) + pixels.ljust(ifd - 8, b'\0'), b''
    out += struct.pack('<H', len(fields))
    for f in sorted(fields, key=lambda f: f[0]):
        tag, typ, count, values = f
        if isinstance(values, int):
            out += struct.pack('<HHII', tag, typ, count, values)
        elif len(values) <= 4:
            out += struct.pack('<HHI', tag, typ, count) + values.ljust(4, b'\0')
        else:
            out += struct.pack('<HHII', tag, typ, count, extra_at + len(extra))
            extra += values + (b'\0' if len(values) % 2 else b'')
    return out + struct.pack('<I', 0) + extra
def shorts(tag, *v): return (tag, 3, len(v), struct.pack('<%dH' % len(v), *v))
def longs(tag, *v): return (tag, 4, len(v), struct.pack('<%dI' % len(v), *v))
def doubles(tag, *v): return (tag, 12, len(v), struct.pack('<%dd' % len(v), *v))
geo = [doubles(33550, 0.05, 0.05, 0), doubles(33922, 0, 0, 0, -44, -23, 0), shorts(34735, 1, 1, 0, 1, 1024, 0, 1, 2)]
grey = [shorts(256, 4), shorts(257, 3), shorts(258, 8), shorts(259, 1), shorts(262, 1), shorts(277, 1)]
put('tiff_facts', 'strip.tif', tiff(b'\x40' * 12, grey + geo + [longs(273, 8), shorts(278, 3), longs(279, 12)]))
put('tiff_facts', 'strips.tif', tiff(b'\x40' * 12, grey + geo + [longs(273, 8, 12, 16), shorts(278, 1), longs(279, 4, 4, 4)]))
put('tiff_facts', 'tiles.tif', tiff(b'\x40' * 1024, [shorts(256, 20), shorts(257, 20)] + grey[2:] + geo +
                                   [shorts(322, 16), shorts(323, 16), longs(324, 8, 264, 520, 776), longs(325, 256, 256, 256, 256)]))
put('tiff_facts', 'planes.tif', tiff(b'\x40' * 36, grey[:2] + [shorts(258, 8, 8, 8), shorts(259, 1), shorts(262, 2),
                                     shorts(277, 3), shorts(284, 2), longs(273, 8, 20, 32), shorts(278, 3), longs(279, 12, 12, 12)] + geo))
put('tiff_facts', 'transformation.tif', tiff(b'\x40' * 12, grey + [longs(273, 8), shorts(278, 3), longs(279, 12), shorts(34735, 1, 1, 0, 0),
                                             doubles(34264, 0.05, 0, 0, -44, 0, -0.05, 0, -23, 0, 0, 0, 0, 0, 0, 0, 1)]))
put('tiff_facts', 'failed-jpeg-copy.tif', tiff(b'', [shorts(256, 4), shorts(257, 25), shorts(259, 7), shorts(278, 1),
                                               (273, 4, 25, b'\0' * 100), (279, 4, 25, b'\0' * 100)] + geo))
put('tiff_facts', 'unknown-offset-type.tif', b'II*\0' + struct.pack('<IH', 8, 4) + struct.pack('<HHII', 256, 3, 1, 30) +
    struct.pack('<HHII', 257, 3, 1, 20) + struct.pack('<HHII', 273, 0x99, 0xFFFFFFFF, 8) + struct.pack('<HHII', 279, 4, 1, 0) +
    struct.pack('<I', 0))

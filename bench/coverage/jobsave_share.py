#!/usr/bin/env python3
"""Share of the picture save in a 60 km polar coverage job run through the job file.

Writes nine synthetic 3-arc-second SRTM tiles (hills and ridges, no voids, no cell at -1, the
job's no-data value) around -22.5 / -43.5
into a scratch folder under "Área de Trabalho", a job file of one full-circle polar job (range
60 km, 100 m steps, 150 MHz, 30 m over 2 m), and runs `vnwbra <job file>` as a cluster node
does (offscreen, scratch HOME). The job's log is read while it grows, so each of its lines
(BEGIN, COMPUTE_COV, SAVE_PIC, END) gets the time it appeared, to a few milliseconds; the
log's own stamps have whole seconds only. Prints the phases and SAVE_PIC to END as a share of
BEGIN to END (the goal is at most 10 %).

  python3 bench/coverage/jobsave_share.py [build/bin] [runs] [range km] [threshold dB] [colours]

threshold: field 2 of the job (default 110, i.e. -110 dBm); colours: field 20, a colour file of
the program folder (for example colors.dat), with levels 3 dB wide (default: one fill colour).

The machine may be shared: the script runs the job `runs` times (default 3) and also prints the
run with the smallest share.
"""
import array
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

SAMPLES = 1201


def tile_name(lat, lon):
    return "%s%02d%s%03d" % ("N" if lat >= 0 else "S", abs(lat), "E" if lon >= 0 else "W", abs(lon))


def write_tile(folder, lat0, lon0):
    """Tile with south-west corner (lat0, lon0): rows from the north edge, big-endian int16."""
    path = os.path.join(folder, tile_name(lat0, lon0) + ".hgt")
    if os.path.exists(path) and os.path.getsize(path) == SAMPLES * SAMPLES * 2 and os.path.getmtime(path) > os.path.getmtime(__file__):
        return
    lons = [lon0 + c / (SAMPLES - 1) for c in range(SAMPLES)]
    col_a = [220.0 * math.sin(lon * 23.0) + 90.0 * math.sin(lon * 71.0 + 0.4) for lon in lons]
    col_b = [math.sin(lon * 37.0 + 1.1) for lon in lons]
    data = array.array("h")
    for r in range(SAMPLES):
        lat = lat0 + 1.0 - r / (SAMPLES - 1)
        row_a = 720.0 + 180.0 * math.sin(lat * 19.0 + 0.7)
        row_b = 160.0 * math.sin(lat * 41.0)
        data.extend(int(row_a + a + row_b * b) for a, b in zip(col_a, col_b))
    if sys.byteorder == "little":
        data.byteswap()
    with open(path + ".part", "wb") as f:
        data.tofile(f)
    os.replace(path + ".part", path)


def terrain():
    """The scratch folder under "Área de Trabalho" and its tile folder with the nine tiles
    (latitudes -24..-21, longitudes -45..-42), written when missing or older than this script."""
    root = os.path.join(tempfile.gettempdir(), "vantrel-jobsave", "Área de Trabalho")
    srtm = os.path.join(root, "srtm morros")
    os.makedirs(srtm, exist_ok=True)
    for lat0 in (-24, -23, -22):
        for lon0 in (-45, -44, -43):
            write_tile(srtm, lat0, lon0)
    return root, srtm


def job_line(fields):
    return "\t".join(fields.get(i, "") for i in range(1, 26)) + "\r\n"


def run_once(program, folder, srtm, range_km, run, threshold, colours):
    picture = os.path.join(folder, "cobertura %d.png" % run)
    log = picture[:-3] + "log"
    for p in (picture, log):
        if os.path.exists(p):
            os.remove(p)
    job = os.path.join(folder, "lote %d.txt" % run)
    fields = {1: picture, 2: threshold, 3: "omni.ant", 4: "0", 5: "0", 6: "30", 7: "0", 8: "2",
              9: "150", 10: "-22.5", 11: "-43.5", 12: "100", 13: str(range_km), 14: "00C000",
              15: srtm + "/", 22: "0", 23: "360"}
    if colours:
        fields[20] = colours
        fields[21] = "3"
    with open(job, "w", encoding="utf-8", newline="") as f:
        f.write(job_line(fields))
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        env.pop(name, None)
    env["QT_QPA_PLATFORM"] = "offscreen"
    env["HOME"] = os.path.join(folder, "casa")
    os.makedirs(env["HOME"], exist_ok=True)
    start = time.monotonic()
    proc = subprocess.Popen([program, job], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    seen = {}
    while True:
        done = proc.poll() is not None
        if os.path.exists(log):
            with open(log, "rb") as f:
                text = f.read().decode("utf-8", "replace")
            now = time.monotonic() - start
            for line in text.split("\r\n"):
                key = line.split("\t", 1)[0]
                if key in ("BEGIN", "COMPUTE_COV", "SAVE_PIC", "END") and key not in seen:
                    seen[key] = now
        if done or "END" in seen:
            break
        time.sleep(0.002)
    out, err = proc.communicate(timeout=120)
    if "END" not in seen:
        sys.exit("the job did not end: %s" % err.decode("utf-8", "replace"))
    return seen, os.path.getsize(picture)


def program_path():
    """The built vnwbra of the folder given as the first argument (default build/bin)."""
    here = os.path.dirname(os.path.abspath(__file__))
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "build", "bin")
    return os.path.abspath(os.path.join(bin_dir, "vnwbra"))


def main():
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    range_km = sys.argv[3] if len(sys.argv) > 3 else "60"
    threshold = sys.argv[4] if len(sys.argv) > 4 else "110"
    colours = sys.argv[5] if len(sys.argv) > 5 else ""
    program = program_path()
    root, srtm = terrain()
    folder = os.path.join(root, "lotes")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    best = None
    for run in range(1, runs + 1):
        t, size = run_once(program, folder, srtm, range_km, run, threshold, colours)
        total = t["END"] - t["BEGIN"]
        save = t["END"] - t["SAVE_PIC"]
        share = save / total if total > 0 else 0.0
        print("run %d: BEGIN to COMPUTE_COV %.2f s, COMPUTE_COV to SAVE_PIC %.2f s, SAVE_PIC to END "
              "%.2f s, BEGIN to END %.2f s: save %.1f %% (picture %d bytes)"
              % (run, t["COMPUTE_COV"] - t["BEGIN"], t["SAVE_PIC"] - t["COMPUTE_COV"], save, total,
                 100.0 * share, size))
        if best is None or share < best:
            best = share
    print("smallest save share %.1f %% (goal at most 10 %%)" % (100.0 * best))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Throughput of a job file of polar coverages shared by several processes, as a cluster node runs it.

Writes nine synthetic 3-arc-second SRTM tiles around -22.5 / -43.5 (those of jobsave_share.py)
into a scratch folder under "Área de Trabalho", a job file of 24 full-circle polar jobs (range
60 km, 100 m steps, 150 MHz, 30 m over 2 m) on a grid of sites over the tiles, and runs it as
1 process of 8 threads, 2 of 4, 4 of 2 and 8 of 1 (`VANTREL_THREADS`), the processes sharing the
one job file, each split into a fresh output folder. The logs are read while they grow, so each
job's BEGIN and END get the time they appeared (to some 20 ms). Prints, for each split, the jobs
a minute (jobs over the wall from the first start to the last exit) and the median and slowest
BEGIN-to-END time of one job and the CPU-seconds a job (user + system of the processes, which
depend less on other work than the wall), then the split that measured best. The goal on 8 cores: at least 90
jobs a minute in the best split (1,000 sites of 60 km in under 12 minutes on one node).

  python3 bench/coverage/jobs_throughput.py [build/bin] [jobs] [range km] [splits]

splits: processes x threads, comma-separated (default 1x8,2x4,4x2,8x1). The machine may be shared:
`uptime` is printed before and after, and the figures are upper bounds when others run.
"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from jobsave_share import job_line, program_path, terrain  # noqa: E402  (the same tiles and job lines)


def sites(count):
    """count sites on a grid whose 120 km maps stay inside the nine tiles (-24..-21, -45..-42)."""
    cols = 6
    rows = (count + cols - 1) // cols
    out = []
    for i in range(count):
        r, c = divmod(i, cols)
        lat = -23.35 + (1.7 * r / max(1, rows - 1))
        lon = -44.30 + (1.6 * c / (cols - 1))
        out.append((round(lat, 4), round(lon, 4)))
    return out


def write_jobs(path, folder, srtm, count, range_km):
    with open(path, "w", encoding="utf-8", newline="") as f:
        for i, (lat, lon) in enumerate(sites(count), 1):
            f.write(job_line({1: os.path.join(folder, "cobertura %02d.png" % i), 2: "110", 3: "omni.ant", 4: "0",
                              5: "0", 6: "30", 7: "0", 8: "2", 9: "150", 10: str(lat), 11: str(lon), 12: "100",
                              13: str(range_km), 14: "00C000", 15: srtm + "/", 22: "0", 23: "360"}))


def run_split(program, root, srtm, count, range_km, processes, threads):
    folder = os.path.join(root, "lotes %dx%d" % (processes, threads))
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    jobs = os.path.join(folder, "lote.txt")
    write_jobs(jobs, folder, srtm, count, range_km)
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        env.pop(name, None)
    env["QT_QPA_PLATFORM"] = "offscreen"
    env["HOME"] = os.path.join(root, "casa")
    env["VANTREL_THREADS"] = str(threads)
    os.makedirs(env["HOME"], exist_ok=True)
    logs = [os.path.join(folder, "cobertura %02d.log" % i) for i in range(1, count + 1)]
    begin, end = {}, {}
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    procs = [subprocess.Popen([program, jobs], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
             for _ in range(processes)]
    while True:
        running = any(p.poll() is None for p in procs)
        now = time.monotonic() - start
        for log in logs:
            if log in end or not os.path.exists(log):
                continue
            begin.setdefault(log, now)
            with open(log, "rb") as f:
                if b"\r\nEND\t" in f.read():
                    end[log] = now
        if not running:
            break
        time.sleep(0.02)
    wall = time.monotonic() - start
    errors = [p.stderr.read().decode("utf-8", "replace") for p in procs]
    failed = [p.returncode for p in procs if p.returncode != 0]
    if failed or len(end) != count:
        sys.exit("split %dx%d: %d of %d jobs ended, exit codes %s\n%s"
                 % (processes, threads, len(end), count, [p.returncode for p in procs], "\n".join(errors)))
    times = [end[log] - begin[log] for log in logs]
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - used.ru_utime) + (after.ru_stime - used.ru_stime)
    return count * 60.0 / wall, wall, statistics.median(times), max(times), cpu / count


def uptime():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 24
    range_km = sys.argv[3] if len(sys.argv) > 3 else "60"
    splits = [tuple(int(n) for n in s.split("x")) for s in (sys.argv[4] if len(sys.argv) > 4 else "1x8,2x4,4x2,8x1").split(",")]
    program = program_path()
    root, srtm = terrain()
    print("%d polar jobs of %s km at 100 m, CPUs %d, load average before %s" % (count, range_km, os.cpu_count(), uptime()))
    best = None
    for processes, threads in splits:
        rate, wall, median, slowest, cpu = run_split(program, root, srtm, count, range_km, processes, threads)
        print("%d process(es) x %d thread(s): %.1f jobs a minute (%.1f s for %d jobs); one job BEGIN to END "
              "median %.2f s, slowest %.2f s; %.2f CPU-seconds a job (user + system, start-up included); "
              "load average %s" % (processes, threads, rate, wall, count, median, slowest, cpu, uptime()))
        if best is None or rate > best[0]:
            best = (rate, processes, threads)
    print("best split: %d process(es) x %d thread(s), %.1f jobs a minute (goal at least 90 on 8 cores)" % (best[1], best[2], best[0]))


if __name__ == "__main__":
    main()

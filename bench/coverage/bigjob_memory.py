#!/usr/bin/env python3
"""Peak memory and phase CPU times of the largest polar job a job file accepts.

Uses the nine synthetic 3-arc-second tiles of jobsave_share.py (under "Área de Trabalho") and a
job file of one full-circle polar job at -22.5 / -43.5 whose grid is 12000 x 12000 cells (range
60 km, 10 m steps, 150 MHz, 30 m over 2 m), and runs `vnwbra <job file>` under /usr/bin/time -v
as a cluster node does (offscreen, scratch HOME). While it runs, the job's log is read and the
process's CPU time (user + system, /proc/<pid>/stat) and its voluntary context switches
(/proc/<pid>/status: the waits of the window thread) are sampled, so each phase gets its CPU and its
switches a second:
start-up (to BEGIN), terrain and map (BEGIN to COMPUTE_COV), coverage (COMPUTE_COV to SAVE_PIC),
save (SAVE_PIC to END) and the close. Prints the phases, the peak resident size (maximum
resident set size of /usr/bin/time -v) and the goals: peak at most 900 MiB, CPU outside the
coverage at most the coverage's own, and with threads 1 at most 100 voluntary context switches a
second over the run (a one-CPU task shares its CPU with no helper thread).

  python3 bench/coverage/bigjob_memory.py [build/bin] [grid cells a side] [threads] [sector degrees]

grid: cells a side (default 12000, the largest a job accepts; 2 makes the smallest polar job);
threads: VANTREL_THREADS (default: all); sector: the azimuths 0 .. sector (default 360, the full
circle; a narrow sector keeps the coverage short, so the other phases weigh more). The machine may be shared: `uptime` is printed before and after.
"""
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from jobsave_share import job_line, program_path, terrain  # noqa: E402  (the same tiles and job lines)

PHASES = ("BEGIN", "COMPUTE_COV", "SAVE_PIC", "END")


def cpu_seconds(pid):
    """user + system CPU of pid and its waited children, or None when it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    tick = os.sysconf("SC_CLK_TCK")
    return sum(int(fields[i]) for i in (11, 12, 13, 14)) / tick


def voluntary_switches(pid):
    """voluntary context switches of pid's window (main) thread, or None when it is gone."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def main():
    cells = int(sys.argv[2]) if len(sys.argv) > 2 else 12000
    threads = sys.argv[3] if len(sys.argv) > 3 else ""
    sector = sys.argv[4] if len(sys.argv) > 4 else "360"
    program = program_path()
    root, srtm = terrain()
    folder = os.path.join(root, "lote grande %d %s" % (cells, sector))
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    # The grid's upper bound is round(2 * range / step - 1): 10 m steps, range = cells * 5 m.
    step_m = 10
    range_km = cells * step_m / 2000.0
    picture = os.path.join(folder, "cobertura grande.png")
    log = picture[:-3] + "log"
    job = os.path.join(folder, "lote.txt")
    with open(job, "w", encoding="utf-8", newline="") as f:
        f.write(job_line({1: picture, 2: "110", 3: "omni.ant", 4: "0", 5: "0", 6: "30", 7: "0", 8: "2",
                          9: "150", 10: "-22.5", 11: "-43.5", 12: str(step_m), 13: repr(range_km),
                          14: "00C000", 15: srtm + "/", 22: "0", 23: sector}))
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        env.pop(name, None)
    env["QT_QPA_PLATFORM"] = "offscreen"
    env["HOME"] = os.path.join(folder, "casa")
    if threads:
        env["VANTREL_THREADS"] = threads
    os.makedirs(env["HOME"], exist_ok=True)
    print("load before: %s" % subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip())
    start = time.monotonic()
    timer = subprocess.Popen(["/usr/bin/time", "-v", program, job], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    pid = None
    seen = {}
    last_cpu = 0.0
    first_switches = last_switches = None
    phase_switches = {}
    while timer.poll() is None:
        if pid is None:
            try:
                with open("/proc/%d/task/%d/children" % (timer.pid, timer.pid)) as f:
                    kids = f.read().split()
                pid = int(kids[0]) if kids else None
            except OSError:
                pass
        if pid is not None:
            c = cpu_seconds(pid)
            if c is not None:
                last_cpu = c
            v = voluntary_switches(pid)
            if v is not None:
                if first_switches is None:
                    first_switches = (time.monotonic(), v)
                last_switches = (time.monotonic(), v)
            if os.path.exists(log):
                with open(log, "rb") as f:
                    text = f.read().decode("cp1252", "replace")
                for line in text.split("\r\n"):
                    key = line.split("\t", 1)[0]
                    if key in PHASES and key not in seen:
                        seen[key] = (time.monotonic() - start, last_cpu)
                        if last_switches is not None:
                            phase_switches[key] = last_switches
        time.sleep(0.005)
    wall = time.monotonic() - start
    err = timer.stderr.read().decode("utf-8", "replace")
    print("load after: %s" % subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip())
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", err)
    user = re.search(r"User time \(seconds\): ([\d.]+)", err)
    system = re.search(r"System time \(seconds\): ([\d.]+)", err)
    if not peak or not user or not system or "END" not in seen:
        sys.exit("the job did not end:\n%s" % err)
    total_cpu = float(user.group(1)) + float(system.group(1))
    marks = [("start", (0.0, 0.0))] + [(k, seen[k]) for k in PHASES] + [("exit", (wall, total_cpu))]
    names = {"start": "start-up", "BEGIN": "terrain and map", "COMPUTE_COV": "coverage", "SAVE_PIC": "save",
             "END": "close"}
    print("job: %d x %d cells, %s km at %d m, azimuths 0..%s, picture %d bytes"
          % (cells, cells, range_km, step_m, sector, os.path.getsize(picture)))
    cov_cpu = seen["SAVE_PIC"][1] - seen["COMPUTE_COV"][1]
    for (a, (wa, ca)), (_, (wb, cb)) in zip(marks, marks[1:]):
        print("  %-16s wall %7.2f s   CPU %7.2f s" % (names[a], wb - wa, cb - ca))
    outside = total_cpu - cov_cpu
    peak_mib = int(peak.group(1)) / 1024.0
    print("total: wall %.2f s, CPU %.2f s (user %s + sys %s)" % (wall, total_cpu, user.group(1), system.group(1)))
    print("peak resident %.0f MiB: goal at most 900 MiB %s" % (peak_mib, "met" if peak_mib <= 900 else "NOT met"))
    if first_switches is not None and last_switches is not None and last_switches[0] > first_switches[0]:
        rate = (last_switches[1] - first_switches[1]) / (last_switches[0] - first_switches[0])
        line = "voluntary context switches of the window thread: %.0f a second over the run" % rate
        a, b = phase_switches.get("COMPUTE_COV"), phase_switches.get("SAVE_PIC")
        if a and b and b[0] > a[0]:
            line += ", %.0f a second in the coverage" % ((b[1] - a[1]) / (b[0] - a[0]))
        print(line)
    whole = re.search(r"Voluntary context switches: (\d+)", err)
    if whole:
        rate = int(whole.group(1)) / wall
        line = "voluntary context switches of the whole process (every thread, /usr/bin/time -v): %.0f a second" % rate
        if threads == "1":
            line += "; goal at most 100 with threads 1: %s" % ("met" if rate <= 100 else "NOT met")
        print(line)
    print("CPU outside the coverage %.2f s against the coverage's %.2f s: %s" %
          (outside, cov_cpu, "met" if outside <= cov_cpu else "NOT met"))


if __name__ == "__main__":
    main()

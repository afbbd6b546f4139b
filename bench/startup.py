#!/usr/bin/python3
"""Start-up time of the calendar against an empty Qt window of the same size.

Runs on an X display with a D-Bus session, as a desktop has them:
    xvfb-run -a dbus-run-session -- bench/startup.py BUILD_DIR [RUNS]
(without a session bus every Qt program spends tens of milliseconds launching one). Each run
starts the
program in a fresh working directory and measures the time from the exec to the MapNotify of
its first top-level window, seen by listening on the root window. The two programs are run
alternately, several times, and the medians of the wall time and of the CPU time used by
then are printed.

usage: bench/startup.py BUILD_DIR [RUNS]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, display


# One connection for the whole run: Xvfb resets itself when its last client goes away.
d = display.Display()
d.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
d.sync()


def time_to_map(cmd):
    while d.pending_events():  # what the previous run left behind
        d.next_event()
    with tempfile.TemporaryDirectory() as cwd:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            while True:
                ev = d.next_event()
                if ev.type == X.MapNotify:
                    elapsed = time.perf_counter() - start
                    cpu = cpu_seconds(proc.pid)
                    break
        finally:
            proc.kill()
            proc.wait()
    d.sync()
    return elapsed, cpu


def cpu_seconds(pid):
    """CPU time the process has used so far: steadier than wall time on a busy machine."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e9


def peak_rss_kib(cmd):
    """Maximum resident set size of a run that is ended 1 s after start."""
    with tempfile.TemporaryDirectory() as cwd:
        proc = subprocess.Popen(["/usr/bin/env", "time", "-f", "%M"] + cmd, cwd=cwd,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        time.sleep(1.0)
        subprocess.run(["pkill", "-TERM", "-P", str(proc.pid)])
        err = proc.communicate()[1].decode()
    lines = [l for l in err.splitlines() if l.strip().isdigit()]
    return int(lines[-1]) if lines else None


def main():
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    programs = {
        "empty window": [os.path.join(build, "bench", "empty_window")],
        "mossbirchpad": [os.path.join(build, "app", "mossbirchpad")],
    }
    for cmd in programs.values():  # warm the file cache
        time_to_map(cmd)
    times = {name: [] for name in programs}
    cpu = {name: [] for name in programs}
    for _ in range(runs):
        for name, cmd in programs.items():
            wall, used = time_to_map(cmd)
            times[name].append(wall)
            cpu[name].append(used)
    med = {name: statistics.median(t) * 1000 for name, t in times.items()}
    med_cpu = {name: statistics.median(t) * 1000 for name, t in cpu.items()}
    for name in programs:
        print(f"{name:14s} median {med[name]:7.1f} ms  (min {min(times[name])*1000:.1f}, "
              f"max {max(times[name])*1000:.1f}, {runs} runs); CPU {med_cpu[name]:.1f} ms")
    print(f"ratio          {med['mossbirchpad'] / med['empty window']:.2f}x wall, "
          f"{med_cpu['mossbirchpad'] / med_cpu['empty window']:.2f}x CPU")
    rss = {name: peak_rss_kib(cmd) for name, cmd in programs.items()}
    if all(rss.values()):
        for name in programs:
            print(f"{name:14s} peak RSS {rss[name]} KiB")
        print(f"ratio          {rss['mossbirchpad'] / rss['empty window']:.2f}x")


if __name__ == "__main__":
    main()

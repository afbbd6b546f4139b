#!/usr/bin/python3
"""Start-up time and memory of the calendar against an empty Qt window of the same size.

Runs on an X display with a D-Bus session, as a desktop has them:
    xvfb-run -a dbus-run-session -- bench/startup.py BUILD_DIR [RUNS] [--callgrind]
(without a session bus every Qt program spends tens of milliseconds launching one).

Two folders to start in:
  returning user  ten years of daily memos up to today (3,653 files), a stored window position
                  and a to-do memo: the calendar as people use it, the main case
  empty folder    a first start
In each folder three programs are started in turn, RUNS times each: the calendar, the empty
window, and the same window as the calendar's made of plain Qt labels and buttons in the same
fonts (plain_widgets), what Qt alone needs to draw it, the floor under the calendar's figures.
Each run is timed from the exec to the MapNotify of its first top-level window, seen by
listening on the root window. The medians of the wall time and of the CPU time used by then are
printed with their ratios to the empty window's, then the median peak resident set size of as
many runs in turn that are ended 1 s after start (so what waits for the first paint is counted
too).

--callgrind also counts the instructions each program executes until its window is mapped,
under valgrind's callgrind: a figure that, unlike the times, does not depend on what else the
machine is doing.

usage: bench/startup.py BUILD_DIR [RUNS] [--callgrind]
"""
import datetime
import os
import shutil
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

MEMO_LINES = ["歯医者 10時", "会議資料を準備する, 14:00 から第二会議室", "牛乳とパンを買う",
              "誕生日プレゼント; 予算 5,000円", "燃えるゴミの日", "ジム 19:30"]


def record(text):
    """One memo as the calendar stores it: a quoted field in code page 932, CRLF lines."""
    quoted = text.replace('"', '""').replace("\n", "\r\n")
    return b'"' + quoted.encode("cp932") + b'"\r\n'


def fill_returning_user(folder, days=3653):
    """Ten years of daily memos ending today, a stored position and a to-do memo."""
    today = datetime.date.today()
    for i in range(days):
        day = today - datetime.timedelta(days=i)
        memo = "\n".join(MEMO_LINES[(i + k) % len(MEMO_LINES)] for k in range(1 + i % 3))
        with open(os.path.join(folder, f" {day.year}年 {day.month}月 {day.day}日の予定.dat"),
                  "wb") as f:
            f.write(record(memo))
    with open(os.path.join(folder, "mossbirchpad.ini"), "wb") as f:
        f.write(b"1500,1500\r\n")  # 100 pixels from the top and the left
    with open(os.path.join(folder, "todo.dat"), "wb") as f:
        f.write(f"#{today.isoformat()}#,".encode() + record("牛乳\n電気代の振込"))


def drain():
    while d.pending_events():  # what the previous run left behind
        d.next_event()


def wait_for_map():
    while True:
        if d.next_event().type == X.MapNotify:
            return


def time_to_map(cmd, cwd):
    drain()
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for_map()
        elapsed = time.perf_counter() - start
        cpu = cpu_seconds(proc.pid)
    finally:
        proc.kill()
        proc.wait()
    d.sync()
    return elapsed, cpu


def cpu_seconds(pid):
    """CPU time the process has used so far: steadier than wall time on a busy machine."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e9


def peak_rss_kib(cmd, cwd):
    """Maximum resident set size of a run that is killed 1 s after start, so that it stores
    nothing in the folder (a terminated calendar would store its position)."""
    proc = subprocess.Popen(["/usr/bin/env", "time", "-f", "%M"] + cmd, cwd=cwd,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    time.sleep(1.0)
    subprocess.run(["pkill", "-KILL", "-P", str(proc.pid)])
    err = proc.communicate()[1].decode()
    lines = [line for line in err.splitlines() if line.strip().isdigit()]
    return int(lines[-1]) if lines else None


def instructions_to_map(cmd, cwd):
    """Instructions executed until the window is mapped, counted by callgrind."""
    with tempfile.TemporaryDirectory() as out:
        profile = os.path.join(out, "callgrind.out")
        drain()
        proc = subprocess.Popen(["valgrind", "--tool=callgrind", "--vgdb=yes",
                                 f"--callgrind-out-file={profile}"] + cmd,
                                cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for_map()
            subprocess.run(["callgrind_control", "--dump=mapped", str(proc.pid)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True,
                           timeout=120)
        finally:
            proc.kill()
            proc.wait()
        d.sync()
        for name in os.listdir(out):
            with open(os.path.join(out, name)) as f:
                text = f.read()
            if "dump mapped" in text:  # the dump asked for, not the one at the kill
                for line in text.splitlines():
                    if line.startswith("summary:") or line.startswith("totals:"):
                        return int(line.split()[1])
    return None


def measure(folder_name, cwd, programs, runs, callgrind):
    print(f"== {folder_name}")
    for cmd in programs.values():  # warm the file cache
        time_to_map(cmd, cwd)
    times = {name: [] for name in programs}
    cpu = {name: [] for name in programs}
    for _ in range(runs):
        for name, cmd in programs.items():
            wall, used = time_to_map(cmd, cwd)
            times[name].append(wall)
            cpu[name].append(used)
    med = {name: statistics.median(t) * 1000 for name, t in times.items()}
    med_cpu = {name: statistics.median(t) * 1000 for name, t in cpu.items()}
    for name in programs:
        print(f"{name:14s} median {med[name]:7.1f} ms  (min {min(times[name])*1000:.1f}, "
              f"max {max(times[name])*1000:.1f}, {runs} runs); CPU {med_cpu[name]:.1f} ms")
    for name in ("mossbirchpad", "plain widgets"):
        print(f"ratio          {med[name] / med['empty window']:.2f}x wall, "
              f"{med_cpu[name] / med_cpu['empty window']:.2f}x CPU ({name})")
    # Alternating, as for the times: how much of a file the kernel maps around each page read
    # depends on how the page cache holds it, which drifts; a few runs in a row can be ±100 KiB.
    found = {name: [] for name in programs}
    for _ in range(runs):
        for name, cmd in programs.items():
            found[name].append(peak_rss_kib(cmd, cwd))
    rss = {name: statistics.median(f) if all(f) else None for name, f in found.items()}
    if all(rss.values()):
        for name in rss:
            print(f"{name:14s} peak RSS {rss[name]:.0f} KiB (median of {runs})")
        print(f"ratio          {rss['mossbirchpad'] / rss['empty window']:.3f}x "
              f"(plain widgets {rss['plain widgets'] / rss['empty window']:.3f}x)")
    if callgrind:
        counts = {name: instructions_to_map(cmd, cwd) for name, cmd in programs.items()}
        if all(counts.values()):
            for name in programs:
                print(f"{name:14s} {counts[name]:,} instructions to the mapped window")
            for name in ("mossbirchpad", "plain widgets"):
                print(f"ratio          {counts[name] / counts['empty window']:.3f}x ({name})")


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    callgrind = "--callgrind" in sys.argv[1:]
    build = os.path.abspath(args[0])
    runs = int(args[1]) if len(args) > 1 else 15
    programs = {
        "empty window": [os.path.join(build, "bench", "empty_window")],
        "mossbirchpad": [os.path.join(build, "app", "mossbirchpad")],
        # What Qt alone needs to draw the same window: the floor under the calendar's figures.
        "plain widgets": [os.path.join(build, "bench", "plain_widgets")],
    }
    if callgrind and not shutil.which("valgrind"):
        sys.exit("--callgrind needs valgrind")
    with tempfile.TemporaryDirectory() as returning, tempfile.TemporaryDirectory() as empty:
        fill_returning_user(returning)
        measure("returning user: ten years of daily memos, a stored position, a to-do memo",
                returning, programs, runs, callgrind)
        measure("empty folder", empty, programs, runs, callgrind)


if __name__ == "__main__":
    main()

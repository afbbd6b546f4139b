#!/usr/bin/python3
"""mossbirchpad-memos list over ten years of daily memos, against iconv over the same files.

Writes 3,650 day memo files (one to three lines of Japanese each, in code page 932, as the
calendar stores them) into a scratch folder, then runs, alternately,
    mossbirchpad-memos --dir FOLDER list
    iconv -f CP932 -t UTF-8 FILE...        (every memo file, in the folder)
with their output thrown away, and prints the median wall and CPU times and their ratio.
iconv only converts the bytes; the tool also lists the folder, reads the record format,
sorts by date and lays the memos out.

usage: bench/memo_list.py BUILD_DIR [RUNS]
"""
import datetime
import os
import statistics
import subprocess
import sys
import tempfile
import time

LINES = ["歯医者 10時", "会議資料を準備する, 14:00 から第二会議室", "牛乳とパンを買う",
         "誕生日プレゼント; 予算 5,000円", "燃えるゴミの日", "ジム 19:30"]


def write_memos(folder, count):
    day = datetime.date(2016, 1, 1)
    names = []
    for i in range(count):
        memo = "\r\n".join(LINES[(i + k) % len(LINES)] for k in range(1 + i % 3))
        name = f" {day.year}年 {day.month}月 {day.day}日の予定.dat"
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b'"' + memo.encode("cp932") + b'"\r\n')
        names.append(name)
        day += datetime.timedelta(days=1)
    return names


def run(cmd, cwd):
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{cmd[0]} failed")
    return wall, usage.ru_utime + usage.ru_stime


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    tool = os.path.abspath(os.path.join(build, "memo_tool", "mossbirchpad-memos"))
    with tempfile.TemporaryDirectory() as folder:
        names = write_memos(folder, 3650)
        commands = {
            "mossbirchpad-memos list": [tool, "--dir", folder, "list"],
            "iconv -f CP932": ["iconv", "-f", "CP932", "-t", "UTF-8", *names],
        }
        times = {name: [] for name in commands}
        for name, cmd in commands.items():  # warm the page cache
            run(cmd, folder)
        for _ in range(runs):
            for name, cmd in commands.items():
                times[name].append(run(cmd, folder))
    print(f"3,650 memo files, medians of {runs} alternating runs")
    medians = {}
    for name, samples in times.items():
        wall = statistics.median(s[0] for s in samples) * 1000
        cpu = statistics.median(s[1] for s in samples) * 1000
        medians[name] = (wall, cpu)
        print(f"{name:26} wall {wall:7.1f} ms   cpu {cpu:7.1f} ms")
    (tw, tc), (iw, ic) = medians.values()
    print(f"{'ratio':26} wall {tw / iw:7.2f} x    cpu {tc / ic:7.2f} x")


if __name__ == "__main__":
    main()

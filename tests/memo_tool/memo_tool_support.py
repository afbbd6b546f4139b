#!/usr/bin/env python3
"""What the tests of mossbirchpad-memos share: memos stored as the calendar stores them, the
tool run as a user runs it, a folder's state to compare, and a calendar folder of their own."""
import datetime
import os
import subprocess
import sys
import tempfile
import unittest


TOOL = None  # the tool under test, set by the script that runs the tests


def memo_name(day):
    return f" {day.year}年 {day.month}月 {day.day}日の予定.dat"


def store(folder, day, memo):
    """A day memo as the calendar stores it: one quoted field in code page 932, CR LF."""
    text = memo.replace('"', '""').replace("\n", "\r\n")
    with open(os.path.join(folder, memo_name(day)), "wb") as f:
        f.write(b'"' + text.encode("cp932") + b'"\r\n')


def store_todo(folder, memo):
    text = memo.replace('"', '""').replace("\n", "\r\n")
    with open(os.path.join(folder, "todo.dat"), "wb") as f:
        f.write(b"#2026-12-13#,\"" + text.encode("cp932") + b'"\r\n')


def run(*args, env=None, cwd=None):
    return subprocess.run([TOOL, *args], capture_output=True, env=env, cwd=cwd, timeout=60)


def snapshot(folder):
    """Everything a write would change: names, sizes, times and bytes."""
    state = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        st = os.lstat(path)
        data = None
        if os.path.isfile(path) and not os.path.islink(path):
            with open(path, "rb") as f:
                data = f.read()
        state[name] = (st.st_mode, st.st_size, st.st_mtime_ns, data)
    return state


# Texts that iCalendar must escape or fold, with Japanese around them.
SPECIAL = {
    datetime.date(2026, 1, 1): "元日, 初詣; 神社\\お守り",
    datetime.date(2026, 2, 3): "節分\n豆まき, 恵方巻; 南南東",
    datetime.date(2026, 3, 4): "会議資料を準備する" * 12 + "\n" + "長い行" * 40,
    datetime.date(2026, 12, 24): "歯医者 10時\nC:\\予定\\年末.txt; 持ち物, 診察券",
}


class MemoToolCase(unittest.TestCase):
    """A test with a calendar folder of its own in a scratch folder."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.folder = os.path.join(self.scratch.name, "calendar")
        os.mkdir(self.folder)

    def tearDown(self):
        self.scratch.cleanup()

    def year_of_memos(self):
        day = datetime.date(2026, 1, 1)
        memos = {}
        while day.year == 2026:
            memos[day] = SPECIAL.get(day, f"予定 {day.month}/{day.day}")
            store(self.folder, day, memos[day])
            day += datetime.timedelta(days=1)
        store_todo(self.folder, "買い物, 牛乳; パン\\卵")
        return memos

    def export_ics(self, folder=None):
        out = os.path.join(self.scratch.name, "memos.ics")
        done = run("--dir", folder or self.folder, "export", "--ics", out)
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        with open(out, "rb") as f:
            return f.read()

    def files(self, folder):
        found = {}
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                found[name] = f.read()
        return found

    def import_ics(self, folder, ics, *args, status=0):
        path = os.path.join(self.scratch.name, "in.ics")
        with open(path, "wb") as f:
            f.write(ics.encode() if isinstance(ics, str) else ics)
        done = run("--dir", folder, "import", "--ics", path, *args,
                   env={**os.environ, "TZ": "JST-9"})
        self.assertEqual(done.returncode, status, done.stderr.decode())
        return done


def main():
    """Runs the tests of the calling script against the tool named first on its command line."""
    global TOOL
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main(module="__main__", verbosity=2)

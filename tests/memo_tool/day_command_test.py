#!/usr/bin/env python3
"""`mossbirchpad-memos day` as a script runs it: today by default, a day given, wrong command
lines, and no calendar folder needed.

usage: day_command_test.py PATH_TO_mossbirchpad-memos
"""
import datetime
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = None
WEEKDAYS = "月火水木金土日"


class DayCommand(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        # A home without any calendar folder: the day needs none.
        self.env = dict(os.environ, HOME=scratch.name, XDG_DATA_HOME=os.path.join(scratch.name, "data"),
                        LC_ALL="C.UTF-8")
        self.cwd = scratch.name

    def run_tool(self, *args, stdout=subprocess.PIPE):
        return subprocess.run([TOOL, *args], stdout=stdout, stderr=subprocess.PIPE,
                              env=self.env, cwd=self.cwd, timeout=60)

    def test_day_given(self):
        cases = {
            "2027-02-07": "2027-02-07 (日) 令和9年 旧暦1月1日 先勝",
            "2026-02-04": "2026-02-04 (水) 令和8年 旧暦12月17日 仏滅 立春",
            "2026-09-23": "2026-09-23 (水) 令和8年 旧暦8月13日 友引 秋分 秋分の日",
        }
        for day, line in cases.items():
            with self.subTest(day=day):
                done = self.run_tool("day", day)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout.decode("utf-8"), line + "\n")

    def test_today_by_default(self):
        before = datetime.date.today()
        done = self.run_tool("day")
        after = datetime.date.today()
        self.assertEqual(done.returncode, 0, done.stderr)
        line = done.stdout.decode("utf-8")
        # Midnight may pass while it runs.
        starts = [f"{d.isoformat()} ({WEEKDAYS[d.weekday()]}) " for d in {before, after}]
        self.assertTrue(any(line.startswith(s) for s in starts), line)
        self.assertIn(" 旧暦", line)

    def test_wrong_command_lines(self):
        for args in (["day", "2027-2-7"], ["day", "2027-02-30"], ["day", "tomorrow"],
                     ["day", "2027-02-07", "2027-02-08"]):
            with self.subTest(args=args):
                done = self.run_tool(*args)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, b"")
                self.assertIn(b"YYYY-MM-DD", done.stderr)

    def test_output_that_cannot_be_written(self):
        with open("/dev/full", "wb") as full:
            done = self.run_tool("day", "2027-02-07", stdout=full)
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"standard output", done.stderr)


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()

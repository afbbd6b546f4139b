#!/usr/bin/env python3
"""mossbirchpad-memos as a user runs it: listing, searching and exporting, its iCalendar read
back by an independent parser.

usage: memo_tool_test.py PATH_TO_mossbirchpad-memos
"""
import datetime
import os
import subprocess
import warnings
import icalendar

import memo_tool_support as support
from memo_tool_support import MemoToolCase, main, memo_name, store, store_todo, run, snapshot, SPECIAL


class MemoToolTest(MemoToolCase):
    def test_ics_of_a_year_reads_back_whole(self):
        memos = self.year_of_memos()
        raw = self.export_ics()

        # Lines end in CR LF, none is longer than 75 octets, and folding never cut a
        # character in two: every physical line is valid UTF-8 on its own.
        self.assertTrue(raw.endswith(b"\r\n"))
        lines = raw.split(b"\r\n")[:-1]
        self.assertFalse([l for l in lines if b"\n" in l or b"\r" in l])
        self.assertEqual([l for l in lines if len(l) > 75], [])
        for line in lines:
            line.decode("utf-8")
        self.assertTrue(any(l.startswith(b" ") for l in lines), "the long memo was not folded")

        with warnings.catch_warnings():
            warnings.simplefilter("error")
            calendar = icalendar.Calendar.from_ical(raw)
        self.assertEqual(calendar["VERSION"], "2.0")
        events = calendar.walk("VEVENT")
        self.assertEqual(len(events), 365)
        for event in events:
            day = event["DTSTART"].dt
            self.assertIsInstance(day, datetime.date)
            self.assertNotIsInstance(day, datetime.datetime)
            self.assertEqual(event["DTEND"].dt, day + datetime.timedelta(days=1))
            self.assertEqual(str(event["DESCRIPTION"]), memos[day])
            self.assertEqual(str(event["SUMMARY"]), memos[day].split("\n")[0])
            self.assertIn("DTSTAMP", event)
        self.assertEqual(sorted(e["DTSTART"].dt for e in events), sorted(memos))

        todos = calendar.walk("VTODO")
        self.assertEqual(len(todos), 1)
        self.assertEqual(str(todos[0]["SUMMARY"]), "買い物, 牛乳; パン\\卵")
        self.assertEqual(str(todos[0]["DESCRIPTION"]), "買い物, 牛乳; パン\\卵")

    def test_uids_stay_with_day_and_folder(self):
        for day, memo in SPECIAL.items():
            store(self.folder, day, memo)
        other = os.path.join(self.scratch.name, "other")
        os.mkdir(other)
        for day, memo in SPECIAL.items():
            store(other, day, memo)

        def uids(raw):
            return {e["DTSTART"].dt: str(e["UID"])
                    for e in icalendar.Calendar.from_ical(raw).walk("VEVENT")}

        first = uids(self.export_ics())
        self.assertEqual(len(set(first.values())), len(SPECIAL))
        # A memo changed and one more day: the other days keep their UIDs.
        store(self.folder, datetime.date(2026, 1, 1), "変更")
        store(self.folder, datetime.date(2026, 5, 5), "こどもの日")
        again = uids(self.export_ics())
        for day in SPECIAL:
            self.assertEqual(again[day], first[day])
        elsewhere = uids(self.export_ics(other))
        self.assertFalse(set(elsewhere.values()) & set(first.values()))

    def test_list_search_and_text(self):
        store(self.folder, datetime.date(2026, 12, 24), "歯医者 10時\n診察券")
        store(self.folder, datetime.date(2026, 12, 3), "カタカナ Meeting")
        store(self.folder, datetime.date(2025, 7, 1), "去年")
        store_todo(self.folder, "牛乳")

        store(self.folder, datetime.date(2026, 12, 13), "会議 10時〜12時")
        meeting = "2026-12-13 (日) 会議 10時～12時\n"
        cases = [
            ("list, date order", ["list"], 0,
             "2025-07-01 (火) 去年\n2026-12-03 (木) カタカナ Meeting\n" + meeting +
             "2026-12-24 (木) 歯医者 10時\n                診察券\n"),
            ("list from a month on", ["list", "2026-12"], 0,
             "2026-12-03 (木) カタカナ Meeting\n" + meeting +
             "2026-12-24 (木) 歯医者 10時\n                診察券\n"),
            ("list a year", ["list", "2025", "2025"], 0, "2025-07-01 (火) 去年\n"),
            ("list with the to-do memo", ["list", "--todo", "2026-12-24", "2026-12-24"], 0,
             "2026-12-24 (木) 歯医者 10時\n                診察券\nToDo            牛乳\n"),
            ("search by half-width kana", ["search", "ｶﾀｶﾅ", "meeting"], 0,
             "2026-12-03 (木) カタカナ Meeting\n"),
            # Typed with the input method's wave dash, stored as 81 60, read back as U+FF5E.
            ("search for the typed wave dash", ["search", "10時〜12時"], 0, meeting),
            ("search for the stored wave dash", ["search", "～"], 0, meeting),
            ("search needs every word", ["search", "歯医者", "11時"], 1, ""),
            ("search finding nothing fails", ["search", "眼科"], 1, ""),
            ("text backup holds all", ["export", "--text", "-"], 0,
             "2025-07-01 (火) 去年\n2026-12-03 (木) カタカナ Meeting\n" + meeting +
             "2026-12-24 (木) 歯医者 10時\n                診察券\nToDo            牛乳\n"),
        ]
        for name, args, status, expected in cases:
            with self.subTest(name):
                done = run("--dir", self.folder, *args)
                self.assertEqual(done.stderr.decode(), "")
                self.assertEqual(done.returncode, status)
                self.assertEqual(done.stdout.decode("utf-8"), expected)

    def test_ics_dates_and_texts(self):
        # The calendar covers the years 100 to 9999; libical's own date properties go wrong
        # after 3000. Each case in a folder of its own, read back by python3-icalendar with
        # its warnings as errors.
        cases = [
            ("year 100", datetime.date(100, 1, 1), "古代", "古代", None),
            ("year 2026", datetime.date(2026, 12, 24), "歯医者", "歯医者", None),
            ("year 3001", datetime.date(3001, 1, 1), "三千一年", "三千一年", None),
            ("year 5000", datetime.date(5000, 2, 28), "五千年", "五千年", None),
            ("year 9999 last day", datetime.date(9999, 12, 31), "最後の日", "最後の日", None),
            ("CR LF", datetime.date(2026, 1, 2), "一行目\r\n二行目", "一行目\n二行目", None),
            ("lone CR", datetime.date(2026, 1, 3), "line1\rloneCR", "line1\nloneCR", None),
            ("TAB kept", datetime.date(2026, 1, 4), "a\tb", "a\tb", None),
            ("control characters", datetime.date(2026, 1, 5), "a\x01b\x07c\x1bd\x7fe",
             "abcde", "control characters"),
        ]
        for name, day, stored, described, warning in cases:
            with self.subTest(name):
                folder = os.path.join(self.scratch.name, name)
                os.mkdir(folder)
                # Written raw: store() would turn the CR of CR LF into a line of its own.
                with open(os.path.join(folder, memo_name(day)), "wb") as f:
                    f.write(b'"' + stored.encode("cp932") + b'"\r\n')
                done = run("--dir", folder, "export", "--ics", "-")
                self.assertEqual(done.returncode, 0, done.stderr.decode())
                if warning:
                    self.assertIn(memo_name(day), done.stderr.decode())
                    self.assertIn(warning, done.stderr.decode())
                else:
                    self.assertEqual(done.stderr, b"")
                for line in done.stdout.split(b"\r\n"):
                    self.assertFalse([c for c in line if c < 0x20 and c != 0x09 or c == 0x7f],
                                     line)
                with warnings.catch_warnings():
                    warnings.simplefilter("error")
                    calendar = icalendar.Calendar.from_ical(done.stdout)
                [event] = calendar.walk("VEVENT")
                self.assertEqual(event["DTSTART"].to_ical(),
                                 f"{day.year:04}{day.month:02}{day.day:02}".encode())
                self.assertEqual(event["DTSTART"].params.get("VALUE"), "DATE")
                if day < datetime.date.max:
                    self.assertEqual(event["DTEND"].dt, day + datetime.timedelta(days=1))
                else:
                    # No year 10000 to end in: without DTEND an all-day event lasts its day.
                    self.assertNotIn("DTEND", event)
                self.assertEqual(str(event["DESCRIPTION"]), described)
                self.assertEqual(str(event["SUMMARY"]), described.split("\n")[0])

    def test_unreadable_files_are_named_and_the_rest_goes_out(self):
        store(self.folder, datetime.date(2026, 1, 1), "元日")
        os.mkfifo(os.path.join(self.folder, memo_name(datetime.date(2026, 1, 2))))
        os.mkdir(os.path.join(self.folder, memo_name(datetime.date(2026, 1, 3))))
        store(self.folder, datetime.date(2026, 1, 4), "仕事始め")
        for args in (["list"], ["export", "--text", "-"], ["export", "--ics", "-"]):
            with self.subTest(" ".join(args)):
                done = run("--dir", self.folder, *args)
                self.assertEqual(done.returncode, 1)
                err = done.stderr.decode()
                self.assertIn(memo_name(datetime.date(2026, 1, 2)), err)
                self.assertIn(memo_name(datetime.date(2026, 1, 3)), err)
                out = done.stdout.decode()
                self.assertIn("元日", out)
                self.assertIn("仕事始め", out)

    def test_never_writes_into_the_calendar_folder(self):
        self.year_of_memos()
        before = snapshot(self.folder)
        elsewhere = os.path.join(self.scratch.name, "elsewhere")
        os.mkdir(elsewhere)
        for args in (["list", "--todo"], ["search", "予定"], ["export", "--text", "out.txt"],
                     ["export", "--ics", "out.ics"]):
            done = run("--dir", self.folder, *args, cwd=elsewhere)
            self.assertEqual(done.returncode, 0, done.stderr.decode())
        # A relative file name is taken from where the tool was started.
        self.assertEqual(sorted(os.listdir(elsewhere)), ["out.ics", "out.txt"])
        os.symlink(os.path.join(self.folder, "todo.dat"), os.path.join(elsewhere, "link.ics"))
        # Dangling: nothing there yet, a write would make it in the folder.
        os.symlink(os.path.join(self.folder, "new.ics"), os.path.join(elsewhere, "dangling.ics"))
        os.symlink("dangling.ics", os.path.join(elsewhere, "chain.ics"))
        os.symlink(self.folder, os.path.join(elsewhere, "folder-link"))
        os.mkdir(os.path.join(self.folder, "sub"))
        before = snapshot(self.folder)
        for target in (os.path.join(self.folder, "x.ics"), "x.ics",
                       os.path.join(elsewhere, "link.ics"), os.path.join(elsewhere, "dangling.ics"),
                       os.path.join(elsewhere, "chain.ics"),
                       os.path.join(elsewhere, "folder-link", "x.ics"),
                       os.path.join(self.folder, "sub", "x.ics")):
            with self.subTest(target):
                done = run("--dir", ".", "export", "--ics", target, cwd=self.folder)
                self.assertEqual(done.returncode, 2)
                self.assertIn(b"calendar's folder", done.stderr)
                self.assertEqual(snapshot(self.folder), before)
        # A dangling link that leads elsewhere is followed: its target is written, the link
        # stays.
        os.symlink(os.path.join(elsewhere, "target.txt"), os.path.join(elsewhere, "out-link.txt"))
        done = run("--dir", self.folder, "export", "--text", os.path.join(elsewhere, "out-link.txt"))
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        self.assertTrue(os.path.islink(os.path.join(elsewhere, "out-link.txt")))
        with open(os.path.join(elsewhere, "target.txt"), encoding="utf-8") as f:
            self.assertIn("予定 1/1", f.read())

    def test_fields_not_shown_are_mentioned(self):
        with open(os.path.join(self.folder, memo_name(datetime.date(2026, 1, 1))), "wb") as f:
            f.write(b'"x","extra field"\r\n')
        store(self.folder, datetime.date(2026, 1, 2), "y")
        for args in (["list"], ["export", "--text", "-"]):
            with self.subTest(" ".join(args)):
                done = run("--dir", self.folder, *args)
                self.assertEqual(done.returncode, 0)
                self.assertEqual(done.stdout.decode(), "2026-01-01 (木) x\n2026-01-02 (金) y\n")
                err = done.stderr.decode().splitlines()
                self.assertEqual(len(err), 1, err)
                self.assertIn(memo_name(datetime.date(2026, 1, 1)), err[0])
                self.assertIn("not shown", err[0])

    def test_default_folder_is_the_launchers(self):
        home = os.path.join(self.scratch.name, "home")
        data_home = os.path.join(self.scratch.name, "data")
        for root in (os.path.join(home, ".local", "share"), data_home):
            os.makedirs(os.path.join(root, "mossbirchpad"))
        store(os.path.join(home, ".local", "share", "mossbirchpad"), datetime.date(2026, 1, 1), "ホーム")
        store(os.path.join(data_home, "mossbirchpad"), datetime.date(2026, 1, 1), "データ")
        base = {k: v for k, v in os.environ.items() if k != "XDG_DATA_HOME"}
        cases = [
            ("HOME only", {"HOME": home}, "ホーム"),
            ("empty XDG_DATA_HOME", {"HOME": home, "XDG_DATA_HOME": ""}, "ホーム"),
            ("XDG_DATA_HOME", {"HOME": home, "XDG_DATA_HOME": data_home}, "データ"),
        ]
        for name, env, memo in cases:
            with self.subTest(name):
                done = run("list", env={**base, **env})
                self.assertEqual(done.returncode, 0, done.stderr.decode())
                self.assertEqual(done.stdout.decode(), f"2026-01-01 (木) {memo}\n")

    def test_output_that_cannot_be_written_fails(self):
        store(self.folder, datetime.date(2026, 1, 1), "元日")
        with open("/dev/full", "wb") as full:
            done = subprocess.run([support.TOOL, "--dir", self.folder, "list"], stdout=full,
                                  stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"standard output", done.stderr)
        missing = os.path.join(self.scratch.name, "no-such-folder", "memos.ics")
        done = run("--dir", self.folder, "export", "--ics", missing)
        self.assertEqual(done.returncode, 1)
        self.assertIn(missing.encode(), done.stderr)

    def test_command_line(self):
        cases = [
            ("help", ["--help"], 0, b"search WORDS"),
            ("no command", [], 2, b""),
            ("unknown command", ["show"], 2, b""),
            ("bad date", ["list", "2026-13"], 2, b""),
            ("reversed range", ["list", "2026-12", "2026-11"], 2, b""),
            ("reversed days", ["list", "2026-12-02", "2026-12-01"], 2, b""),
            ("option of another command", ["search", "--todo", "x"], 2, b""),
            ("unknown option", ["list", "--everything"], 2, b""),
            ("search without words", ["search"], 2, b""),
            ("export without format", ["export"], 2, b""),
            ("both formats", ["export", "--ics", "-", "--text", "-"], 2, b""),
            ("import without a file", ["import"], 2, b""),
            ("import with a reversed range", ["import", "--ics", "-", "--from", "2026-12",
                                              "--to", "2026-11"], 2, b""),
            ("missing folder", ["--dir", os.path.join(self.scratch.name, "none"), "list"], 1, b""),
        ]
        for name, args, status, out in cases:
            with self.subTest(name):
                done = run(*args) if "--dir" in args else run("--dir", self.folder, *args)
                self.assertEqual(done.returncode, status, done.stderr.decode())
                self.assertIn(out, done.stdout)
                if status != 0:
                    self.assertTrue(done.stderr.startswith(b"mossbirchpad-memos: "))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""mossbirchpad-memos as a user runs it, its iCalendar read back by an independent parser.

usage: memo_tool_test.py PATH_TO_mossbirchpad-memos
"""
import datetime
import os
import subprocess
import sys
import tempfile
import unittest
import warnings

import icalendar

TOOL = None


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


class MemoToolTest(unittest.TestCase):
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

    def test_export_then_import_gives_the_same_files(self):
        self.year_of_memos()
        store(self.folder, datetime.date(100, 1, 1), "最初の年")
        store(self.folder, datetime.date(9999, 12, 31), "最後の日")
        raw = self.export_ics()
        empty = os.path.join(self.scratch.name, "empty")
        os.mkdir(empty)
        self.import_ics(empty, raw)
        self.assertEqual(self.files(empty), self.files(self.folder))
        # Once more, from standard input: nothing is added, nothing changes.
        done = subprocess.run([TOOL, "--dir", empty, "import", "--ics", "-"], input=raw,
                              capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        self.assertIn("0 memos written, 0 kept as versions, 368 already there", done.stdout.decode())
        self.assertEqual(self.files(empty), self.files(self.folder))

    def test_import_over_memos_makes_versions(self):
        store(self.folder, datetime.date(2026, 12, 24), "歯医者")
        store(self.folder, datetime.date(2026, 12, 25), "同じ")
        store_todo(self.folder, "牛乳")
        before = self.files(self.folder)
        other = os.path.join(self.scratch.name, "other")
        os.mkdir(other)
        store(other, datetime.date(2026, 12, 24), "眼科")
        store(other, datetime.date(2026, 12, 25), "同じ")
        store(other, datetime.date(2026, 12, 26), "新しい日")
        store_todo(other, "パン")
        raw = self.export_ics(other)
        done = self.import_ics(self.folder, raw)
        after = self.files(self.folder)
        for name, data in before.items():
            self.assertEqual(after[name], data, f"{name} was changed")
        new = {name: data for name, data in after.items() if name not in before}
        day24 = memo_name(datetime.date(2026, 12, 24))[:-4]
        self.assertEqual(new, {
            day24 + ".conflict.dat": '"眼科"\r\n'.encode("cp932"),
            "todo.conflict.dat": '#2026-12-13#,"パン"\r\n'.encode("cp932"),
            memo_name(datetime.date(2026, 12, 26)): '"新しい日"\r\n'.encode("cp932"),
        })
        self.assertIn(day24 + ".conflict.dat", done.stdout.decode())
        # The same import again finds its versions there and adds nothing.
        self.import_ics(self.folder, raw)
        self.assertEqual(self.files(self.folder), after)
        # Another text for the same day becomes a second version.
        store(other, datetime.date(2026, 12, 24), "眼科 11時")
        self.import_ics(self.folder, self.export_ics(other))
        with open(os.path.join(self.folder, day24 + ".conflict-2.dat"), "rb") as f:
            self.assertEqual(f.read(), '"眼科 11時"\r\n'.encode("cp932"))

    def test_import_from_another_calendar(self):
        head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\n"
        tail = "END:VCALENDAR\r\n"
        zone = ("BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\n"
                "DTSTART:19701025T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\n"
                "DTSTART:19700329T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n")

        def event(lines, kind="VEVENT"):
            return f"BEGIN:{kind}\r\nUID:{abs(hash(lines))}@test\r\nDTSTAMP:20260101T000000Z\r\n" \
                   + lines + f"END:{kind}\r\n"

        d = datetime.date
        # name, components, extra arguments, {day: memo}, to-do memo, words on stderr
        cases = [
            ("all-day event", event("DTSTART;VALUE=DATE:20261224\r\nSUMMARY:歯医者\r\n"), [],
             {d(2026, 12, 24): "歯医者"}, None, []),
            ("summary and description", event(
                "DTSTART;VALUE=DATE:20261224\r\nSUMMARY:歯医者\r\nDESCRIPTION:診察券\\n保険証\r\n"),
             [], {d(2026, 12, 24): "歯医者\n診察券\n保険証"}, None, []),
            ("floating time", event(
                "DTSTART:20261224T100000\r\nDTEND:20261224T113000\r\nSUMMARY:会議\r\n"), [],
             {d(2026, 12, 24): "10:00-11:30 会議"}, None, []),
            ("UTC to local time", event("DTSTART:20261224T160000Z\r\nSUMMARY:電話\r\n"), [],
             {d(2026, 12, 25): "01:00 電話"}, None, []),
            ("time zone of the file", zone + event(
                "DTSTART;TZID=Europe/Berlin:20260701T090000\r\nSUMMARY:Berlin\r\n"), [],
             {d(2026, 7, 1): "16:00 Berlin"}, None, []),
            ("days of a holiday", event(
                "DTSTART;VALUE=DATE:20261230\r\nDTEND;VALUE=DATE:20270102\r\nSUMMARY:休み\r\n"),
             [], {d(2026, 12, 30): "休み", d(2026, 12, 31): "休み", d(2027, 1, 1): "休み"},
             None, []),
            ("two on one day", event("DTSTART;VALUE=DATE:20261224\r\nSUMMARY:一\r\n")
             + event("DTSTART;VALUE=DATE:20261224\r\nSUMMARY:二\r\n"), [],
             {d(2026, 12, 24): "一\n二"}, None, []),
            ("task due", event("DUE;VALUE=DATE:20261224\r\nSUMMARY:年賀状\r\n", "VTODO"), [],
             {d(2026, 12, 24): "年賀状"}, None, []),
            ("task without a date", event("SUMMARY:牛乳\r\n", "VTODO"), [], {}, "牛乳", []),
            ("journal entry", event(
                "DTSTART;VALUE=DATE:20261224\r\nSUMMARY:日記\r\nDESCRIPTION:晴れ\r\n", "VJOURNAL"),
             [], {d(2026, 12, 24): "日記\n晴れ"}, None, []),
            ("weekly within the range", event(
                "DTSTART;VALUE=DATE:20261201\r\nRRULE:FREQ=WEEKLY\r\nEXDATE;VALUE=DATE:20261215\r\n"
                "SUMMARY:ゴミ\r\n"), ["--from", "2026-12-05", "--to", "2026-12-31"],
             {d(2026, 12, 8): "ゴミ", d(2026, 12, 22): "ゴミ", d(2026, 12, 29): "ゴミ"}, None, []),
            ("repeating without a range", event(
                "DTSTART;VALUE=DATE:20261201\r\nRRULE:FREQ=DAILY\r\nSUMMARY:毎日\r\n"), [],
             {d(2026, 12, 1): "毎日"}, None, ["repeats", "毎日"]),
            ("outside the range", event("DTSTART;VALUE=DATE:20261224\r\nSUMMARY:外\r\n")
             + event("DTSTART;VALUE=DATE:20270105\r\nSUMMARY:内\r\n"),
             ["--from", "2027", "--to", "2027"], {d(2027, 1, 5): "内"}, None, []),
            ("not Shift_JIS", event("DTSTART;VALUE=DATE:20261224\r\nSUMMARY:誕生日 🎂\r\n"), [],
             {d(2026, 12, 24): "誕生日 ?"}, None, ["🎂"]),
            ("year 3001", event("DTSTART;VALUE=DATE:30010101\r\nSUMMARY:未来\r\n"), [],
             {d(3001, 1, 1): "未来"}, None, []),
            ("every minute, never endlessly", event(
                "DTSTART:20261224T000000\r\nRRULE:FREQ=MINUTELY\r\nSUMMARY:刻\r\n"),
             ["--from", "2026-12-24", "--to", "2027-12-31"],
             {d(2026, 12, 24) + datetime.timedelta(days=i):
              "\n".join(f"{m // 60:02}:{m % 60:02} 刻" for m in range(1440)) for i in range(41)}
             | {d(2027, 2, 3): "\n".join(f"{m // 60:02}:{m % 60:02} 刻" for m in range(960))},
             None, ["more than 60000 times"]),
        ]
        for name, components, args, memos, todo, warned in cases:
            with self.subTest(name):
                folder = os.path.join(self.scratch.name, name)
                os.mkdir(folder)
                done = self.import_ics(folder, head + components + tail, *args)
                expected = {memo_name(day): f'"{memo}"'.replace("\n", "\r\n").encode("cp932") + b"\r\n"
                            for day, memo in memos.items()}
                found = self.files(folder)
                todo_bytes = found.pop("todo.dat", None)
                # Compared name by name: a diff of the long memos would take minutes.
                self.assertEqual(sorted(found), sorted(expected))
                for file_name, data in expected.items():
                    self.assertTrue(found[file_name] == data,
                                    f"{file_name}: {found[file_name][:80]!r}... "
                                    f"is not {data[:80]!r}...")
                if todo is None:
                    self.assertIsNone(todo_bytes)
                else:
                    self.assertTrue(todo_bytes.endswith(f',"{todo}"\r\n'.encode("cp932")), todo_bytes)
                for word in warned:
                    self.assertIn(word, done.stderr.decode())
                if not warned:
                    self.assertEqual(done.stderr, b"")

    def test_import_of_what_is_no_calendar_fails(self):
        for name, data in (("text", "hello\n"), ("cut short", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n"
                                                 "DTSTART;VALUE=DATE:20261224\r\nSUMMARY:x\r\n"),
                           ("an event alone", "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20261224\r\n"
                                              "SUMMARY:x\r\nEND:VEVENT\r\n")):
            with self.subTest(name):
                done = self.import_ics(self.folder, data, status=1)
                self.assertIn(b"no iCalendar calendar", done.stderr)
                self.assertEqual(os.listdir(self.folder), [])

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
            done = subprocess.run([TOOL, "--dir", self.folder, "list"], stdout=full,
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
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)

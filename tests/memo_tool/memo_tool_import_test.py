#!/usr/bin/env python3
"""mossbirchpad-memos importing memos as a user runs it: from its own export, over memos that
are there, from another calendar's iCalendar, and what is no calendar.

usage: memo_tool_import_test.py PATH_TO_mossbirchpad-memos
"""
import datetime
import os
import subprocess

import memo_tool_support as support
from memo_tool_support import MemoToolCase, main, memo_name, store, store_todo


class MemoToolImportTest(MemoToolCase):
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
        done = subprocess.run([support.TOOL, "--dir", empty, "import", "--ics", "-"], input=raw,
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


if __name__ == "__main__":
    main()

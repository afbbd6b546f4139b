#!/usr/bin/python3
"""What is typed into a memo its file cannot take reaches the journal all the same, and comes
back as a version of the memo at the next start, on a real X server with openbox.

usage: journal_test.py PREFIX CASE
"""

import datetime
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as e2e  # noqa: E402
from e2e_support import check, read_bytes, wait_for  # noqa: E402
from sync_test import shows_version_mark  # noqa: E402

CASES, case = e2e.case_registry()

LETTERS = "abcdefghijklmnopqrstuvwxyz"


def type_steadily(desktop, seconds):
    """Types letters without a pause for seconds; returns (when it was sent, the key) each."""
    typed = []
    start_time = time.monotonic()
    while time.monotonic() - start_time < seconds:
        key = LETTERS[len(typed) % len(LETTERS)]
        desktop.run("xdotool", "key", key)
        typed.append((time.monotonic(), key))
        time.sleep(0.15)  # the typing's own pace
    return typed


def check_journal_after_kill(journal, before, typed, killed):
    """The journal holds before and a start of what was typed: at least every key typed more
    than 6 s before the kill (5 s at the latest, and a moment for the write)."""
    check(os.path.exists(journal), f"there is no journal {journal}")
    kept = read_bytes(journal).decode("utf-8")
    check(kept.startswith(before), f"the journal holds {kept!r}, not {before!r} first")
    letters = kept[len(before):]
    text = "".join(key for _, key in typed)
    check(text.startswith(letters), f"the journal holds {letters!r}, not a start of {text!r}")
    due = sum(1 for when, _ in typed if when < killed - 6)
    check(len(letters) >= due, f"{len(letters)} of {len(text)} keys in the journal; those "
          f"typed more than 6 s before the kill were {due}")
    print(f"{len(letters)} of {len(text)} keys kept; the journal is {journal}")


def kill_while_typing(desktop, proc, seconds=12):
    typed = type_steadily(desktop, seconds)
    proc.kill()
    killed = time.monotonic()
    proc.wait(e2e.TIMEOUT)
    return typed, killed


def shows_as_version_at_next_start(desktop, prefix, work, day):
    """The next start marks the day as having another version, and asks nothing."""
    proc = e2e.start(desktop, prefix, work)
    calendar = desktop.shown_window(proc, "the calendar window")
    wait_for("the day's version mark", lambda: shows_version_mark(desktop, calendar, day))
    check(desktop.managed_windows(proc.pid) == [calendar], "the start opened another window")
    proc.terminate()
    e2e.wait_exit(proc, "SIGTERM")


@case
def typing_after_a_sync_replacement_is_kept(desktop, prefix, work):
    """A sync engine replaces the open memo; 12 s of steady typing and a kill -9: all but the
    last seconds are in the journal, the engine's version stays, and the next start shows the
    typed text as a version of that day."""
    day = datetime.date.today().replace(day=16)
    path = e2e.memo_file(work, day)
    with open(path, "wb") as f:
        f.write(b'"first"\r\n')
    proc = e2e.start(desktop, prefix, work)
    calendar = desktop.shown_window(proc, "the calendar window")
    e2e.memo_window(desktop, proc, calendar, day)
    elsewhere = b'"from the other machine"\r\n'
    with open(path + ".tmp", "wb") as f:
        f.write(elsewhere)
    os.rename(path + ".tmp", path)
    desktop.run("xdotool", "key", "ctrl+End")
    typed, killed = kill_while_typing(desktop, proc)
    check(read_bytes(path) == elsewhere, f"the memo file holds {read_bytes(path)!r}")
    journal = e2e.journal_file(desktop.env["XDG_STATE_HOME"], work, day)
    check_journal_after_kill(journal, "first", typed, killed)
    shows_as_version_at_next_start(desktop, prefix, work, day)


@case
def typing_after_an_emoji_is_kept(desktop, prefix, work):
    """An emoji, which Shift_JIS cannot hold, then 12 s of steady typing and a kill -9: the
    journal holds it all but the last seconds, and the next start shows it as a version."""
    day = datetime.date.today().replace(day=16)
    desktop.accessibility()
    proc = e2e.start(desktop, prefix, work)
    calendar = desktop.shown_window(proc, "the calendar window")
    e2e.memo_window(desktop, proc, calendar, day)
    e2e.type_unstorable_memo(desktop, proc)
    journal = e2e.journal_file(desktop.env["XDG_STATE_HOME"], work, day)
    shown = e2e.memo_text(desktop, proc)
    wait_for("the journal to hold what the memo window shows",
             lambda: os.path.exists(journal) and read_bytes(journal).decode("utf-8") == shown,
             seen=lambda: f"it shows {shown!r}, the journal holds "
                          f"{read_bytes(journal) if os.path.exists(journal) else 'nothing'!r}")
    before = shown
    typed, killed = kill_while_typing(desktop, proc)
    e2e.check_memo_file_before_the_emoji(work, day)
    check_journal_after_kill(journal, before, typed, killed)
    shows_as_version_at_next_start(desktop, prefix, work, day)


@case
def typing_into_a_folder_renamed_away_is_kept(desktop, prefix, work):
    """The calendar folder is renamed away during 12 s of steady typing, then a kill -9: the
    journal of that folder holds all but the last seconds, and once the folder is back the next
    start shows it as a version."""
    day = datetime.date.today().replace(day=16)
    desktop.accessibility()
    proc = e2e.start(desktop, prefix, work)
    calendar = desktop.shown_window(proc, "the calendar window")
    e2e.memo_window(desktop, proc, calendar, day)
    desktop.run("xdotool", "type", "--delay", "20", "first")
    path = e2e.memo_file(work, day)
    wait_for("the quiet save", lambda: os.path.exists(path) and read_bytes(path) == b'"first"\r\n')
    e2e.wait_memo_text(desktop, proc, "first")
    moved = work + "-moved"
    os.rename(work, moved)
    typed, killed = kill_while_typing(desktop, proc)
    journal = e2e.journal_file(desktop.env["XDG_STATE_HOME"], work, day)
    check_journal_after_kill(journal, "first", typed, killed)
    check(read_bytes(os.path.join(moved, os.path.basename(path))) == b'"first"\r\n',
          "the memo file changed in the folder renamed away")
    os.rename(moved, work)
    shows_as_version_at_next_start(desktop, prefix, work, day)


@case
def memo_stored_again_leaves_no_journal(desktop, prefix, work):
    """An emoji typed and taken back: once the memo file holds what is shown, its journal goes."""
    day = datetime.date.today().replace(day=16)
    desktop.accessibility()
    proc = e2e.start(desktop, prefix, work)
    calendar = desktop.shown_window(proc, "the calendar window")
    e2e.memo_window(desktop, proc, calendar, day)
    e2e.type_unstorable_memo(desktop, proc)
    journal = e2e.journal_file(desktop.env["XDG_STATE_HOME"], work, day)
    wait_for("the emoji to reach the journal", lambda: os.path.exists(journal))
    desktop.run("xdotool", "key", "ctrl+a", "BackSpace")
    desktop.run("xdotool", "type", "--delay", "20", "plain")
    path = e2e.memo_file(work, day)
    wait_for("the memo file to hold the text",
             lambda: os.path.exists(path) and read_bytes(path) == b'"plain"\r\n')
    wait_for("the journal to go", lambda: not os.path.exists(journal))
    state = desktop.env["XDG_STATE_HOME"]
    check(oct(os.stat(os.path.dirname(journal)).st_mode & 0o777) == "0o700",
          "the journal folder is not the user's alone")
    check(os.path.exists(os.path.join(state, "mossbirchpad")), "no state folder")
    proc.terminate()
    e2e.wait_exit(proc, "SIGTERM")
    shutil.rmtree(state)


if __name__ == "__main__":
    e2e.run_script(CASES, e2e.run_desktop_case)

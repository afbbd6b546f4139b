#!/usr/bin/python3
"""How the installed mossbirchpad ends, driven from outside on Xvfb with openbox: a logout's
SIGTERM stores what was typed, or keeps it when the memo file cannot take it, and the program
ends even while a question is open or the X server does not answer; a kill costs at most the
last seconds of typing.

usage: quit_test.py PREFIX CASE
       quit_test.py --list
"""

import datetime
import os
import signal
import time

from e2e_support import (
    TIMEOUT, check, start, wait_exit, read_bytes, wait_memo_text, memo_window, memo_file,
    wait_exit_within, journal_file, type_unstorable_memo, check_unstorable_memo_kept,
    check_memo_file_before_the_emoji, case_registry, run_script, run_desktop_case,
)


CASES, case = case_registry()


@case
def terminate_saves_typed_memo(desktop, prefix, work):
    """A logout sends SIGTERM: what was typed a moment ago is saved as closing saves it."""
    day = datetime.date.today().replace(day=15)
    desktop.accessibility()
    proc = start(desktop, prefix, work)
    calendar = desktop.shown_window(proc, "the calendar window")
    desktop.wait_frame_at(calendar, (0, 0))
    desktop.move_through_wm(calendar, 150, 120)
    desktop.wait_frame_at(calendar, (150, 120))
    memo_window(desktop, proc, calendar, day)
    desktop.run("xdotool", "type", "--delay", "20", "call the dentist")
    wait_memo_text(desktop, proc, "call the dentist")
    proc.terminate()
    # Ended by its default action, the program would exit with -15 and save nothing; the
    # position, which only closing or the signal writes, shows the signal's save ran.
    wait_exit(proc, "SIGTERM")
    stored = read_bytes(memo_file(work, day))
    check(stored == b'"call the dentist"\r\n', f"the memo file holds {stored!r}")
    stored = read_bytes(os.path.join(work, "mossbirchpad.ini"))
    check(stored == b"2250,1800\r\n", f"mossbirchpad.ini holds {stored!r}")


@case
def terminate_ends_with_an_unstorable_memo(desktop, prefix, work):
    """A logout while the memo holds what Shift_JIS cannot store: the program ends within 5 s
    with status 0, asking nothing, and the memo is on disk whole in UTF-8."""
    day = datetime.date.today().replace(day=15)
    desktop.accessibility()
    proc = start(desktop, prefix, work)
    calendar = desktop.shown_window(proc, "the calendar window")
    memo_window(desktop, proc, calendar, day)
    type_unstorable_memo(desktop, proc)
    # A session manager that grows impatient sends a second one.
    proc.terminate()
    proc.terminate()
    wait_exit_within(proc, 5, "SIGTERM with an emoji in the memo")
    others = sorted(set(os.listdir(work))
                    - {"mossbirchpad.ini", os.path.basename(memo_file(work, day))})
    check(others == [], f"the calendar folder holds {others}: nothing is kept there")
    check_unstorable_memo_kept(desktop, work, day)
    check_memo_file_before_the_emoji(work, day)


@case
def terminate_ends_with_the_x_server_stopped(desktop, prefix, work):
    """A logout when the X server no longer answers (stopped, as a hung one): the memo is
    stored, and the program ends within 5 s with status 0 although its windows cannot close."""
    day = datetime.date.today().replace(day=15)
    desktop.accessibility()
    proc = start(desktop, prefix, work)
    calendar = desktop.shown_window(proc, "the calendar window")
    memo_window(desktop, proc, calendar, day)
    desktop.run("xdotool", "type", "--delay", "20", "call the dentist")
    wait_memo_text(desktop, proc, "call the dentist")
    desktop.xvfb.send_signal(signal.SIGSTOP)
    try:
        proc.terminate()
        proc.terminate()
        wait_exit_within(proc, 5, "SIGTERM with the X server stopped")
    finally:
        desktop.xvfb.send_signal(signal.SIGCONT)
    stored = read_bytes(memo_file(work, day))
    check(stored == b'"call the dentist"\r\n', f"the memo file holds {stored!r}")


@case
def terminate_ends_while_a_question_is_open(desktop, prefix, work):
    """A logout while the memo window asks about a memo it cannot store: the question goes
    away unanswered, the program ends within 5 s with status 0, and the memo is kept."""
    day = datetime.date.today().replace(day=15)
    desktop.accessibility()
    proc = start(desktop, prefix, work)
    calendar = desktop.shown_window(proc, "the calendar window")
    memo = memo_window(desktop, proc, calendar, day)
    type_unstorable_memo(desktop, proc)
    desktop.run("xdotool", "key", "ctrl+w")
    desktop.shown_window(proc, "the question about the memo",
                         lambda wid: wid not in (calendar, memo))
    proc.terminate()
    wait_exit_within(proc, 5, "SIGTERM with a question open")
    check_unstorable_memo_kept(desktop, work, day)


@case
def terminate_ends_with_a_memo_changed_elsewhere(desktop, prefix, work):
    """A logout after another program changed the memo file: the program ends within 5 s with
    status 0, the other version stays in the file and the typed one is kept in the journal."""
    day = datetime.date.today().replace(day=15)
    path = memo_file(work, day)
    with open(path, "wb") as f:
        f.write(b'"first"\r\n')
    desktop.accessibility()
    proc = start(desktop, prefix, work)
    calendar = desktop.shown_window(proc, "the calendar window")
    memo_window(desktop, proc, calendar, day)
    # A sync tool's temporary file and rename, while the window shows the first version.
    elsewhere = b'"from the phone"\r\n'
    with open(path + ".tmp", "wb") as f:
        f.write(elsewhere)
    os.rename(path + ".tmp", path)
    desktop.run("xdotool", "key", "ctrl+End")
    desktop.run("xdotool", "type", "--delay", "20", " mine")
    wait_memo_text(desktop, proc, "first mine")
    proc.terminate()
    wait_exit_within(proc, 5, "SIGTERM with a memo file changed elsewhere")
    stored = read_bytes(path)
    check(stored == elsewhere, f"the memo file holds {stored!r}")
    kept = read_bytes(journal_file(desktop.env["XDG_STATE_HOME"], work, day)).decode("utf-8")
    check(kept == "first mine", f"the journal holds {kept!r}")


@case
def kill_after_steady_typing_loses_only_the_last_seconds(desktop, prefix, work):
    """Typing without a pause for 12 s, then a kill -9: everything typed up to about 5 s
    before the kill is in the file."""
    day = datetime.date.today().replace(day=15)
    proc = start(desktop, prefix, work)
    calendar = desktop.shown_window(proc, "the calendar window")
    memo_window(desktop, proc, calendar, day)
    typed = []  # (when it was sent, the key)
    start_time = time.monotonic()
    letters = "abcdefghijklmnopqrstuvwxyz"
    while time.monotonic() - start_time < 12:
        key = letters[len(typed) % len(letters)]
        desktop.run("xdotool", "key", key)
        typed.append((time.monotonic(), key))
        time.sleep(0.15)  # the typing's own pace
    proc.kill()
    killed = time.monotonic()
    proc.wait(TIMEOUT)
    text = "".join(key for _, key in typed)
    stored = read_bytes(memo_file(work, day))
    check(stored.startswith(b'"') and stored.endswith(b'"\r\n'), f"the file holds {stored!r}")
    saved = stored[1:-3].decode("ascii")
    check(text.startswith(saved), f"the file holds {saved!r}, not a start of {text!r}")
    # At most 5 s after the first key not yet saved, and a moment for the save itself.
    due = sum(1 for when, _ in typed if when < killed - 6)
    check(len(saved) >= due, f"{len(saved)} of {len(text)} keys saved; those typed more than "
          f"6 s before the kill were {due}")
    lost_for = killed - typed[len(saved)][0] if len(saved) < len(typed) else 0
    print(f"{len(saved)} of {len(text)} keys saved; the first lost one was typed "
          f"{lost_for:.1f} s before the kill")


if __name__ == "__main__":
    run_script(CASES, run_desktop_case)

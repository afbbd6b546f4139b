#!/usr/bin/python3
"""Drives the installed mossbirchpad from outside, on Xvfb with openbox managing its windows.

usage: desktop_test.py PREFIX CASE
       desktop_test.py --list
PREFIX is where `cmake --install` put the program; CASE is one of the functions marked @case; --list names them all.
Every case starts the program in a fresh working directory of its own.
"""

import datetime
import os
import shutil
import subprocess

from e2e_support import (
    X, Xatom, TIMEOUT, UNITS_PER_PIXEL, Failure, check, wait_for, month_title, start, wait_exit,
    read_bytes, check_position_saved_on_close, day_cell_centre, wait_memo_text, memo_window,
    memo_file, wait_exit_within, journal_file, run_script, run_desktop_case, case_registry,
)


CASES, case = case_registry()


@case
def stored_position_round_trip(desktop, prefix, work):
    with open(os.path.join(work, "mossbirchpad.ini"), "wb") as f:
        f.write(b"4530,3015\r\n")
    proc = start(desktop, prefix, work)
    wid = desktop.shown_window(proc, "the calendar window")
    desktop.wait_frame_at(wid, (4530 // UNITS_PER_PIXEL, 3015 // UNITS_PER_PIXEL))

    desktop.move_through_wm(wid, 200, 150)
    desktop.wait_frame_at(wid, (200, 150))
    check_position_saved_on_close(desktop, proc, wid, work, b"3000,2250\r\n")


@case
def first_start_at_origin_with_month_title(desktop, prefix, work):
    before = datetime.date.today()
    proc = start(desktop, prefix, work)
    wid = desktop.shown_window(proc, "the calendar window")
    after = datetime.date.today()
    title = desktop.title(wid)
    check(title in {month_title(before), month_title(after)},
          f"the title is {title!r}, expected {month_title(after)!r}")
    check(desktop.client_size(wid) == (95, 84),
          f"the window is {desktop.client_size(wid)} pixels, expected 95 × 84")
    desktop.wait_frame_at(wid, (0, 0))

    check_position_saved_on_close(desktop, proc, wid, work, b"0,0\r\n")


@case
def todo_outlives_calendar(desktop, prefix, work):
    # The Japanese part comes from the file: xdotool types characters missing from the keymap
    # by remapping keys on the fly, and the first such key is sometimes lost.
    todo_file = os.path.join(work, "todo.dat")
    earlier = '#2005-07-02#,"牛乳を買う"\r\n'.encode("cp932")
    with open(todo_file, "wb") as f:
        f.write(earlier)
    before = datetime.date.today()
    proc = start(desktop, prefix, work)
    calendar = desktop.shown_window(proc, "the calendar window")
    desktop.wait_frame_at(calendar, (0, 0))

    desktop.run("xdotool", "mousemove", "--sync", "--window", str(calendar), "88", "78",
                "click", "1")
    todo = desktop.shown_window(proc, "an untitled window",
                                lambda wid: wid != calendar and desktop.icccm_title(wid) == "")
    desktop.run("xdotool", "windowactivate", "--sync", str(todo))
    wait_for("the to-do window to have the keyboard focus",
             lambda: desktop.d.get_input_focus().focus.id == todo)
    desktop.run("xdotool", "key", "ctrl+End", "Return")
    desktop.run("xdotool", "type", "--delay", "40", "eggs")

    desktop.close_through_wm(calendar)
    wait_for("the calendar to save its position",
             lambda: os.path.exists(os.path.join(work, "mossbirchpad.ini")))
    wait_for("the calendar window to go",
             lambda: calendar not in desktop.managed_windows(proc.pid))
    check(desktop.viewable(todo), "the to-do window went away with the calendar")
    # Keys typed now only arrive if the program is still running its event loop.
    desktop.run("xdotool", "windowactivate", "--sync", str(todo))
    desktop.run("xdotool", "type", "--delay", "40", " and bread")
    check(proc.poll() is None, f"the program exited ({proc.returncode}) with the calendar")
    # Typed text reaches the disk on its own a moment after the typing stops.
    wait_for("the typed text to be saved while the window stays open",
             lambda: "eggs and bread".encode("cp932") in read_bytes(todo_file),
             seen=lambda: f"todo.dat holds {read_bytes(todo_file)!r}")

    desktop.close_through_wm(todo)
    wait_exit(proc, "the to-do window was closed through the window manager")
    after = datetime.date.today()
    stored = read_bytes(todo_file).decode("cp932")
    expected = {f'#{day.isoformat()}#,"牛乳を買う\r\neggs and bread"\r\n'
                for day in (before, after)}
    check(stored in expected, f"todo.dat holds {stored!r}, expected {sorted(expected)}")


@case
def desktop_entry_starts_in_data_home(desktop, prefix, work):
    entry = os.path.join(prefix, "share", "applications",
                         "io.github.mossbirchpad.mossbirchpad.desktop")
    with open(entry, encoding="utf-8") as f:
        exec_line = next(line for line in f if line.startswith("Exec="))
    command = exec_line.strip()[len("Exec="):].split()
    home = os.path.join(work, "home")
    os.mkdir(home)
    elsewhere = os.path.join(work, "elsewhere")
    os.mkdir(elsewhere)

    for xdg_data_home, data_dir in (
            (None, os.path.join(home, ".local", "share", "mossbirchpad")),
            (os.path.join(work, "xdg", "data"), os.path.join(work, "xdg", "data", "mossbirchpad"))):
        env = {"HOME": home}
        if xdg_data_home:
            env["XDG_DATA_HOME"] = xdg_data_home
        proc = start(desktop, prefix, elsewhere, command, env)
        wid = desktop.shown_window(proc, "the calendar window")
        check(os.path.isdir(data_dir), f"{data_dir} was not created")
        desktop.close_through_wm(wid)
        wait_exit(proc, "its window was closed through the window manager")
        check(os.listdir(data_dir) == ["mossbirchpad.ini"],
              f"{data_dir} holds {os.listdir(data_dir)}, expected the position file")
        check(os.listdir(elsewhere) == [], f"the program wrote {os.listdir(elsewhere)} "
              "into the directory it was started from")


@case
def late_window_manager(desktop, prefix, work):
    """The harness itself, on a desktop whose window manager starts late: a timeout names the
    window no window manager took on, the wait for a window manager fails while there is none,
    and once openbox runs it takes on the window that was already mapped."""
    before = datetime.date.today()
    proc = start(desktop, prefix, work)
    wid = wait_for("the calendar window to be mapped without a window manager",
                   lambda: next((w for w in desktop.unmanaged_windows(proc.pid)
                                 if desktop.viewable(w)), None))
    after = datetime.date.today()
    try:
        desktop.shown_window(proc, "the calendar window", timeout=1)
    except Failure as failure:
        said = str(failure)
    else:
        raise Failure("a window that no window manager took on counted as shown")
    expected = f"not taken on, a child of the root: {wid:#x} viewable, no WM_STATE"
    check(expected in said, f"the timeout said {said!r}; expected it to name {expected!r}")
    check(any(f"title {month_title(day)!r}" in said for day in (before, after)),
          f"the timeout said {said!r}; expected it to give the window's title")

    try:
        desktop.wait_until_managing(timeout=1)
    except Failure as failure:
        check("no WM_STATE" in str(failure),
              f"the wait for a window manager failed with {failure}")
    else:
        raise Failure("the wait for a window manager passed with none running")

    desktop.start_window_manager()
    shown = desktop.shown_window(proc, "openbox to take on the calendar window")
    check(shown == wid, f"openbox shows window {shown:#x}, expected {wid:#x}")
    desktop.close_through_wm(wid)
    wait_exit(proc, "its window was closed through the window manager")


@case
def memo_in_other_bytes_is_saved_without_a_question(desktop, prefix, work):
    """A memo file edited by hand on Linux (LF line ends) holding ≒ in NEC's code (87 90): it
    holds nothing the window does not show, so closing asks nothing, and the memo is stored
    in the program's own bytes."""
    day = datetime.date.today().replace(day=15)
    path = memo_file(work, day)
    with open(path, "wb") as f:
        f.write(b'"\x87\x90 first\nsecond"\n')
    desktop.accessibility()
    proc = start(desktop, prefix, work)
    calendar = desktop.shown_window(proc, "the calendar window")
    memo = memo_window(desktop, proc, calendar, day)
    wait_memo_text(desktop, proc, "≒ first\nsecond")
    desktop.run("xdotool", "key", "ctrl+End")
    desktop.run("xdotool", "type", "--delay", "20", " third")
    wait_memo_text(desktop, proc, "≒ first\nsecond third")
    desktop.run("xdotool", "key", "ctrl+w")
    # A question would keep the memo window open beside a window of its own.
    wait_for("the memo window to close", lambda: memo not in desktop.managed_windows(proc.pid),
             seen=lambda: desktop.windows_seen(proc.pid))
    check(desktop.managed_windows(proc.pid) == [calendar], desktop.windows_seen(proc.pid))
    stored = read_bytes(path)
    check(stored == b'"\x81\xe0 first\r\nsecond third"\r\n', f"the memo file holds {stored!r}")
    desktop.close_through_wm(calendar)
    wait_exit(proc, "the calendar was closed through the window manager")


@case
def folder_made_again_is_used_again(desktop, prefix, work):
    """The calendar's folder is removed and made again at the same path while it runs (a sync
    tool, a restore from a backup): the folder made again is the same calendar folder, with
    the same journal, and the position goes to it."""
    day = datetime.date.today().replace(day=15)
    state = os.path.join(os.path.dirname(work), "state")
    desktop.accessibility()
    proc = start(desktop, prefix, work, extra_env={"XDG_STATE_HOME": state})
    calendar = desktop.shown_window(proc, "the calendar window")
    memo_window(desktop, proc, calendar, day)
    desktop.run("xdotool", "type", "--delay", "20", "first")
    path = memo_file(work, day)
    wait_for("the quiet save", lambda: os.path.exists(path) and read_bytes(path) == b'"first"\r\n')
    shutil.rmtree(work)
    os.mkdir(work)
    desktop.run("xdotool", "type", "--delay", "20", " second")
    wait_memo_text(desktop, proc, "first second")
    proc.terminate()
    wait_exit_within(proc, 5, "SIGTERM after the folder was made again")
    kept = read_bytes(journal_file(state, work, day)).decode("utf-8")
    check(kept == "first second", f"the journal holds {kept!r}")
    check(os.path.exists(os.path.join(work, "mossbirchpad.ini")),
          f"the position was not saved in the folder made again: {sorted(os.listdir(work))}")


@case
def folder_gone_keeps_the_memo_in_the_state_folder(desktop, prefix, work):
    """The calendar's folder is removed for good while a memo is typed: at a logout the text
    goes whole to its journal in the state folder, and standard error names the file it went
    to."""
    day = datetime.date.today().replace(day=15)
    state = os.path.join(os.path.dirname(work), "state")
    desktop.accessibility()
    proc = start(desktop, prefix, work, extra_env={"XDG_STATE_HOME": state},
                 stderr=subprocess.PIPE)
    calendar = desktop.shown_window(proc, "the calendar window")
    memo_window(desktop, proc, calendar, day)
    shutil.rmtree(work)
    desktop.run("xdotool", "type", "--delay", "20", "dentist 10:00")
    wait_memo_text(desktop, proc, "dentist 10:00")
    proc.terminate()
    wait_exit_within(proc, 5, "SIGTERM with the folder gone")
    errors = proc.stderr.read().decode("utf-8", "replace")
    kept = journal_file(state, work, day)
    check(read_bytes(kept).decode("utf-8") == "dentist 10:00",
          f"the state folder holds {sorted(os.walk(state))}")
    check(kept in errors, f"standard error does not name {kept}: {errors!r}")
    check(not os.path.exists(work), "the removed folder was made again")


@case
def second_start_raises_the_first(desktop, prefix, work):
    """A second start in the same directory brings the first calendar forward and ends."""
    first = start(desktop, prefix, work)
    calendar = desktop.shown_window(first, "the calendar window")
    # Something else takes the focus, as it would on a desktop in use.
    other = desktop.root.create_window(300, 300, 200, 100, 0, X.CopyFromParent)
    other.set_wm_name("another program")
    other.map()
    desktop.d.sync()
    wait_for("the other window to be taken on", lambda: desktop.taken_on(other.id))
    desktop.run("xdotool", "windowactivate", "--sync", str(other.id))
    active = desktop.atom("_NET_ACTIVE_WINDOW")

    def active_window():
        prop = desktop.root.get_full_property(active, Xatom.WINDOW)
        return prop.value[0] if prop else None
    wait_for("the other window to be active", lambda: active_window() == other.id)

    second = start(desktop, prefix, work)
    wait_exit(second, "a second start in the same directory")
    wait_for("the first calendar to come to the front", lambda: active_window() == calendar,
             seen=lambda: f"the active window is {active_window()}")
    check(desktop.managed_windows(first.pid) == [calendar],
          "the first calendar opened or lost windows")
    check(first.poll() is None, "the first calendar ended")
    listed = sorted(os.listdir(work))
    check(listed == [], f"the working directory holds {listed}: the lock belongs elsewhere")


@case
def second_start_from_another_environment_ends(desktop, prefix, work):
    """A start from a terminal may see another XDG_RUNTIME_DIR than the launcher's, or none:
    it still shares the folder with the running calendar, and ends with an error."""
    first = start(desktop, prefix, work)
    calendar = desktop.shown_window(first, "the calendar window")
    elsewhere = os.path.join(os.path.dirname(work), "other-runtime")
    os.mkdir(elsewhere, 0o700)
    for runtime in (elsewhere, ""):
        # It cannot reach the first to bring it forward, and says so.
        second = start(desktop, prefix, work, extra_env={"XDG_RUNTIME_DIR": runtime},
                       stderr=subprocess.PIPE)
        try:
            code = second.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"a second start with XDG_RUNTIME_DIR={runtime!r} runs beside the first")
        errors = second.stderr.read().decode("utf-8", "replace")
        check(code != 0 and "already runs" in errors,
              f"a second start with XDG_RUNTIME_DIR={runtime!r} exited with {code}: {errors!r}")
    check(first.poll() is None, "the first calendar ended")
    check(desktop.managed_windows(first.pid) == [calendar],
          "the first calendar opened or lost windows")


@case
def keys_and_wheel_turn_the_month(desktop, prefix, work):
    """PageDown, Shift+PageUp, Home and the wheel over the days, on the real X server."""
    today = datetime.date.today()
    proc = start(desktop, prefix, work)
    calendar = desktop.shown_window(proc, "the calendar window")
    desktop.run("xdotool", "windowactivate", "--sync", str(calendar))
    wait_for("the calendar to have the keyboard focus",
             lambda: desktop.d.get_input_focus().focus.id == calendar)

    def month(offset):
        index = today.year * 12 + today.month - 1 + offset
        return month_title(datetime.date(index // 12, index % 12 + 1, 1))

    def shows(offset, after):
        wait_for(f"{month(offset)!r} after {after}", lambda: desktop.title(calendar) == month(offset),
                 seen=lambda: f"the title is {desktop.title(calendar)!r}")

    desktop.run("xdotool", "key", "--window", str(calendar), "Next")
    shows(1, "PageDown")
    desktop.run("xdotool", "key", "--window", str(calendar), "shift+Prior")
    shows(1 - 12, "Shift+PageUp")
    desktop.run("xdotool", "key", "--window", str(calendar), "Home")
    shows(0, "Home")
    x, y = day_cell_centre(today.replace(day=15))
    desktop.run("xdotool", "mousemove", "--sync", "--window", str(calendar), str(x), str(y),
                "click", "5")
    shows(1, "the wheel turned down over the days")
    desktop.run("xdotool", "click", "4", "click", "4")
    shows(-1, "the wheel turned up twice")
    check(proc.poll() is None, "the program ended")


# It starts the window manager itself.
late_window_manager.late_window_manager = True


if __name__ == "__main__":
    run_script(CASES, run_desktop_case)

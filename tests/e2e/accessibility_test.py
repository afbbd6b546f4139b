#!/usr/bin/python3
"""What a screen reader sees of the calendar, read through AT-SPI.

Run inside an X server and a D-Bus session, for example:
    xvfb-run -a dbus-run-session -- tests/e2e/accessibility_test.py PROGRAM
The program is started with Qt's accessibility bridge on, in a returning user's folder (ten
years of memos), then in a fresh working directory.
"""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time

from gi.repository import Gio, GLib

pyatspi = None  # imported once the session's environment points into the scratch folder

BUTTONS = ["前の年", "前の月", "今月", "次の月", "次の年", "メモ"]


TIMEOUT = 20  # seconds; generous, since the suite runs in parallel on small machines


def wait_for(what, probe, timeout=TIMEOUT, seen=None):
    """Polls probe() until it returns something true and returns that; fails after timeout.
    seen(), if given, tells in the failure what there was instead."""
    deadline = time.monotonic() + timeout
    while True:
        found = probe()
        if found:
            return found
        if time.monotonic() > deadline:
            message = f"timed out after {timeout} s waiting for {what}"
            if seen:
                message += f"; saw {seen()}"
            raise AssertionError(message)
        time.sleep(0.1)


def running(proc, what):
    if proc.poll() is not None:
        raise AssertionError(f"the program exited ({proc.returncode}) while the test waited "
                             f"for {what}")


def app_names():
    desktop = pyatspi.Registry.getDesktop(0)
    children = (desktop.getChildAtIndex(i) for i in range(desktop.childCount))
    return [app.name for app in children if app is not None]


def find_app(proc, name):
    def probe():
        running(proc, f"{name} on the accessibility bus")
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        return None
    return wait_for(f"{name} on the accessibility bus", probe, seen=app_names)


def children(node):
    return [c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c is not None]


def descendants(node):
    for child in children(node):
        yield child
        yield from descendants(child)


def keep_evidence(scratch):
    """The screen as it was when the test failed, beside the kept files."""
    screenshot = os.path.join(scratch, "screen-at-failure.png")
    try:
        subprocess.run(["import", "-window", "root", screenshot], timeout=TIMEOUT, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        print(f"screenshot: {screenshot}", file=sys.stderr)
    except (OSError, subprocess.SubprocessError) as e:
        print(f"no screenshot ({e})", file=sys.stderr)


def enter_own_world(scratch):
    """Points this process, the program and what the session bus starts on request (the
    accessibility bus and its settings through dconf) at folders inside scratch, so that none
    of them writes into the home folder or /tmp. Returns the program's working directory."""
    world = {"XDG_RUNTIME_DIR": "runtime", "XDG_CACHE_HOME": "cache",
             "XDG_CONFIG_HOME": "config", "TMPDIR": "tmp"}
    for name, folder in world.items():
        world[name] = os.path.join(scratch, folder)
        os.mkdir(world[name], 0o700)
    os.environ.update(world)
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "UpdateActivationEnvironment", GLib.Variant("(a{ss})", (world,)), None,
                  Gio.DBusCallFlags.NONE, -1, None)
    work = os.path.join(scratch, "work")
    os.mkdir(work)
    return work


def write_ten_years_of_memos(folder, today):
    """A returning user's folder: a memo for each of the last 3,653 days, a stored position, a
    to-do memo, and another version (a conflict copy) of today's memo."""
    for i in range(3653):
        day = today - datetime.timedelta(days=i)
        with open(os.path.join(folder, f" {day.year}年 {day.month}月 {day.day}日の予定.dat"),
                  "wb") as f:
            f.write(f'"memo of {day.isoformat()}\r\nsecond line"\r\n'.encode())
    stem = f" {today.year}年 {today.month}月 {today.day}日の予定"
    with open(os.path.join(folder, stem + ".conflict.dat"), "wb") as f:
        f.write(b'"theirs"\r\n')
    with open(os.path.join(folder, "mossbirchpad.ini"), "wb") as f:
        f.write(b"1500,1500\r\n")
    with open(os.path.join(folder, "todo.dat"), "wb") as f:
        f.write(f'#{today.isoformat()}#,"milk"\r\n'.encode())


def returning_user(program, env):
    """Started in a folder of ten years of memos, the calendar shows today's memo and the
    corner mark of its other version, and the month it goes to shows that month's memos."""
    today = datetime.date.today()
    with tempfile.TemporaryDirectory() as cwd:
        write_ten_years_of_memos(cwd, today)
        proc = subprocess.Popen([program], cwd=cwd, env=env)
        try:
            app = find_app(proc, "mossbirchpad")
            title = f" {today.year}年 {today.month}月"

            def window_named_title():
                running(proc, "the calendar window")
                return next((w for w in children(app) if w.name == title), None)
            window = wait_for(f"a window titled {title!r}", window_named_title,
                              seen=lambda: [w.name for w in children(app)])

            def description_of(day):
                for node in descendants(window):
                    if node.getRoleName() == "label" and \
                            node.name.split(" ")[0] == f"{day.month}月{day.day}日":
                        return node.description
                return None
            # A holiday's name, if any, comes first, and the day's almanac last.
            expected = f"memo of {today.isoformat()}\n別の版 1 件"
            wait_for(f"today's cell described as {expected!r}",
                     lambda: expected + "\n旧暦" in (description_of(today) or ""),
                     seen=lambda: repr(description_of(today)))

            previous = (today.replace(day=1) - datetime.timedelta(days=1)).replace(day=15)
            button = next(n for n in descendants(window)
                          if n.getRoleName() == "push button" and n.name == "前の月")
            button.queryAction().doAction(0)
            expected = f"memo of {previous.isoformat()}"
            wait_for(f"the 15th of the month before described as {expected!r}",
                     lambda: expected + "\n旧暦" in (description_of(previous) or ""),
                     seen=lambda: repr(description_of(previous)))
        finally:
            proc.terminate()
            proc.wait(timeout=10)
    print("accessibility: a returning user's memos and versions read as expected")


def main():
    global pyatspi
    program = os.path.abspath(sys.argv[1])
    scratch = tempfile.mkdtemp(prefix="mossbirchpad-accessibility-")
    cwd = enter_own_world(scratch)
    import pyatspi
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    try:
        returning_user(program, env)
        check_calendar(program, cwd, env)
    except BaseException:
        keep_evidence(scratch)
        print(f"files kept in {scratch}", file=sys.stderr)
        raise
    shutil.rmtree(scratch)
    print("accessibility: cells and buttons read as expected")


def check_calendar(program, cwd, env):
    proc = subprocess.Popen([program], cwd=cwd, env=env)
    try:
        app = find_app(proc, "mossbirchpad")
        # The application can be on the bus before its window is.
        today = datetime.date.today()
        title = f" {today.year}年 {today.month}月"

        def window_named_title():
            running(proc, "the calendar window")
            return next((w for w in children(app) if w.name == title), None)
        window = wait_for(f"a window titled {title!r}", window_named_title,
                          seen=lambda: [w.name for w in children(app)])

        def buttons():
            return {n.name: n for n in descendants(window)
                    if n.getRoleName() == "push button"}
        wait_for(f"the buttons {BUTTONS}", lambda: sorted(buttons()) == sorted(BUTTONS),
                 seen=lambda: sorted(buttons()))
        buttons = buttons()

        def cell_names():
            return [n.name for n in descendants(window) if n.getRoleName() == "label"
                    and "日" in n.name]

        # Today's cell names the whole date.
        wait_for("a cell naming today's date",
                 lambda: any(n.split(" ")[0] == f"{today.month}月{today.day}日"
                             for n in cell_names()),
                 seen=cell_names)

        # Every month but June and August has a holiday, so one or two steps find one.
        shown = today.replace(day=1)
        for _ in range(3):
            holidays = [c for c in descendants(window) if c.getRoleName() == "label"
                        and "日" in c.name and " " in c.name]
            if holidays:
                break
            buttons["次の月"].queryAction().doAction(0)
            shown = (shown + datetime.timedelta(days=32)).replace(day=1)
            expected = f" {shown.year}年 {shown.month}月"
            wait_for(f"the title {expected!r}", lambda: window.name == expected,
                     seen=lambda: repr(window.name))
            # Every named cell of the new month names that month.
            wait_for(f"the cells of {shown.month}月",
                     lambda: cell_names() and all(n.startswith(f"{shown.month}月")
                                                  for n in cell_names()),
                     seen=cell_names)
        assert holidays, "no holiday named in three months"
        for cell in holidays:
            date, holiday = cell.name.split(" ", 1)
            assert date.startswith(f"{shown.month}月"), cell.name
            # The holiday's name, then the day's almanac: its 旧暦 date and 六曜.
            lines = cell.description.split("\n")
            assert lines[0] == holiday and lines[-1].startswith("旧暦"), \
                (cell.name, cell.description)
    finally:
        proc.terminate()
        proc.wait(timeout=10)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""What a screen reader sees of the calendar, read through AT-SPI.

Run inside an X server and a D-Bus session, for example:
    xvfb-run -a dbus-run-session -- tests/e2e/accessibility_test.py PROGRAM
The program is started in a fresh working directory with Qt's accessibility bridge on.
"""
import datetime
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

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


def main():
    program = os.path.abspath(sys.argv[1])
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    with tempfile.TemporaryDirectory() as cwd:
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
    print("accessibility: cells and buttons read as expected")


if __name__ == "__main__":
    main()

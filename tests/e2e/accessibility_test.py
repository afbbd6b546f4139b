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


def find_app(name, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.1)
    raise AssertionError(f"{name} never appeared on the accessibility bus")


def descendants(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield child
            yield from descendants(child)


def wait_for(condition, what, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


def main():
    program = os.path.abspath(sys.argv[1])
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    with tempfile.TemporaryDirectory() as cwd:
        proc = subprocess.Popen([program], cwd=cwd, env=env)
        try:
            app = find_app("mossbirchpad")
            window = app.getChildAtIndex(0)
            today = datetime.date.today()
            title = f" {today.year}年 {today.month}月"
            assert window.name == title, (window.name, title)

            buttons = {n.name: n for n in descendants(window)
                       if n.getRoleName() == "push button"}
            assert sorted(buttons) == sorted(BUTTONS), sorted(buttons)

            def cells():
                return [n for n in descendants(window) if n.getRoleName() == "label"
                        and "日" in n.name]

            # Today's cell names the whole date.
            names = [c.name for c in cells()]
            assert any(n.split(" ")[0] == f"{today.month}月{today.day}日" for n in names), names

            # Every month but June and August has a holiday, so one or two steps find one.
            shown = today.replace(day=1)
            for _ in range(3):
                holidays = [c for c in cells() if " " in c.name]
                if holidays:
                    break
                buttons["次の月"].queryAction().doAction(0)
                shown = (shown + datetime.timedelta(days=32)).replace(day=1)
                expected = f" {shown.year}年 {shown.month}月"
                wait_for(lambda: window.name == expected, f"the title {expected}")
            assert holidays, "no holiday named in three months"
            for cell in holidays:
                date, holiday = cell.name.split(" ", 1)
                assert date.startswith(f"{shown.month}月"), cell.name
                assert cell.description == holiday, (cell.name, cell.description)
        finally:
            proc.terminate()
            proc.wait(timeout=10)
    print("accessibility: cells and buttons read as expected")


if __name__ == "__main__":
    main()

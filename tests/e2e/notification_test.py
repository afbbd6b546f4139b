#!/usr/bin/python3
"""Today's memo as a desktop notification, through a real notification server (dunst) on the
test's own Xvfb and session bus.

usage: notification_test.py PREFIX CASE
       notification_test.py --list
"""

import ctypes
import datetime
import os
import struct
import subprocess

from e2e_support import (Desktop, case_registry, check, memo_file, run_script, start, wait_exit,
                          wait_for)

# A session bus of the test's own. Its one service to start on demand is a stand-in
# notification server that only leaves a mark that it was started: a calendar must never start
# a server, so where the case starts none, there is none.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={dir}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{dir}/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

NOTIFICATIONS = "org.freedesktop.Notifications"

CASES, case = case_registry()


def weekday(day):
    return "月火水木金土日"[day.weekday()]


def store_memo(work, day, memo):
    with open(memo_file(work, day), "wb") as f:
        f.write(b'"' + memo.replace("\n", "\r\n").encode("cp932") + b'"\r\n')


class Session:
    """A private session bus on the desktop, and a log of every Notifications call on it."""

    def __init__(self, desktop, scratch):
        self.desktop = desktop
        self.processes = []
        config = os.path.join(scratch, "bus.conf")
        os.mkdir(os.path.join(scratch, "services"))
        self.started_on_demand = os.path.join(scratch, "started-on-demand")
        with open(os.path.join(scratch, "services", NOTIFICATIONS + ".service"), "w") as f:
            f.write(f"[D-BUS Service]\nName={NOTIFICATIONS}\n"
                    f"Exec=/usr/bin/touch {self.started_on_demand}\n")
        with open(config, "w") as f:
            f.write(BUS_CONFIG.format(dir=scratch))
        bus = subprocess.Popen(["dbus-daemon", "--nofork", "--print-address",
                                "--config-file", config], stdout=subprocess.PIPE, text=True)
        self.processes.append(bus)
        address = bus.stdout.readline().strip()
        check(address, "the session bus did not start")
        desktop.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.log = os.path.join(scratch, "monitor.log")
        with open(self.log, "w") as out:
            self.spawn(["dbus-monitor", f"interface='{NOTIFICATIONS}'", "type='error'"],
                       stdout=out)
        wait_for("dbus-monitor to listen", lambda: "NameLost" in self.monitored())

    def spawn(self, command, **kwargs):
        proc = subprocess.Popen(command, env=self.desktop.env, **kwargs)
        self.processes.append(proc)
        return proc

    def monitored(self):
        with open(self.log, encoding="utf-8", errors="replace") as f:
            return f.read()

    def has_owner(self, name):
        done = subprocess.run(
            ["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
            env=self.desktop.env, capture_output=True, text=True, timeout=10)
        return "true" in done.stdout

    def close(self):
        for p in reversed(self.processes):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()


def start_dunst(session, scratch):
    """dunst on the test's display; -print writes every notification it receives."""
    log = os.path.join(scratch, "dunst.log")
    with open(log, "w") as out:
        session.spawn(["dunst", "-print"], stdout=out, stderr=subprocess.STDOUT)
    wait_for("dunst to own the notification service", lambda: session.has_owner(NOTIFICATIONS))
    return log


def received(log):
    with open(log, encoding="utf-8") as f:
        return f.read()


@case
def todays_memo_notification(desktop, prefix, work, session, scratch):
    """The server gets today's memo, once, and its action 開く opens the memo window."""
    today = datetime.date.today()
    store_memo(work, today, "歯医者 10時 <診察券> & 保険証\n\n  午後: 会議, 資料\n")
    dunst = start_dunst(session, scratch)
    proc = start(desktop, prefix, work)
    desktop.shown_window(proc, "the calendar window")
    text = wait_for("dunst to receive the notification",
                    lambda: "actions:" in received(dunst) and received(dunst))

    summary = f"今日の予定 {today.month}月{today.day}日({weekday(today)})"
    check(f"summary: '{summary}'" in text, f"dunst received no summary {summary!r}:\n{text}")
    # dunst reads markup in the body: the memo's "<" and "&" must come as entities.
    body = "歯医者 10時 &lt;診察券&gt; &amp; 保険証\n午後: 会議, 資料"
    check(f"body: '{body}'" in text, f"dunst received another body:\n{text}")
    check('"default": "開く"' in text, f"dunst received no action 開く:\n{text}")
    check("icon: 'io.github.mossbirchpad.mossbirchpad'" in text, f"no icon:\n{text}")
    check(text.count("summary:") == 1, f"more than one notification:\n{text}")

    desktop.run("dunstctl", "action", "0")
    desktop.shown_window(proc, "the memo window opened by the notification's action",
                         lambda wid: desktop.title(wid) == "Memo")
    check("member=ActionInvoked" in session.monitored(), "dunst sent no ActionInvoked")


class FolderWatch:
    """What happens to the files of a folder, through inotify: a file opened for reading and
    closed again leaves ("read", name)."""

    IN_CLOSE_NOWRITE = 0x10
    IN_CLOSE_WRITE = 0x08

    def __init__(self, folder):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        check(self.fd >= 0, "no inotify")
        check(libc.inotify_add_watch(self.fd, folder.encode(),
                                     self.IN_CLOSE_NOWRITE | self.IN_CLOSE_WRITE) >= 0,
              f"cannot watch {folder}")
        self.events = []

    def seen(self):
        try:
            data = os.read(self.fd, 65536)
        except BlockingIOError:
            data = b""
        while data:
            _, mask, _, size = struct.unpack_from("iIII", data)
            name = data[16:16 + size].rstrip(b"\0").decode()
            self.events.append(("read" if mask & self.IN_CLOSE_NOWRITE else "written", name))
            data = data[16 + size:]
        return self.events

    def close(self):
        os.close(self.fd)


@case
def told_once_a_day_across_restarts(desktop, prefix, work, session, scratch):
    """Two starts on one day: one notification. The second start reads the day the first
    remembered, in the state folder, and tells nothing; another folder is still told."""
    today = datetime.date.today()
    store_memo(work, today, "歯医者")
    dunst = start_dunst(session, scratch)
    first = start(desktop, prefix, work)
    calendar = desktop.shown_window(first, "the first calendar window")
    wait_for("the first notification", lambda: "summary:" in received(dunst))
    state = os.path.join(desktop.env["XDG_STATE_HOME"], "mossbirchpad")
    remembered = wait_for("the day to be remembered in the state folder", lambda: [
        os.path.join(root, name) for root, _, names in os.walk(state) for name in names
        if name == "notified-day"])
    check(len(remembered) == 1, f"more than one day remembered: {remembered}")
    day_line = f"#{today.isoformat()}#\r\n".encode()
    wait_for("the remembered day to be today", lambda: open(remembered[0], "rb").read() == day_line)
    desktop.close_through_wm(calendar)
    wait_exit(first, "closing the first calendar")

    watch = FolderWatch(os.path.dirname(remembered[0]))
    try:
        second = start(desktop, prefix, work)
        desktop.shown_window(second, "the second calendar window")
        wait_for("the second calendar to read the remembered day",
                 lambda: ("read", "notified-day") in watch.seen())
    finally:
        watch.close()
    # Anything the second calendar sent went out before this third one, on a folder of its
    # own, even started; its notification is the second and last one.
    other = os.path.join(scratch, "other")
    os.mkdir(other)
    store_memo(other, today, "眼科")
    third = start(desktop, prefix, other)
    desktop.shown_window(third, "the calendar on another folder")
    text = wait_for("the other folder's notification", lambda: "眼科" in received(dunst)
                    and received(dunst))
    bodies = [line.strip() for line in text.splitlines() if line.strip().startswith("body:")]
    check(bodies == ["body: '歯医者'", "body: '眼科'"], f"notifications received: {bodies}")
    check(second.poll() is None, "the second calendar ended")


@case
def no_notification_server(desktop, prefix, work, session, scratch):
    """Without a server nothing is shown, nothing is started, and the calendar does not wait."""
    today = datetime.date.today()
    store_memo(work, today, "歯医者")
    proc = start(desktop, prefix, work)
    desktop.shown_window(proc, "the calendar window")
    # The calendar asks who serves notifications, with no one there to start, and leaves it.
    wait_for("the calendar to ask for the server's capabilities",
             lambda: "member=GetCapabilities" in session.monitored())
    wait_for("the bus to answer that there is no server",
             lambda: "error_name=org.freedesktop.DBus.Error." in
             session.monitored().split("member=GetCapabilities", 1)[1])
    check(not os.path.exists(session.started_on_demand), "a notification server was started")
    check("member=Notify" not in session.monitored(), "a notification was sent to no one")
    check(proc.poll() is None, "the calendar ended")


def run_notification_case(function, prefix, scratch):
    work = os.path.join(scratch, "work")
    os.mkdir(work)
    desktop = session = None
    try:
        desktop = Desktop(scratch)
        session = Session(desktop, scratch)
        function(desktop, prefix, work, session, scratch)
    finally:
        if desktop:
            # The calendar goes before its bus does.
            for p in desktop.programs:
                p.terminate()
                p.wait(5)
            desktop.programs.clear()
        if session:
            session.close()
        if desktop:
            desktop.close()


if __name__ == "__main__":
    run_script(CASES, run_notification_case)

#!/usr/bin/python3
"""Japanese typed through a real input method, fcitx5 with mozc, as a Debian desktop has it.

usage: input_method_test.py PREFIX CASE
mozc's server refuses to run as root, so the input method and the program run as the
unprivileged user nobody, with a home, a runtime folder and a session bus of their own inside
the scratch folder. At the end every process whose HOME is that home (the mozc server that
fcitx5 starts among them) is ended, by its process id. The window manager is started without XMODIFIERS (openbox would hang in
XDestroyIC otherwise); only the program is told of the input method.
"""

import datetime
import os
import pwd
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as e2e  # noqa: E402
from e2e_support import check, read_bytes, wait_for  # noqa: E402

CASES, case = e2e.case_registry()

USER = "nobody"


def as_user():
    return ["setpriv", f"--reuid={USER}", "--regid=nogroup", "--clear-groups", "--"]


class InputMethod:
    """A session bus and fcitx5 with mozc for the user, on the desktop's X server."""

    def __init__(self, desktop, folder):
        self.desktop = desktop
        self.env = dict(desktop.env)
        for name in ("XMODIFIERS", "QT_IM_MODULE", "GTK_IM_MODULE", "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(name, None)
        home = os.path.join(folder, "home")
        self.env.update(HOME=home, XDG_RUNTIME_DIR=os.path.join(folder, "runtime"),
                        XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"),
                        XDG_STATE_HOME=os.path.join(folder, "state"), USER=USER, LOGNAME=USER)
        profile = os.path.join(home, ".config", "fcitx5", "profile")
        os.makedirs(os.path.dirname(profile))
        with open(profile, "w", encoding="utf-8") as f:
            f.write("[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=mozc\n\n"
                    "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                    "[Groups/0/Items/1]\nName=mozc\nLayout=\n\n[GroupOrder]\n0=Default\n")
        os.mkdir(self.env["XDG_RUNTIME_DIR"], 0o700)
        user = pwd.getpwnam(USER)
        for root, dirs, files in os.walk(folder):
            for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                os.chown(name, user.pw_uid, user.pw_gid)
        self.processes = []
        self.log_folder = os.path.dirname(folder)
        try:
            self.start()
        except BaseException:
            self.close()
            raise

    def start(self):
        bus = os.path.join(self.env["XDG_RUNTIME_DIR"], "bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus
        self.spawn("dbus-daemon", as_user() + ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                "--address=" + self.env["DBUS_SESSION_BUS_ADDRESS"]])
        wait_for("the session bus", lambda: os.path.exists(bus))
        self.spawn("fcitx5", as_user() + ["fcitx5", "--disable=wayland,notificationitem,xim"])
        # Asked before it owns its name, the bus would start another fcitx5 of its own.
        wait_for("fcitx5 on the session bus", self.fcitx_on_bus)
        # What fcitx5 tells the program to show as the composition, as the bus carries it.
        self.preedit_file = os.path.join(self.log_folder, "preedit.txt")
        with open(self.preedit_file, "wb") as out:
            self.processes.append(subprocess.Popen(
                as_user() + ["dbus-monitor", "--session",
                             "type='signal',interface='org.fcitx.Fcitx.InputContext1',"
                             "member='UpdateFormattedPreedit'"],
                env=self.env, stdout=out, stderr=subprocess.DEVNULL))
        wait_for("the bus monitor to start", lambda: os.path.getsize(self.preedit_file) > 0)

    def spawn(self, name, command):
        """Starts command; what it says goes to NAME.log beside the user's folders."""
        log = open(os.path.join(self.log_folder, name + ".log"), "ab")
        self.processes.append(subprocess.Popen(command, env=self.env, stdout=log, stderr=log))
        log.close()

    def fcitx_on_bus(self):
        done = subprocess.run(as_user() + [
            "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
            "string:org.fcitx.Fcitx5"], env=self.env, capture_output=True, text=True,
            timeout=e2e.TIMEOUT)
        return "boolean true" in done.stdout

    def compositions(self):
        """What fcitx5 last told the program to show as the composition in each of its input
        contexts (one for each window), by the context's object path."""
        with open(self.preedit_file, "rb") as f:
            lines = f.read().decode("utf-8", "replace").splitlines()
        told = {}
        path = None
        for line in lines:
            if not line.startswith(" "):  # the header of the next message
                path = None
                if "member=UpdateFormattedPreedit" in line:
                    path = line.split(" path=")[1].split(";")[0]
                    told[path] = ""
            elif path and line.strip().startswith('string "'):
                told[path] += line.strip()[len('string "'):-1]
        return told

    def remote(self, *args):
        done = subprocess.run(as_user() + ["fcitx5-remote", *args], env=self.env,
                              capture_output=True, text=True, timeout=e2e.TIMEOUT)
        return done.stdout.strip()

    def turn_on_mozc(self):
        """Turns the input method on for the window with the focus. The focus reaches fcitx5
        a moment after the window has it, so it is turned on until it stays on."""
        def on():
            if self.remote() != "2":
                self.remote("-o")
            return self.remote() == "2" and self.remote("-n") == "mozc"
        wait_for("mozc to take the keys", on, seen=lambda: self.remote("-n"), interval=0.2)

    def close(self):
        for p in reversed(self.processes):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait(5)
        for pid in self.started_here():
            try:
                os.kill(pid, 9)
            except ProcessLookupError:
                pass

    def started_here(self):
        """The processes that run with this test's home: started by the ones above."""
        mark = b"HOME=" + self.env["HOME"].encode() + b"\0"
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if mark in f.read() + b"\0":
                        found.append(int(entry))
            except OSError:
                pass
        return found


def start_program(desktop, prefix, im, work):
    env = dict(im.env)
    env.update(QT_IM_MODULE="fcitx", XMODIFIERS="@im=fcitx")
    proc = subprocess.Popen([os.path.join(prefix, "bin", "mossbirchpad")], cwd=work, env=env,
                            user=USER, group="nogroup", extra_groups=[])
    desktop.programs.append(proc)
    return proc


def compose(im, keys, composition):
    """Types keys for mozc to compose, and returns once fcitx5 has told the program to show
    composition: the keys were all taken in, and the program has the composition to commit.
    (A last "n" stays a full-width ｎ until the next key or the conversion.)"""
    im.desktop.run("xdotool", "type", "--delay", "80", keys)
    wait_for(f"the program to be told to show {composition!r}",
             lambda: composition in im.compositions().values(), interval=0.1,
             seen=lambda: f"the compositions told were {im.compositions()}")


def stored_text(path):
    data = read_bytes(path)
    check(data.startswith(b'"') and data.endswith(b'"\r\n'), f"the memo file holds {data!r}")
    return data[1:-3].decode("cp932")


def open_memo(desktop, proc, calendar, day, im):
    memo = e2e.memo_window(desktop, proc, calendar, day)
    im.turn_on_mozc()
    desktop.run("xdotool", "key", "ctrl+End")
    return memo


@case
def composition_is_stored_on_close_and_on_sigterm(desktop, prefix, work, im):
    """Converted and committed text reaches the file; the memo window closed through the
    window manager while mozc composes leaves the program running with the composition stored;
    SIGTERM while composing ends with status 0 and the composition kept."""
    day = datetime.date.today().replace(day=16)
    path = e2e.memo_file(work, day)
    proc = start_program(desktop, prefix, im, work)
    calendar = desktop.shown_window(proc, "the calendar window")
    memo = open_memo(desktop, proc, calendar, day, im)

    compose(im, "nihon", "にほｎ")
    desktop.run("xdotool", "key", "space")
    desktop.run("xdotool", "key", "Return")
    wait_for("the converted text in the memo file",
             lambda: os.path.exists(path) and stored_text(path) == "日本",
             seen=lambda: read_bytes(path) if os.path.exists(path) else "no file")

    compose(im, "kyou", "きょう")
    desktop.close_through_wm(memo)
    wait_for("the memo window to go", lambda: memo not in desktop.managed_windows(proc.pid))
    check(stored_text(path) == "日本きょう", f"the memo file holds {stored_text(path)!r}")
    time.sleep(2)  # the crash came up to 2 s after the close
    check(proc.poll() is None, f"the program ended ({proc.returncode}) after the memo closed")

    memo = open_memo(desktop, proc, calendar, day, im)
    compose(im, "asu", "あす")
    proc.terminate()
    e2e.wait_exit_within(proc, 5, "SIGTERM while composing")
    check(stored_text(path) == "日本きょうあす", f"the memo file holds {stored_text(path)!r}")


def run_input_method_case(function, prefix, scratch):
    # The user must reach its own folders inside the scratch folder.
    os.chmod(scratch, 0o711)
    folder = os.path.join(scratch, "user")
    work = os.path.join(folder, "work")
    os.makedirs(work)
    # The installed program may lie where the user cannot go (a checkout in a 0700 home):
    # it runs from a copy in the user's own folder.
    own_prefix = os.path.join(folder, "program")
    os.makedirs(os.path.join(own_prefix, "bin"))
    shutil.copy2(os.path.join(prefix, "bin", "mossbirchpad"), os.path.join(own_prefix, "bin"))
    for name in ("XMODIFIERS", "QT_IM_MODULE", "GTK_IM_MODULE"):
        os.environ.pop(name, None)
    desktop = im = None
    try:
        desktop = e2e.Desktop(scratch)
        im = InputMethod(desktop, folder)
        function(desktop, own_prefix, work, im)
    finally:
        if desktop:
            for p in desktop.programs:
                p.terminate()
            desktop.programs.clear()
        if im:
            im.close()
        if desktop:
            desktop.close()


if __name__ == "__main__":
    e2e.run_script(CASES, run_input_method_case)

#!/usr/bin/python3
"""Two calendars on two folders that two real Syncthing instances keep in step, as on a desk at
home and one at work, on one X server with openbox.

usage: sync_test.py PREFIX CASE
Once its X server runs, the test moves into a network namespace of its own with only the
loopback device up (as `unshare -n` does), so the engines reach nothing but each other and their
ports collide with nobody's. The X server stays outside: one started inside would see no other
server's abstract socket, take a display number that is in use, and replace that server's socket
file; the programs inside reach it through its socket file.
"""

import collections
import ctypes
import datetime
import json
import os
import signal
import subprocess
import sys
import time
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as e2e  # noqa: E402
from e2e_support import Failure, check, wait_for  # noqa: E402

from e2e_support import X  # noqa: E402

CASES, case = e2e.case_registry()

FOLDER_ID = "memos"
# The version mark's colour and where the calendar windows go; see day_cell_widget.h.
VERSION_MARK = (255, 128, 0)
CALENDAR_A = (0, 0)
CALENDAR_B = (600, 0)


class Syncthing:
    """One engine with a home of its own, sharing `folder` with one peer."""

    def __init__(self, root, name, folder, listen_port, gui_port):
        self.name = name
        self.home = os.path.join(root, "syncthing-" + name)
        self.folder = folder
        self.listen = f"tcp://127.0.0.1:{listen_port}"
        self.gui = f"127.0.0.1:{gui_port}"
        self.proc = None
        self.log = open(os.path.join(root, f"syncthing-{name}.log"), "wb")
        subprocess.run(["syncthing", "generate", "--home", self.home, "--no-default-folder",
                        "--skip-port-probing"], check=True, stdout=subprocess.DEVNULL,
                       timeout=60)
        self.id = subprocess.run(["syncthing", "serve", "--home", self.home, "--device-id"],
                                 check=True, capture_output=True, text=True,
                                 timeout=60).stdout.strip()
        self.config = os.path.join(self.home, "config.xml")
        self.api_key = ET.parse(self.config).getroot().findtext("gui/apikey")

    def configure(self, peer, dial):
        """Written before the first start, so no set-up goes through REST. Only a dialer is told
        the peer's address: two engines that dial each other at once can stall each other."""
        tree = ET.parse(self.config)
        root = tree.getroot()
        options = root.find("options")
        for key, value in (("listenAddress", self.listen), ("globalAnnounceEnabled", "false"),
                           ("localAnnounceEnabled", "false"), ("relaysEnabled", "false"),
                           ("natEnabled", "false"), ("urAccepted", "-1"),
                           ("autoUpgradeIntervalH", "0"), ("crashReportingEnabled", "false"),
                           ("startBrowser", "false")):
            options.find(key).text = value
        root.find("gui/address").text = self.gui
        device = ET.SubElement(root, "device", id=peer.id, name=peer.name,
                               compression="metadata", introducer="false")
        ET.SubElement(device, "address").text = peer.listen if dial else "dynamic"
        # A folder is the defaults' folder with its own id, path and devices.
        folder = ET.fromstring(ET.tostring(root.find("defaults/folder")))
        folder.set("id", FOLDER_ID)
        folder.set("label", FOLDER_ID)
        folder.set("path", self.folder)
        folder.set("fsWatcherDelayS", "1")
        for d in folder.findall("device"):
            folder.remove(d)
        for device_id in (self.id, peer.id):
            ET.SubElement(folder, "device", id=device_id, introducedBy="")
        root.insert(list(root).index(root.find("gui")), folder)
        tree.write(self.config)

    def start(self):
        env = dict(os.environ, STNOUPGRADE="1", STHASHING="minio", STNODEFAULTFOLDER="1")
        self.proc = subprocess.Popen(
            ["syncthing", "serve", "--home", self.home, "--no-browser", "--no-restart",
             "--no-upgrade"], env=env, stdout=self.log, stderr=subprocess.STDOUT)
        wait_for(f"{self.name}'s REST interface", self.answers)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)  # ends its monitor and the engine both
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        self.log.close()

    def rest(self, method, path, **query):
        check(self.proc.poll() is None, f"syncthing {self.name} ended ({self.proc.returncode})")
        url = f"http://{self.gui}/rest/{path}"
        if query:
            url += "?" + urllib.parse.urlencode(query)
        request = urllib.request.Request(url, method=method, headers={"X-API-Key": self.api_key})
        with urllib.request.urlopen(request, timeout=10) as answer:
            body = answer.read()
        return json.loads(body) if body.strip() else None

    def answers(self):
        try:
            return self.rest("GET", "system/ping").get("ping") == "pong"
        except OSError:
            return False

    def listening(self):
        status = self.rest("GET", "system/status").get("connectionServiceStatus", {})
        return status.get(self.listen, {}).get("error", "no listener") is None

    def connected_to(self, peer):
        connections = self.rest("GET", "system/connections")["connections"]
        return connections.get(peer.id, {}).get("connected", False)

    def folder_running(self):
        return self.rest("GET", "db/status", folder=FOLDER_ID).get("state") == "idle"

    def scan(self, name):
        """Looks at name now rather than after the watcher's delay."""
        self.rest("POST", "db/scan", folder=FOLDER_ID, sub=name)


class Pair:
    """Two folders, two engines, one calendar on each folder."""

    def __init__(self, desktop, prefix, scratch):
        self.desktop = desktop
        self.prefix = prefix
        self.scratch = scratch
        self.folders = {}
        for side in "ab":
            folder = os.path.join(scratch, "folder-" + side)
            os.makedirs(os.path.join(folder, ".stfolder"))
            self.folders[side] = folder
        self.a = Syncthing(scratch, "a", self.folders["a"], 22001, 18384)
        self.b = Syncthing(scratch, "b", self.folders["b"], 22002, 18385)
        self.a.configure(self.b, dial=False)
        self.b.configure(self.a, dial=True)
        # The dialer starts once the listener listens: a refused dial waits long to try again.
        self.a.start()
        wait_for("a to listen", self.a.listening)
        self.b.start()
        self.wait_connected()
        self.calendars = {}

    def engines(self):
        return (self.a, self.b)

    def wait_connected(self):
        wait_for("the engines to connect",
                 lambda: self.a.connected_to(self.b) and self.b.connected_to(self.a))
        wait_for("both folders to be idle",
                 lambda: self.a.folder_running() and self.b.folder_running())

    def pause(self):
        for engine, peer in ((self.b, self.a), (self.a, self.b)):
            engine.rest("POST", "system/pause", device=peer.id)
        wait_for("the engines to part",
                 lambda: not self.a.connected_to(self.b) and not self.b.connected_to(self.a))

    def resume(self):
        for engine, peer in ((self.a, self.b), (self.b, self.a)):
            engine.rest("POST", "system/resume", device=peer.id)
        self.wait_connected()

    def start_calendar(self, side, position):
        # Each calendar's trash is in the test's own folder, on the memo folder's file system.
        proc = e2e.start(self.desktop, self.prefix, self.folders[side],
                        extra_env={"XDG_DATA_HOME": self.data_home(side)})
        wid = self.desktop.shown_window(proc, f"calendar {side}")
        self.desktop.wait_frame_at(wid, (0, 0))
        if position != (0, 0):
            self.desktop.move_through_wm(wid, *position)
            self.desktop.wait_frame_at(wid, position)
        self.calendars[side] = (proc, wid)
        return proc, wid

    def data_home(self, side):
        return os.path.join(self.scratch, "data-" + side)

    def file(self, side, name):
        return os.path.join(self.folders[side], name)

    def stop(self):
        for engine in self.engines():
            engine.stop()


def enter_private_network():
    libc = ctypes.CDLL(None, use_errno=True)
    clone_newnet = 0x40000000
    if libc.unshare(clone_newnet) != 0:
        errno = ctypes.get_errno()
        raise OSError(errno, f"unshare(CLONE_NEWNET): {os.strerror(errno)}")
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True, timeout=10)


def memo_name(day):
    return f" {day.year}年 {day.month}月 {day.day}日の予定.dat"


def stored(text):
    return b'"' + text.encode("ascii") + b'"\r\n'


def read_or_none(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def conflict_copies(folder, day):
    stem = memo_name(day)[:-len(".dat")]
    return sorted(n for n in os.listdir(folder)
                  if n.startswith(stem + ".sync-conflict-") and n.endswith(".dat"))


def cell_pixels(desktop, wid, day):
    """The pixels of the day's cell on the screen, as (r, g, b) tuples."""
    x, y = e2e.day_cell_centre(day)
    image = desktop.window(wid).get_image(x - 6, y - 5, 13, 10, X.ZPixmap, 0xFFFFFFFF)
    data = image.data
    return [(data[i + 2], data[i + 1], data[i]) for i in range(0, len(data), 4)]


def ink(pixels):
    """How many of the pixels are not the cell's white background."""
    return sum(1 for p in pixels if p != (255, 255, 255))


def drawn_ink(desktop, wid, day):
    """The ink of the day's cell once the calendar has drawn it, else None. Until its first
    paint a window's pixels are the server's: the whole cell counts as ink then, and a baseline
    taken that early is more than any drawn cell ever shows."""
    pixels = cell_pixels(desktop, wid, day)
    inked = ink(pixels)
    return inked if 0 < inked < len(pixels) else None


def describe_cell(desktop, wid, day):
    pixels = cell_pixels(desktop, wid, day)
    colours = collections.Counter(p for p in pixels if p != (255, 255, 255)).most_common(3)
    return f"ink {ink(pixels)} of {len(pixels)} pixels, mostly {colours}"


def shows_version_mark(desktop, wid, day):
    return VERSION_MARK in cell_pixels(desktop, wid, day)


def save_typed(desktop, proc, calendar, day, text, path):
    """Types text into the day's memo on one calendar and stores it at once (Ctrl+S)."""
    memo = e2e.memo_window(desktop, proc, calendar, day)
    desktop.run("xdotool", "key", "--clearmodifiers", "ctrl+a")
    desktop.run("xdotool", "type", "--delay", "20", text)
    e2e.wait_memo_text(desktop, proc, text)
    desktop.run("xdotool", "key", "--clearmodifiers", "ctrl+s")
    wait_for(f"{text!r} to be stored", lambda: read_or_none(path) == stored(text),
             seen=lambda: f"the file holds {read_or_none(path)!r}")
    return memo


def a_plain_day():
    """A day of this month that is drawn black (a weekday, not today), so that the memo's
    underline and the version mark show as ink of their own."""
    today = datetime.date.today()
    for d in (15, 16, 17, 18, 19, 22, 23, 24, 10, 11, 12):
        day = today.replace(day=d)
        if day.weekday() < 5 and day != today:
            return day
    raise Failure("no plain day found")


@case
def memo_typed_on_a_shows_on_b(pair):
    desktop = pair.desktop
    day = a_plain_day()
    proc_a, cal_a = pair.start_calendar("a", CALENDAR_A)
    proc_b, cal_b = pair.start_calendar("b", CALENDAR_B)
    before = wait_for(f"b's cell of {day} to be drawn", lambda: drawn_ink(desktop, cal_b, day),
                      seen=lambda: describe_cell(desktop, cal_b, day))
    save_typed(desktop, proc_a, cal_a, day, "dentist at ten", pair.file("a", memo_name(day)))
    pair.a.scan(memo_name(day))
    wait_for("the memo to reach b",
             lambda: read_or_none(pair.file("b", memo_name(day))) == stored("dentist at ten"))
    # No key, click or restart on b: the calendar sees the folder change by itself.
    wait_for("b's cell to show the memo's underline",
             lambda: ink(cell_pixels(desktop, cal_b, day)) > before,
             seen=lambda: f"{describe_cell(desktop, cal_b, day)}; "
                          f"drawn before the memo: ink {before}")
    check(not shows_version_mark(desktop, cal_b, day), "b marks a version where there is none")


def make_conflict(pair, day, through_calendars, texts=("from home", "from work")):
    """The same day edited on both sides while the engines are paused, then resumed. Returns
    the two texts, a's and b's; b's is saved last, so it is the newer."""
    desktop = pair.desktop
    name = memo_name(day)
    with open(pair.file("a", name), "wb") as f:
        f.write(stored("base"))
    pair.a.scan(name)
    wait_for("the first memo to reach b",
             lambda: read_or_none(pair.file("b", name)) == stored("base"))
    pair.pause()
    if through_calendars:
        for side, text in zip("ab", texts):
            proc, wid = pair.calendars[side]
            # b types after a has stored, so b's file is the newer by its time, which is what
            # the engines compare.
            save_typed(desktop, proc, wid, day, text, pair.file(side, name))
    else:
        for side, text in zip("ab", texts):
            with open(pair.file(side, name), "wb") as f:
                f.write(stored(text))
            os.utime(pair.file(side, name), ns=(0, time.time_ns() + (side == "b") * 10**9))
    pair.resume()
    for side in "ab":
        pair.engines()["ab".index(side)].scan(name)
    for side in "ab":
        wait_for(f"the conflict copy on {side}",
                 lambda: conflict_copies(pair.folders[side], day),
                 seen=lambda: f"the folder holds {sorted(os.listdir(pair.folders[side]))}")
        wait_for(f"{side}'s memo to be the newer text",
                 lambda: read_or_none(pair.file(side, name)) == stored(texts[1]),
                 seen=lambda: f"the memo holds {read_or_none(pair.file(side, name))!r}")
    return texts


@case
def edits_on_both_sides_keep_both(pair):
    desktop = pair.desktop
    day = a_plain_day()
    pair.start_calendar("a", CALENDAR_A)
    pair.start_calendar("b", CALENDAR_B)
    texts = make_conflict(pair, day, through_calendars=True)
    for side in "ab":
        folder = pair.folders[side]
        copies = conflict_copies(folder, day)
        check(len(copies) == 1, f"{side} holds the conflict copies {copies}")
        kept = {read_or_none(os.path.join(folder, memo_name(day))),
                read_or_none(os.path.join(folder, copies[0]))}
        check(kept == {stored(t) for t in texts}, f"{side} keeps {kept}, not both texts")
        wid = pair.calendars[side][1]
        wait_for(f"{side}'s cell to show the version mark",
                 lambda: shows_version_mark(desktop, wid, day),
                 seen=lambda: f"the cell shows {sorted(set(cell_pixels(desktop, wid, day)))}")


@case
def version_taken_in_on_a_reaches_b(pair):
    desktop = pair.desktop
    day = a_plain_day()
    name = memo_name(day)
    # Both sides kept the first line and added one of their own.
    texts = make_conflict(pair, day, through_calendars=False,
                          texts=("base\r\nfrom home", "base\r\nfrom work"))
    proc_a, cal_a = pair.start_calendar("a", CALENDAR_A)
    e2e.memo_window(desktop, proc_a, cal_a, day)
    # The line under the memo offers the versions (Alt+V); the viewer shows the one there
    # against the memo and takes its lines in (Alt+A); the quiet save stores the result.
    desktop.run("xdotool", "key", "--clearmodifiers", "alt+v")
    viewer = desktop.shown_window(proc_a, "the versions window",
                                  lambda wid: desktop.title(wid) == "別の版")
    desktop.run("xdotool", "windowactivate", "--sync", str(viewer))
    wait_for("the versions window to have the focus",
             lambda: desktop.d.get_input_focus().focus.id == viewer)
    desktop.run("xdotool", "key", "--clearmodifiers", "alt+a")
    # Each side's line once, b's (the memo) first, and the line both had once.
    e2e.wait_memo_text(desktop, proc_a, "base\nfrom work\nfrom home")
    both = stored("base\r\nfrom work\r\nfrom home")
    wait_for("the memo on a to hold both texts",
             lambda: read_or_none(pair.file("a", name)) == both,
             seen=lambda: f"it holds {read_or_none(pair.file('a', name))!r}")
    pair.a.scan(name)
    wait_for("the memo on b to hold both texts",
             lambda: read_or_none(pair.file("b", name)) == both,
             seen=lambda: f"it holds {read_or_none(pair.file('b', name))!r}")

    # The copy, taken in, goes to a's trash (Alt+D); the engines remove it on b as well.
    copy = conflict_copies(pair.folders["a"], day)[0]
    desktop.run("xdotool", "key", "--clearmodifiers", "alt+d")
    wait_for("the copy to leave a's folder",
             lambda: not conflict_copies(pair.folders["a"], day),
             seen=lambda: f"a's folder holds {sorted(os.listdir(pair.folders['a']))}")
    trashed = os.path.join(pair.data_home("a"), "Trash", "files", copy)
    check(read_or_none(trashed) == stored(texts[0]), f"the trash holds {read_or_none(trashed)!r}")
    pair.a.scan(copy)
    wait_for("the copy to leave b's folder",
             lambda: not conflict_copies(pair.folders["b"], day),
             seen=lambda: f"b's folder holds {sorted(os.listdir(pair.folders['b']))}")
    for side in "ab":
        check(read_or_none(pair.file(side, name)) == both, f"{side}'s memo changed")
        left = sorted(n for n in os.listdir(pair.folders[side]) if n not in (name, ".stfolder"))
        check(left == [], f"{side}'s folder holds {left} besides the memo")


def run_sync_case(function, prefix, scratch):
    desktop = None
    pair = None
    try:
        desktop = e2e.Desktop(scratch)
        enter_private_network()
        # The session bus in the same network as the calendars: abstract sockets are per network.
        desktop.accessibility()
        pair = Pair(desktop, prefix, scratch)
        function(pair)
    finally:
        if desktop:
            desktop.close()
        if pair:
            pair.stop()


if __name__ == "__main__":
    e2e.run_script(CASES, run_sync_case, scratch_prefix="mossbirchpad-sync-")

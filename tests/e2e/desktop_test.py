#!/usr/bin/python3
"""Drives the installed mossbirchpad from outside, on Xvfb with openbox managing its windows.

usage: desktop_test.py PREFIX CASE
       desktop_test.py --list
PREFIX is where `cmake --install` put the program; CASE is one of the functions marked @case; --list names them all.
Every case starts the program in a fresh working directory of its own.
"""

import datetime
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

try:
    from Xlib import X, Xatom, display, error
except ImportError as missing:  # --list needs no X; a case then fails saying what is missing
    X = Xatom = display = error = None
    XLIB_MISSING = f"python3-xlib is not installed ({missing}); scripts/install-deps.sh installs it"
else:
    XLIB_MISSING = None

TIMEOUT = 20  # seconds; generous, since the suite runs in parallel on small machines
UNITS_PER_PIXEL = 15
PROBE_REMAP = 0.2  # seconds between map requests for the window that tests openbox


class Failure(Exception):
    pass


def case_registry():
    """The cases of one script by name and the decorator that puts each there where it is
    defined: CTest asks the script for the list (--list), so a case written is a case run."""
    cases = {}

    def case(function):
        cases[function.__name__] = function
        return function

    return cases, case


CASES, case = case_registry()


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, timeout=TIMEOUT, seen=None, interval=0.05):
    """Polls probe() every interval seconds until it returns something true and returns that;
    fails after timeout. seen(), if given, tells in the failure what there was instead."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = probe()
        if last:
            return last
        if time.monotonic() > deadline:
            message = f"timed out after {timeout} s waiting for {what}"
            if seen:
                message += f"; {seen()}"
            raise Failure(message)
        time.sleep(interval)


def month_title(day):
    return f" {day.year}年 {day.month}月"


class Desktop:
    """An X server of our own with openbox on it (or, for window_manager=False, without one
    until start_window_manager())."""

    def __init__(self, workdir, window_manager=True):
        self.programs = []
        self.scratch = workdir  # where a failing case leaves its screenshot and standard errors
        self.stderr_files = []
        self.wm = None
        read_end, write_end = os.pipe()
        # -displayfd lets the server pick a free display itself, so parallel tests never collide.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp"], pass_fds=[write_end])
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        try:
            check(number, "Xvfb did not start")
            self.start_session(workdir, number, window_manager)
        except BaseException:
            self.close()
            raise

    def start_session(self, workdir, number, window_manager=True):
        self.scratch = workdir
        self.bus = None
        self.env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",
                     "XDG_DATA_HOME"):
            self.env.pop(name, None)
        # Everything the session's programs write goes into the scratch folder: openbox's log
        # (the cache), and Qt's runtime folder when a case takes XDG_RUNTIME_DIR away (TMPDIR).
        runtime = os.path.join(workdir, "runtime")
        os.mkdir(runtime, 0o700)
        temporary = os.path.join(workdir, "tmp")
        os.mkdir(temporary)
        self.env.update(DISPLAY=":" + number, LC_ALL="C.UTF-8", XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=os.path.join(workdir, "config"),
                        XDG_CACHE_HOME=os.path.join(workdir, "cache"), TMPDIR=temporary,
                        XDG_STATE_HOME=os.path.join(workdir, "state"))
        self.d = display.Display(self.env["DISPLAY"])
        self.root = self.d.screen().root
        if window_manager:
            self.start_window_manager()

    def start_window_manager(self):
        """Starts openbox and returns once it takes on new windows."""
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL)
        wait_for("openbox to announce itself on the root window",
                 lambda: self.root.get_full_property(self.atom("_NET_SUPPORTING_WM_CHECK"),
                                                     Xatom.WINDOW),
                 interval=0.005)
        # openbox announces itself before it handles its first map request, and a window mapped
        # in that gap is never taken on: it stays unmapped for good. So no program may start
        # before openbox has been seen to take on a window. Seen this early, the announcement
        # leaves the probe's first map request in the gap nearly every time, so every session
        # goes through the probe's second request.
        self.wait_until_managing()

    def wait_until_managing(self, timeout=TIMEOUT):
        """Maps a small probe window until the window manager takes it on (gives it WM_STATE or
        reparents it), then destroys it. Returns how many map requests that took.

        A map request sent after openbox announces itself but before it handles map requests
        is lost, and the probe stays unmapped; so it is mapped again every PROBE_REMAP seconds,
        and each map of an unmapped window sends the window manager a new request."""
        probe = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        probe.set_wm_name("mossbirchpad e2e probe")
        requests = 0
        last_request = None

        def taken():
            nonlocal requests, last_request
            if self.taken_on(probe.id):
                return True
            now = time.monotonic()
            if last_request is None or now - last_request >= PROBE_REMAP:
                probe.map()
                self.d.flush()
                requests += 1
                last_request = now
            return False

        try:
            wait_for("the window manager to take on a probe window", taken, timeout,
                     lambda: f"map requests sent: {requests}; the probe is "
                             f"{self.describe(probe.id)}")
        finally:
            probe.destroy()
            self.d.sync()
        wait_for("the window manager to let go of the destroyed probe window",
                 lambda: probe.id not in self.client_list())
        return requests

    def accessibility(self):
        """Gives the desktop a session bus of its own, on which programs started from now on
        show their windows to AT-SPI (their accessibility bridge always on) and this test reads
        them as a screen reader does; returns pyatspi. The bus starts the accessibility bus
        and its registry on demand, as a desktop session does."""
        if self.bus is None:
            folder = os.path.join(self.scratch, "session-bus")
            os.mkdir(folder, 0o700)
            self.bus = subprocess.Popen(
                ["dbus-daemon", "--session", "--nofork", "--print-address",
                 f"--address=unix:dir={folder}"],
                env=self.env, stdout=subprocess.PIPE, text=True)
            address = self.bus.stdout.readline().strip()
            check(address, "the session bus did not start")
            self.env.update(DBUS_SESSION_BUS_ADDRESS=address,
                            QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
            # This process is the screen reader: its AT-SPI client finds the bus through
            # these, when it is first imported.
            for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
                os.environ[name] = self.env[name]
            os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        import pyatspi
        return pyatspi

    def close(self):
        if sys.exc_info()[0] is not None:  # closing because the case failed
            self.keep_evidence()
        for p in self.programs + [self.wm, self.bus, self.xvfb]:
            if p is None:
                continue
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()

    def keep_evidence(self):
        """The screen as it was when the case failed, beside the kept files, and the programs'
        standard error into the test's log."""
        if getattr(self, "env", None) and self.xvfb.poll() is None:
            screenshot = os.path.join(self.scratch, "screen-at-failure.png")
            try:
                subprocess.run(["import", "-display", self.env["DISPLAY"], "-window", "root",
                                screenshot], timeout=TIMEOUT, check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                print(f"screenshot: {screenshot}", file=sys.stderr)
            except (OSError, subprocess.SubprocessError) as e:
                print(f"no screenshot ({e})", file=sys.stderr)
        for path in self.stderr_files:
            with open(path, "rb") as f:
                text = f.read().decode("utf-8", "replace")
            print(f"--- standard error of {os.path.basename(path)} ---\n{text}", file=sys.stderr)

    def atom(self, name):
        return self.d.intern_atom(name)

    def window(self, wid):
        return self.d.create_resource_object("window", wid)

    def client_list(self):
        """The windows the window manager has taken on, as it lists them on the root."""
        prop = self.root.get_full_property(self.atom("_NET_CLIENT_LIST"), Xatom.WINDOW)
        return list(prop.value) if prop else []

    def pid(self, wid):
        """The process id in _NET_WM_PID of window wid, or None."""
        try:
            p = self.window(wid).get_full_property(self.atom("_NET_WM_PID"), Xatom.CARDINAL)
        except error.BadWindow:
            return None
        return p.value[0] if p else None

    def managed_windows(self, pid):
        """The windows of process pid that the window manager has taken on, as it lists them."""
        return [wid for wid in self.client_list() if self.pid(wid) == pid]

    def unmanaged_windows(self, pid):
        """The windows of process pid that are children of the root and not taken on: those the
        window manager never reparented into a frame, override-redirect ones included."""
        managed = set(self.client_list())
        return [child.id for child in self.root.query_tree().children
                if child.id not in managed and self.pid(child.id) == pid]

    def taken_on(self, wid):
        """Whether the window manager has taken on wid: given it WM_STATE or reparented it."""
        w = self.window(wid)
        return bool(w.get_full_property(self.atom("WM_STATE"), X.AnyPropertyType)
                    or w.query_tree().parent.id != self.root.id)

    def describe(self, wid):
        """Map state, WM_STATE and titles of window wid, for failure messages."""
        try:
            w = self.window(wid)
            attributes = w.get_attributes()
            wm_state = w.get_full_property(self.atom("WM_STATE"), X.AnyPropertyType)
            # WM_NAME of a Japanese title is compound text, which Python cannot decode.
            title = self.title(wid) or self.icccm_title(wid)
        except error.XError as e:
            return f"{wid:#x} (unreadable: {e.__class__.__name__})"
        mapped = {X.IsUnmapped: "unmapped", X.IsUnviewable: "unviewable",
                  X.IsViewable: "viewable"}.get(attributes.map_state, attributes.map_state)
        if wm_state:
            state = {0: "Withdrawn", 1: "Normal", 3: "Iconic"}.get(wm_state.value[0],
                                                                  wm_state.value[0])
            state = f"WM_STATE {state}"
        else:
            state = "no WM_STATE"
        text = f"{wid:#x} {mapped}, {state}"
        if attributes.override_redirect:
            text += ", override-redirect"
        return text + f", title {title!r}"

    def windows_seen(self, pid):
        """What top-level windows of process pid there are, for failure messages."""
        try:
            managed = self.managed_windows(pid)
            unmanaged = self.unmanaged_windows(pid)
        except error.XError as e:
            return f"the windows of process {pid} could not be listed ({e})"
        if not managed and not unmanaged:
            return f"process {pid} has no top-level window with _NET_WM_PID"
        parts = [f"in _NET_CLIENT_LIST: {self.describe(wid)}" for wid in managed]
        parts += [f"not taken on, a child of the root: {self.describe(wid)}"
                  for wid in unmanaged]
        return f"windows of process {pid}: " + "; ".join(parts)

    def title(self, wid):
        p = self.window(wid).get_full_property(self.atom("_NET_WM_NAME"),
                                               self.atom("UTF8_STRING"))
        return p.value.decode("utf-8") if p else ""

    def icccm_title(self, wid):
        # Qt fills an empty _NET_WM_NAME with the program's name; WM_NAME keeps the real title.
        name = self.window(wid).get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
        return name.value.decode("latin-1") if name else ""

    def shown_window(self, proc, what, wanted=lambda wid: True, timeout=TIMEOUT):
        def probe():
            check(proc.poll() is None, f"the program exited ({proc.returncode}) "
                  f"while the test waited for {what}")
            for wid in self.managed_windows(proc.pid):
                try:
                    if wanted(wid) and self.viewable(wid):
                        return wid
                except error.BadWindow:
                    pass
            return None
        return wait_for(what, probe, timeout, lambda: self.windows_seen(proc.pid))

    def viewable(self, wid):
        try:
            return self.window(wid).get_attributes().map_state == X.IsViewable
        except error.BadWindow:
            return False

    def frame_position(self, wid):
        """Where the window manager's frame around wid sits on the screen."""
        w = self.window(wid)
        while True:
            parent = w.query_tree().parent
            if parent.id == self.root.id:
                break
            w = parent
        g = w.get_geometry()
        return (g.x, g.y)

    def client_size(self, wid):
        g = self.window(wid).get_geometry()
        return (g.width, g.height)

    def wait_frame_at(self, wid, position):
        try:
            wait_for(f"the frame at {position}",
                     lambda: self.frame_position(wid) == position, timeout=10)
        except Failure:
            raise Failure(f"the frame is at {self.frame_position(wid)}, expected {position}")

    def run(self, *args):
        subprocess.run(args, env=self.env, check=True, timeout=TIMEOUT)

    def move_through_wm(self, wid, x, y):
        # Gravity 1 (north-west): x, y are where the frame's outer corner goes.
        self.run("wmctrl", "-i", "-r", hex(wid), "-e", f"1,{x},{y},-1,-1")

    def close_through_wm(self, wid):
        self.run("wmctrl", "-i", "-c", hex(wid))


def start(desktop, prefix, workdir, command=None, extra_env=None, stderr=None):
    """Starts the installed program, or command as found on a PATH that leads with PREFIX/bin."""
    bindir = os.path.join(prefix, "bin")
    env = dict(desktop.env)
    env["PATH"] = bindir + os.pathsep + env.get("PATH", "")
    env.update(extra_env or {})
    if command is None:
        command = [os.path.join(bindir, "mossbirchpad")]
    else:
        found = shutil.which(command[0], path=env["PATH"])
        check(found and os.path.dirname(found) == bindir,
              f"{command[0]} is not installed in {bindir} (found {found})")
    if stderr is None:
        # Kept in a file beside the case's files, for when the case fails.
        path = os.path.join(desktop.scratch, f"stderr-{len(desktop.programs) + 1}-"
                                             f"{os.path.basename(command[0])}.txt")
        desktop.stderr_files.append(path)
        with open(path, "wb") as log:
            proc = subprocess.Popen(list(command), cwd=workdir, env=env, stderr=log)
    else:
        proc = subprocess.Popen(list(command), cwd=workdir, env=env, stderr=stderr)
    desktop.programs.append(proc)
    return proc


def wait_exit(proc, what):
    try:
        code = proc.wait(TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure(f"the process was still running {TIMEOUT} s after {what}")
    check(code == 0, f"the program exited with {code} after {what}")


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        raise Failure(f"{os.path.basename(path)} was not written")


def check_position_saved_on_close(desktop, proc, wid, work, expected):
    """Closes the calendar through the window manager; the program ends and saves where it was."""
    desktop.close_through_wm(wid)
    wait_exit(proc, "its window was closed through the window manager")
    stored = read_bytes(os.path.join(work, "mossbirchpad.ini"))
    check(stored == expected, f"mossbirchpad.ini holds {stored!r}, expected {expected!r}")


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


def day_cell_centre(day):
    """Where on the calendar window's client area the cell of `day` of today's month lies."""
    first = day.replace(day=1)
    n = first.weekday() + day.day  # cells are numbered from 1, weeks start on Monday
    row, column = (n - 1) // 7, (n - 1) % 7
    return 2 + 13 * column + 6, 10 + 10 * row + 5


def accessible_children(node):
    return [c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c is not None]


def accessible_descendants(node):
    for child in accessible_children(node):
        yield child
        yield from accessible_descendants(child)


def memo_text(desktop, proc):
    """What the memo window's editor shows, read through AT-SPI as a screen reader reads it;
    None while there is no such window on the accessibility bus."""
    pyatspi = desktop.accessibility()
    root = pyatspi.Registry.getDesktop(0)
    for app in accessible_children(root):
        try:
            if app.get_process_id() != proc.pid:
                continue
            for window in accessible_children(app):
                if window.name != "Memo":
                    continue
                for node in accessible_descendants(window):
                    if node.getRoleName() == "text":
                        return node.queryText().getText(0, -1)
        except Exception:  # a window or node that went away while it was read
            continue
    return None


def wait_memo_shows(desktop, proc, what, shown, timeout=TIMEOUT):
    """Waits until the memo window's editor shows what shown(text) accepts: until then the
    keys typed are not all taken in, whatever the X server has sent on."""
    def probe():
        check(proc.poll() is None, f"the program exited ({proc.returncode}) "
              f"while the test waited for the memo window to show {what}")
        text = memo_text(desktop, proc)
        return text is not None and shown(text)
    wait_for(f"the memo window to show {what}", probe, timeout=timeout, interval=0.1,
             seen=lambda: f"it shows {memo_text(desktop, proc)!r}")


def wait_memo_text(desktop, proc, expected):
    wait_memo_shows(desktop, proc, repr(expected), lambda text: text == expected)


def memo_window(desktop, proc, calendar, day):
    """Double-clicks the day's cell and returns the memo window, with the keyboard focus."""
    x, y = day_cell_centre(day)
    # On a busy machine the X server can put more than the double-click time between the two
    # clicks, which then count as two single clicks: the double-click is sent again.
    attempts = 3
    for attempt in range(1, attempts + 1):
        pointer = desktop.window(calendar).query_pointer()
        if (pointer.win_x, pointer.win_y) == (x, y):
            # Already there (the day opened again): mousemove --sync would wait up to 15 s for
            # a move that never comes, longer than TIMEOUT on a busy machine.
            desktop.run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        else:
            desktop.run("xdotool", "mousemove", "--sync", "--window", str(calendar), str(x),
                        str(y), "click", "--repeat", "2", "--delay", "80", "1")
        try:
            memo = desktop.shown_window(proc, "the memo window",
                                        lambda wid: desktop.title(wid) == "Memo",
                                        timeout=TIMEOUT / attempts)
            break
        except Failure:
            if attempt == attempts:
                raise
    desktop.run("xdotool", "windowactivate", "--sync", str(memo))
    wait_for("the memo window to have the keyboard focus",
             lambda: desktop.d.get_input_focus().focus.id == memo)
    return memo


def memo_file(work, day):
    return os.path.join(work, f" {day.year}年 {day.month}月 {day.day}日の予定.dat")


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


def wait_exit_within(proc, seconds, what):
    """Waits for the program to end by itself within seconds, with status 0."""
    try:
        code = proc.wait(seconds)
    except subprocess.TimeoutExpired:
        raise Failure(f"the process was still running {seconds} s after {what}")
    check(code == 0, f"the program exited with {code} after {what}")


def journal_file(state, work, day):
    """Where the program keeps what was typed into day's memo and not stored: in the state
    folder, apart for each calendar folder (a hash of its absolute path names it)."""
    folder = hashlib.sha256(os.path.realpath(work).encode("utf-8")).hexdigest()[:32]
    return os.path.join(state, "mossbirchpad", "journals", folder,
                        f" {day.year}年 {day.month}月 {day.day}日の予定.journal.txt")


def type_unstorable_memo(desktop, proc):
    """Types "party " and emoji, which Shift_JIS cannot store, and waits until they are shown."""
    desktop.run("xdotool", "type", "--delay", "20", "party ")
    wait_memo_text(desktop, proc, "party ")
    # xdotool types a character missing from the keymap by remapping a key on the fly, and
    # such a key is sometimes lost, all of them on a busy machine: typed until one shows.
    attempts = 4
    for attempt in range(1, attempts + 1):
        desktop.run("xdotool", "type", "--delay", "60", "🎉🎉🎉")
        try:
            wait_memo_shows(desktop, proc, "'party ' and an emoji",
                            lambda text: text.startswith("party 🎉") and set(text[6:]) == {"🎉"},
                            timeout=TIMEOUT / attempts)
            break
        except Failure:
            if attempt == attempts:
                raise


def check_unstorable_memo_kept(desktop, work, day):
    kept = read_bytes(journal_file(desktop.env["XDG_STATE_HOME"], work, day)).decode("utf-8")
    check(kept.startswith("party 🎉") and set(kept[6:]) == {"🎉"},
          f"the journal holds {kept!r}")


def check_memo_file_before_the_emoji(work, day):
    """The memo file holds nothing of the emoji and nothing typed after it: at most "party ",
    which a quiet save stores when the emoji comes more than 2 s later (a busy machine)."""
    path = memo_file(work, day)
    if os.path.exists(path):
        stored = read_bytes(path)
        check(stored == b'"party "\r\n', f"the memo file holds {stored!r}")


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


# Cases that start the window manager themselves.
LATE_WINDOW_MANAGER = {late_window_manager.__name__}


def run_script(cases, run_case, scratch_prefix="mossbirchpad-e2e-"):
    """The command line of every end-to-end script: --list names its cases; PREFIX CASE runs
    run_case(function, prefix, scratch) in a fresh scratch folder, kept when the case fails."""
    if sys.argv[1:] == ["--list"]:
        print(";".join(cases))
        return
    if len(sys.argv) != 3 or sys.argv[2] not in cases:
        sys.exit(f"usage: {sys.argv[0]} PREFIX {{{'|'.join(cases)}}}")
    prefix, name = os.path.abspath(sys.argv[1]), sys.argv[2]
    if XLIB_MISSING:
        print(f"FAIL {name}: {XLIB_MISSING}", file=sys.stderr)
        sys.exit(1)
    scratch = tempfile.mkdtemp(prefix=scratch_prefix)
    try:
        run_case(cases[name], prefix, scratch)
    except Failure as failure:
        print(f"FAIL {name}: {failure} (files kept in {scratch})", file=sys.stderr)
        sys.exit(1)
    shutil.rmtree(scratch)
    print(f"PASS {name}")


def run_desktop_case(function, prefix, scratch):
    work = os.path.join(scratch, "work")
    os.mkdir(work)
    desktop = None
    try:
        desktop = Desktop(scratch, window_manager=function.__name__ not in LATE_WINDOW_MANAGER)
        function(desktop, prefix, work)
    finally:
        if desktop:
            desktop.close()


if __name__ == "__main__":
    run_script(CASES, run_desktop_case)

#!/usr/bin/python3
"""What every end-to-end script shares: a desktop of its own (Xvfb, openbox, a D-Bus session
with the accessibility bus) in a scratch folder, the installed program started in it, waits for
what the program shows, the memo window driven as a user drives it, and the command line of a
script (--list, PREFIX CASE) that keeps the scratch folder, a screenshot and the program's
standard error when a case fails.
"""

import hashlib
import os
import shutil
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


def wait_exit_within(proc, seconds, what):
    """Waits for the program to end by itself within seconds, with status 0."""
    try:
        code = proc.wait(seconds)
    except subprocess.TimeoutExpired:
        raise Failure(f"the process was still running {seconds} s after {what}; "
                      f"its threads: {threads_of(proc.pid)}")
    check(code == 0, f"the program exited with {code} after {what}")


def threads_of(pid):
    """Each thread of a process with its state and where in the kernel it waits: what a
    process that does not end is stuck on."""
    described = []
    task = f"/proc/{pid}/task"
    for tid in sorted(os.listdir(task)) if os.path.isdir(task) else []:
        try:
            with open(f"{task}/{tid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"{task}/{tid}/comm") as f:
                name = f.read().strip()
            with open(f"{task}/{tid}/wchan") as f:
                wchan = f.read().strip()
        except OSError:
            continue
        described.append(f"{name} {fields[0]} {wchan or '-'}")
    return "; ".join(described) or "none left"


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
    """Runs a case on a desktop of its own, with openbox managing its windows unless the case
    is marked late_window_manager (it starts the window manager itself)."""
    work = os.path.join(scratch, "work")
    os.mkdir(work)
    desktop = None
    try:
        desktop = Desktop(scratch,
                          window_manager=not getattr(function, "late_window_manager", False))
        function(desktop, prefix, work)
    finally:
        if desktop:
            desktop.close()

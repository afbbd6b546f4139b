#!/usr/bin/python3
"""One calendar per folder, whatever the path it is started through: a bind mount of the
folder, or the folder made again while the calendar runs.

usage: one_calendar_test.py PREFIX CASE
       one_calendar_test.py --list
"""

import ctypes
import os
import subprocess

from Xlib import X, Xatom

from e2e_support import (case_registry, check, run_desktop_case, run_script, start, wait_exit,
                          wait_for)

CASES, case = case_registry()

CLONE_NEWNS = 0x00020000


def own_mount_namespace():
    """This process, and what it starts from now on, in a mount namespace of its own: a mount
    made here is seen by nobody else and goes when the test ends."""
    libc = ctypes.CDLL(None, use_errno=True)
    check(libc.unshare(CLONE_NEWNS) == 0,
          f"no mount namespace of our own: {os.strerror(ctypes.get_errno())}")
    subprocess.run(["mount", "--make-rprivate", "/"], check=True)


def socket_of(desktop, folder):
    """Where the calendar on folder listens: named after the folder's device and inode."""
    st = os.stat(folder)
    return os.path.join(desktop.env["XDG_RUNTIME_DIR"],
                        f"mossbirchpad-{st.st_dev:x}-{st.st_ino:x}.sock")


def another_window_active(desktop):
    """Something else takes the focus, as it would on a desktop in use."""
    other = desktop.root.create_window(300, 300, 200, 100, 0, X.CopyFromParent)
    other.set_wm_name("another program")
    other.map()
    desktop.d.sync()
    wait_for("the other window to be taken on", lambda: desktop.taken_on(other.id))
    desktop.run("xdotool", "windowactivate", "--sync", str(other.id))
    wait_for("the other window to be active", lambda: active_window(desktop) == other.id)


def active_window(desktop):
    prop = desktop.root.get_full_property(desktop.atom("_NET_ACTIVE_WINDOW"), Xatom.WINDOW)
    return prop.value[0] if prop else None


def second_start_raises(desktop, prefix, first, calendar, folder, how):
    another_window_active(desktop)
    second = start(desktop, prefix, folder, stderr=subprocess.PIPE)
    wait_exit(second, f"a second start {how}")
    wait_for(f"the first calendar to come to the front after a start {how}",
             lambda: active_window(desktop) == calendar,
             seen=lambda: f"the active window is {active_window(desktop)}")
    check(first.poll() is None, "the first calendar ended")
    check(desktop.managed_windows(first.pid) == [calendar],
          "the first calendar opened or lost windows")


@case
def bind_mounted_start_raises_the_first(desktop, prefix, work):
    """The folder bind-mounted elsewhere: a start there is a start on the same folder."""
    own_mount_namespace()
    mounted = os.path.join(os.path.dirname(work), "mounted")
    os.mkdir(mounted)
    subprocess.run(["mount", "--bind", work, mounted], check=True)
    try:
        first = start(desktop, prefix, work)
        calendar = desktop.shown_window(first, "the calendar window")
        second_start_raises(desktop, prefix, first, calendar, mounted, "through a bind mount")
        # And the other way round: the calendar started through the mount is found from the
        # folder's own path.
        first.terminate()
        first.wait(5)
        first = start(desktop, prefix, mounted)
        calendar = desktop.shown_window(first, "the calendar window started through the mount")
        second_start_raises(desktop, prefix, first, calendar, work, "on the mounted folder")
        first.terminate()
        first.wait(5)
    finally:
        for p in desktop.programs:
            if p.poll() is None:
                p.terminate()
                p.wait(5)
        subprocess.run(["umount", mounted], check=True)


@case
def folder_made_again_keeps_one_calendar(desktop, prefix, work):
    """The folder is moved away and made again while the calendar runs: the calendar takes the
    new folder's lock, and the next start there brings it forward."""
    first = start(desktop, prefix, work)
    calendar = desktop.shown_window(first, "the calendar window")
    old_socket = socket_of(desktop, work)
    wait_for("the calendar to listen", lambda: os.path.exists(old_socket))
    os.rename(work, work + ".old")
    os.mkdir(work)
    new_socket = socket_of(desktop, work)
    wait_for("the calendar to listen for the folder made again",
             lambda: os.path.exists(new_socket),
             seen=lambda: f"the runtime folder holds {os.listdir(desktop.env['XDG_RUNTIME_DIR'])}")
    check(not os.path.exists(old_socket), "the old folder's socket is still there")
    second_start_raises(desktop, prefix, first, calendar, work, "on the folder made again")
    check(os.path.exists(new_socket), "the second start removed the first one's socket")


if __name__ == "__main__":
    run_script(CASES, run_desktop_case)

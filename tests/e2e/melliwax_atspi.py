"""Reading and driving the program through the accessibility bus and the keyboard.

Import this once DISPLAY and DBUS_SESSION_BUS_ADDRESS name the X server and session bus to use:
pyatspi and Gio connect to them when first used."""

import subprocess

import gi

gi.require_version("Gio", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

from melliwax_e2e import wait_until  # noqa: E402


def application_of(process):
    """The accessible application of a running process."""
    def find():
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            try:
                if app is not None and app.get_process_id() == process.pid:
                    return app
            except GLib.GError:
                continue
        return None
    return wait_until(find, timeout=30)


def find(app, name, role=None, timeout=20):
    def search():
        try:
            # Names and states are cached on this side; a ticking label would keep its first text.
            app.clearCache()
            return pyatspi.findDescendant(
                app, lambda node: node is not None and name in (node.name or "")
                and (role is None or node.getRole() == role) and node.getState().contains(pyatspi.STATE_SHOWING))
        except GLib.GError:
            return None
    return wait_until(search, timeout=timeout)


def showing(app, name, role):
    """Every control on show with exactly this name and role."""
    try:
        app.clearCache()
        return pyatspi.findAllDescendants(app, lambda node: node is not None and node.name == name
                                          and node.getRole() == role and node.getState().contains(pyatspi.STATE_SHOWING))
    except GLib.GError:
        return []


def named(app, prefix, role=None, state=pyatspi.STATE_SHOWING):
    """Every control in `state` (on show by default; STATE_VISIBLE also finds what is scrolled out
    of view) whose name starts with `prefix`, of the given role when one is given."""
    try:
        app.clearCache()
        return pyatspi.findAllDescendants(app, lambda node: node is not None and (node.name or "").startswith(prefix)
                                          and (role is None or node.getRole() == role)
                                          and node.getState().contains(state))
    except GLib.GError:
        return []


def unnamed_controls(app):
    """Controls on show that take keyboard focus but tell a screen reader no name (containers that
    pass focus on to what they hold are not controls)."""
    containers = {pyatspi.ROLE_PANEL, pyatspi.ROLE_SCROLL_PANE, pyatspi.ROLE_VIEWPORT, pyatspi.ROLE_FILLER,
                  pyatspi.ROLE_FRAME, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_LIST}
    found = []

    def walk(node):
        if node is None:
            return
        state = node.getState()
        if state.contains(pyatspi.STATE_SHOWING):
            if (state.contains(pyatspi.STATE_FOCUSABLE) and node.getRole() not in containers
                    and not (node.name or "").strip()):
                found.append(node.getRoleName())
            for index in range(node.childCount):
                walk(node.getChildAtIndex(index))
    app.clearCache()
    for index in range(app.childCount):
        walk(app.getChildAtIndex(index))
    return found


def click(node):
    node.queryAction().doAction(0)


def gone(app, name, role=None, timeout=10):
    """Waits until no control on show has this name (and role); whether it went in time."""
    return wait_until(lambda: find(app, name, role, timeout=0) is None, timeout=timeout)


def _xid(window_id):
    """A window id as xdotool takes it (decimal), from the hexadecimal text xwininfo gives."""
    return str(int(window_id, 16))


def send_keys(window_id, *keys):
    subprocess.run(["xdotool", "key", "--window", _xid(window_id), *keys], check=True)


def send_ctrl_q(window_id):
    # GTK takes the keys only in the window that has the keyboard; with two programs on one
    # display that may be the other one's.
    subprocess.run(["xdotool", "windowfocus", "--sync", _xid(window_id)], check=True)
    subprocess.run(["xdotool", "keydown", "--window", _xid(window_id), "ctrl+q"], check=True)
    # The release goes to the server, not the window, which may be gone by then. Left held, the
    # keys repeat into whichever window takes the keyboard next and quit that program too.
    subprocess.run(["xdotool", "keyup", "ctrl+q"], check=True)


def focused_name(app):
    """The name of the control that has the keyboard, or None."""
    try:
        app.clearCache()
        node = pyatspi.findDescendant(app, lambda node: node is not None and node.getRole() != pyatspi.ROLE_PANEL
                                      and node.getState().contains(pyatspi.STATE_FOCUSED))
    except GLib.GError:
        return None
    return node.name if node is not None else None


def tab_round(window_id, app, presses):
    """Gives the window the keyboard, presses Tab `presses` times and returns the names of the
    controls the keyboard went to, in order."""
    subprocess.run(["xdotool", "windowfocus", "--sync", _xid(window_id)], check=True)
    visited = []
    for _ in range(presses):
        before = focused_name(app)

        def moved():
            now = focused_name(app)
            return now if now and now != before else None
        send_keys(window_id, "Tab")
        visited.append(wait_until(moved, timeout=5))
    return visited

"""A new user's way through the real program: onboarding, the shell, closing to the tray and quitting.

Runs on a private X server and session bus of its own (the tray host and the accessibility bus live
there), so it never meets the windows or tray hosts of other tests."""

import os
import shutil
import sys
import tempfile
import threading
import time
import unittest

from melliwax_e2e import Program, ensure_desktop_python, start_private_bus, start_private_display, wait_until  # noqa: E402

ensure_desktop_python()
import gi  # noqa: E402

BINARY = None



# pyatspi and Gio find the session bus and the display from the environment when they are first used.
if __name__ == "__main__":
    start_private_display()
    start_private_bus()

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402
import pyatspi  # noqa: E402
from melliwax_atspi import (application_of, click, find, gone, send_ctrl_q, send_keys, showing, tab_round,  # noqa: E402
                            unnamed_controls)
from Xlib import X, display as xdisplay, protocol  # noqa: E402

WATCHER_XML = """<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  </interface>
</node>"""


class TrayHost:
    """A StatusNotifierWatcher on the session bus, as a desktop's panel provides it."""

    def __init__(self):
        self.items = []
        self.context = GLib.MainContext.new()
        self.loop = GLib.MainLoop.new(self.context, False)
        self.ready = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()
        self.ready.wait(10)

    def _run(self):
        self.context.push_thread_default()
        self.connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
        registration = self.connection.register_object("/StatusNotifierWatcher", node.interfaces[0], self._call,
                                                       None, None)
        self.owner = Gio.bus_own_name_on_connection(self.connection, "org.kde.StatusNotifierWatcher",
                                                    Gio.BusNameOwnerFlags.NONE, lambda *a: self.ready.set(), None)
        self.loop.run()
        Gio.bus_unown_name(self.owner)
        # The connection is the process's shared one: a later host of the same test exports again.
        self.connection.unregister_object(registration)
        self.connection.flush_sync(None)

    def _call(self, connection, sender, path, interface, method, parameters, invocation):
        service = parameters.unpack()[0]
        self.items.append(service if service.startswith(":") or "." in service else sender)
        invocation.return_value(None)

    def _dbus(self, destination, path, interface, method, parameters, reply):
        return self.connection.call_sync(destination, path, interface, method, parameters,
                                         GLib.VariantType.new(reply), Gio.DBusCallFlags.NONE, 5000, None).unpack()

    def menu(self):
        """The item's menu entries as (id, label)."""
        _, layout = self._dbus(self.items[-1], "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                               GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        return [(child[0], child[1].get("label", "-")) for child in layout[2]]

    def click(self, entry_id):
        self._dbus(self.items[-1], "/MenuBar", "com.canonical.dbusmenu", "Event",
                   GLib.Variant("(isvu)", (entry_id, "clicked", GLib.Variant("i", 0), 0)), "()")

    def stop(self):
        self.loop.quit()
        self.thread.join(5)


def request_close(window_id):
    """What the window manager sends when the title bar's close button is pressed."""
    x = xdisplay.Display()
    window = x.create_resource_object("window", int(window_id, 16))
    protocols = x.intern_atom("WM_PROTOCOLS")
    delete = x.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    # A round trip, not a flush: closing right after a flush sometimes lost the request.
    x.sync()
    x.close()


class AppFlowTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="melliwax-flow-")
        self.programs = []
        self.host = None

    def tearDown(self):
        for program in self.programs:
            program.stop()
        if self.host:
            self.host.stop()
        shutil.rmtree(self.home, ignore_errors=True)

    def start(self):
        program = Program(BINARY, home=self.home)
        self.programs.append(program)
        self.assertTrue(wait_until(program.windows), "the window appears")
        return program

    def test_first_start_onboarding_close_to_tray_quit_and_second_start(self):
        self.host = TrayHost()
        program = self.start()
        app = application_of(program.process)
        self.assertIsNotNone(app, "the program is on the accessibility bus")

        start = find(app, "Start foraging", pyatspi.ROLE_PUSH_BUTTON)
        self.assertIsNotNone(start, "the first start shows onboarding")
        self.assertEqual(unnamed_controls(app), [], "every onboarding control has a name")
        click(find(app, "15 min", pyatspi.ROLE_PUSH_BUTTON))
        click(start)

        self.assertIsNotNone(find(app, "Timer", pyatspi.ROLE_PUSH_BUTTON), "the shell's sidebar appears")
        for destination in ("Garden", "Storage", "Profile"):
            self.assertIsNotNone(find(app, destination, pyatspi.ROLE_PUSH_BUTTON))
        self.assertIsNone(find(app, "Start foraging", timeout=1), "onboarding is gone")
        self.assertIsNotNone(find(app, "15:00"), "the timer page shows the chosen length")
        self.assertEqual(unnamed_controls(app), [], "every control of the shell has a name")
        window_id = program.windows()[0][0]
        shell_controls = {"Timer", "Garden", "Storage", "Profile", "My Garden, 15:00", "It's Melliwax"}
        self.assertEqual(set(tab_round(window_id, app, 6)), shell_controls, "Tab goes round the shell")

        # The first start planted the default garden before the shell showed: the sheet offers it.
        click(find(app, "My Garden, 15:00", pyatspi.ROLE_PUSH_BUTTON))
        self.assertIsNotNone(find(app, "Restore defaults", pyatspi.ROLE_PUSH_BUTTON), "the pill opens the sheet")
        self.assertTrue(wait_until(lambda: len(showing(app, "Garden", pyatspi.ROLE_PUSH_BUTTON)) == 2, timeout=5),
                        "the sheet's garden drop-down stands beside the sidebar's Garden")
        send_keys(window_id, "Escape")
        self.assertTrue(gone(app, "Restore defaults"), "Escape closes the sheet")

        # An interval from the timer page: the focus page, Space pauses, sliding the knob leaves.
        click(find(app, "It's Melliwax", pyatspi.ROLE_PUSH_BUTTON))
        self.assertIsNotNone(find(app, "Pause", pyatspi.ROLE_PUSH_BUTTON), "the focus page opens and runs")
        self.assertIsNotNone(find(app, "14:"), "the countdown runs")
        self.assertEqual(unnamed_controls(app), [], "every control of the focus page has a name")
        self.assertEqual(set(tab_round(window_id, app, 3)), {"Sound", "Pause", "Slide to Exit"},
                         "Tab goes round the focus page")
        send_keys(window_id, "space")
        self.assertIsNotNone(find(app, "Resume", pyatspi.ROLE_PUSH_BUTTON), "Space pauses")
        exit_slider = find(app, "Slide to Exit", pyatspi.ROLE_SLIDER)
        exit_slider.queryComponent().grabFocus()
        send_keys(window_id, *["Right"] * 4)
        self.assertIsNotNone(find(app, "It's Melliwax", pyatspi.ROLE_PUSH_BUTTON), "back on the timer page")
        self.assertIsNone(find(app, "Slide to Exit", timeout=1), "the focus page is gone")

        # Closing the window hides it; the process and its tray icon stay.
        request_close(window_id)
        self.assertTrue(wait_until(lambda: not program.windows(), timeout=10), "the window is hidden")
        time.sleep(1)
        self.assertTrue(program.alive())

        self.assertTrue(wait_until(lambda: self.host.items, timeout=10), "the tray icon registered")
        entries = self.host.menu()
        self.assertEqual([label for _, label in entries], ["Show Window", "-", "Quit"])
        self.host.click(entries[0][0])
        self.assertTrue(wait_until(lambda: program.windows(), timeout=10), "Show Window brings it back")

        self.host.click(entries[2][0])
        self.assertEqual(program.process.wait(timeout=20), 0, "Quit ends the program with status 0")

        # The second start goes straight to the shell.
        second = self.start()
        app = application_of(second.process)
        self.assertIsNotNone(find(app, "Timer", pyatspi.ROLE_PUSH_BUTTON))
        self.assertIsNone(find(app, "Start foraging", timeout=2), "no onboarding the second time")

    def test_an_interval_still_running_at_quit_goes_on_at_the_next_start(self):
        program = self.start()
        app = application_of(program.process)
        click(find(app, "Start foraging", pyatspi.ROLE_PUSH_BUTTON))
        click(find(app, "It's Melliwax", pyatspi.ROLE_PUSH_BUTTON))
        self.assertIsNotNone(find(app, "24:5"), "the interval runs")
        send_ctrl_q(program.windows()[0][0])
        self.assertEqual(program.process.wait(timeout=20), 0)

        second = self.start()
        app = application_of(second.process)
        self.assertIsNotNone(find(app, "Pause", pyatspi.ROLE_PUSH_BUTTON), "the focus page is back")
        self.assertIsNotNone(find(app, "24:"), "counting on from where the clock says it is")

    def test_without_a_tray_host_the_window_runs_and_control_q_quits(self):
        program = self.start()
        log = os.path.join(program.data_dir(), "logs", "latest.log")

        def log_text():
            if not os.path.exists(log):
                return ""
            with open(log, encoding="utf-8") as file:
                return file.read()
        self.assertTrue(wait_until(lambda: "系统托盘不可用，已跳过初始化：" in log_text(), timeout=15),
                        "the missing tray is logged as a warning")
        self.assertRegex(log_text(), r"\[WARNING\] 系统托盘不可用，已跳过初始化：no system tray host")
        self.assertTrue(program.alive())

        # A hidden window could never come back without a tray: closing leaves it on screen
        # (minimised, where a window manager runs) and the program running.
        window_id = program.windows()[0][0]
        request_close(window_id)
        time.sleep(1)
        self.assertTrue(program.alive())
        self.assertEqual([window[0] for window in program.windows()], [window_id], "the window is not hidden")

        send_ctrl_q(window_id)
        self.assertEqual(program.process.wait(timeout=20), 0, "Ctrl+Q quits in order")

    def test_on_the_onboarding_page_close_and_the_tray_work(self):
        self.host = TrayHost()
        program = self.start()
        app = application_of(program.process)
        self.assertIsNotNone(find(app, "Start foraging", pyatspi.ROLE_PUSH_BUTTON), "onboarding shows")
        self.assertTrue(wait_until(lambda: self.host.items, timeout=10), "the tray icon registered")

        request_close(program.windows()[0][0])
        self.assertTrue(wait_until(lambda: not program.windows(), timeout=10), "closing hides the window")
        entries = self.host.menu()
        self.host.click(entries[0][0])
        self.assertTrue(wait_until(lambda: program.windows(), timeout=10), "Show Window brings it back")
        self.assertIsNotNone(find(app, "Start foraging", pyatspi.ROLE_PUSH_BUTTON), "still on onboarding")
        self.host.click(entries[2][0])
        self.assertEqual(program.process.wait(timeout=20), 0, "Quit ends the program with status 0")


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    unittest.main()

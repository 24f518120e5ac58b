#!/usr/bin/env python3
"""Takes the README's screenshots of onboarding and the shell, light and dark, English and Chinese.

Usage (under an X server, e.g. through scripts/screenshots.sh): take_screenshots.py <melliwax binary> <out dir>
Each picture comes from a fresh home; the desktop portal played here sets light or dark."""

import os
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from melliwax_e2e import Program, start_private_bus, wait_until  # noqa: E402

start_private_bus()

import gi  # noqa: E402

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402
import pyatspi  # noqa: E402
from melliwax_atspi import application_of, click, find  # noqa: E402

PORTAL_XML = """<node><interface name="org.freedesktop.portal.Settings">
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
</interface></node>"""


class Portal:
    """The desktop portal's colour-scheme setting: 1 dark, 2 light."""

    def __init__(self):
        self.scheme = 2
        ready = threading.Event()
        self.context = GLib.MainContext.new()
        self.loop = GLib.MainLoop.new(self.context, False)

        def run():
            self.context.push_thread_default()
            connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
            node = Gio.DBusNodeInfo.new_for_xml(PORTAL_XML)
            connection.register_object("/org/freedesktop/portal/desktop", node.interfaces[0], self._call, None, None)
            Gio.bus_own_name_on_connection(connection, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                                           lambda *a: ready.set(), None)
            self.loop.run()
        threading.Thread(target=run, daemon=True).start()
        ready.wait(10)

    def _call(self, connection, sender, path, interface, method, parameters, invocation):
        invocation.return_value(GLib.Variant("(v)", (GLib.Variant("u", self.scheme),)))


def snap(window_id, path):
    subprocess.run(["import", "-window", window_id, path], check=True)
    print("wrote", path)


def main():
    binary, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    portal = Portal()
    for theme, scheme in (("light", 2), ("dark", 1)):
        for language, locale in (("en", "en_US.UTF-8"), ("zh", "zh_CN.UTF-8")):
            portal.scheme = scheme
            program = Program(binary, env={"LANGUAGE": locale.split(".")[0], "LANG": locale})
            try:
                windows = wait_until(program.windows)
                window_id = windows[0][0]
                app = application_of(program.process)
                start = find(app, "开始采蜜" if language == "zh" else "Start foraging", pyatspi.ROLE_PUSH_BUTTON)
                time.sleep(1.0)
                snap(window_id, os.path.join(out, f"onboarding-{theme}-{language}.png"))
                click(start)
                find(app, "计时" if language == "zh" else "Timer", pyatspi.ROLE_PUSH_BUTTON)
                time.sleep(1.5)
                snap(window_id, os.path.join(out, f"shell-{theme}-{language}.png"))
            finally:
                program.stop()


if __name__ == "__main__":
    main()

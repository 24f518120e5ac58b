"""Helpers for end-to-end tests: start the real program with a private home and watch its windows."""

import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest


def ensure_desktop_python():
    """The accessibility bindings come with Debian's Python: when another python3 stands first on
    PATH and lacks them, the test runs again under Debian's."""
    try:
        import gi  # noqa: F401
    except ModuleNotFoundError:
        if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
            os.execv("/usr/bin/python3", ["/usr/bin/python3", *sys.argv])
        raise


def start_private_display():
    """Starts an X server of this test's own and points DISPLAY at it.

    Tests look windows up by title and the accessibility bus is published on the root window, so
    two tests on one display would see each other's programs."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
                               "-nolisten", "tcp", "-noreset"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        raise RuntimeError("Xvfb did not start")
    atexit.register(server.terminate)
    os.environ["DISPLAY"] = ":" + number
    return server


def start_private_bus():
    """Starts a session bus of this test's own (with the accessibility bus on it) and points the
    environment at it. Call before Gio or pyatspi first connect."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    os.environ["NO_AT_BRIDGE"] = "0"

    def stop():
        # GLib's shared session connection ends the process with SIGTERM when its bus goes away.
        gio = sys.modules.get("gi.repository.Gio")
        if gio is not None:
            gio.bus_get_sync(gio.BusType.SESSION, None).set_exit_on_close(False)
        bus.terminate()
        bus.wait()
    atexit.register(stop)
    return bus


class Program:
    """One running melliwax process with its own temporary HOME."""

    def __init__(self, binary, *args, env=None, home=None):
        self.home = home or tempfile.mkdtemp(prefix="melliwax-e2e-")
        self._own_home = home is None
        environment = dict(os.environ)
        environment.update({"HOME": self.home, "XDG_DATA_HOME": os.path.join(self.home, "data")})
        for name in ("MELLIWAX_BACKEND_URL", "MELLIWAX_BACKEND_KEY", "MELLIWAX_SYNC_URL"):
            environment[name] = ""
        environment.update(env or {})
        # A file, not a pipe: nobody reads while the program runs, and a full pipe would stop it.
        self._output = tempfile.TemporaryFile(mode="w+", encoding="utf-8", errors="replace")
        self.process = subprocess.Popen([binary, *args], env=environment, stdout=self._output,
                                        stderr=subprocess.STDOUT)

    def data_dir(self):
        return os.path.join(self.home, "data", "com.quintarc.melliwax")

    def windows(self, title="melliwax"):
        """This process's mapped top-level windows with the given title, as (id, width, height)."""
        return top_level_windows(title, self.process.pid)

    def output(self):
        """What the program has written so far. Read at an offset: the program writes through the
        same open file, and moving its position would make it write over earlier lines."""
        descriptor = self._output.fileno()
        return os.pread(descriptor, os.fstat(descriptor).st_size, 0).decode("utf-8", errors="replace")

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        if self.alive():
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self._output.closed:
            return ""
        self._output.seek(0)
        output = self._output.read()
        self._output.close()
        if self._own_home:
            shutil.rmtree(self.home, ignore_errors=True)
        return output


def top_level_windows(title, pid=None):
    """Mapped top-level windows with the given title (of the process `pid` when given), as (id, width, height).

    A window of a program that just ended can outlive it for a moment, so tests ask by process."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True, check=True).stdout
    windows = []
    for match in re.finditer(r'^\s+(0x[0-9a-f]+) "([^"]*)".*?(\d+)x(\d+)\+', tree, re.M):
        window_id, name, width, height = match.group(1), match.group(2), int(match.group(3)), int(match.group(4))
        if name != title:
            continue
        state = subprocess.run(["xwininfo", "-id", window_id], capture_output=True, text=True).stdout
        if pid is not None and window_pid(window_id) != pid:
            continue
        if "IsViewable" in state:
            windows.append((window_id, width, height))
    return windows


def window_pid(window_id):
    reply = subprocess.run(["xprop", "-id", window_id, "_NET_WM_PID"], capture_output=True, text=True).stdout
    match = re.search(r"= (\d+)", reply)
    return int(match.group(1)) if match else None


def wait_until(condition, timeout=30.0, interval=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(interval)
    return condition()


class ProgramTest(unittest.TestCase):
    """A test of the real program (`binary`) in a fresh home folder of its own; what it started
    is stopped and the folder removed after each test. `environment` goes to every start."""

    binary = None
    environment = {}

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="melliwax-e2e-")
        self.program = None

    def tearDown(self):
        if self.program:
            self.program.stop()
        shutil.rmtree(self.home, ignore_errors=True)

    def start(self, env=None):
        """Starts the program, waits for its window and returns its accessible application."""
        # The accessibility bindings may only be loaded once the display and bus are chosen.
        from melliwax_atspi import application_of
        self.program = Program(self.binary, home=self.home, env={**self.environment, **(env or {})})
        self.assertTrue(wait_until(self.program.windows, timeout=60), "the window appears")
        return application_of(self.program.process)

    def quit(self):
        """Quits the way a user does (Ctrl+Q) and waits for the process to end."""
        from melliwax_atspi import send_ctrl_q
        send_ctrl_q(self.program.windows()[0][0])
        self.program.process.wait(timeout=30)


def run_program_tests():
    """Runs the calling module's tests against the binary named first on the command line."""
    ProgramTest.binary = sys.argv.pop(1)
    unittest.main(module="__main__")

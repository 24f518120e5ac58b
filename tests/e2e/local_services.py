"""Services an end-to-end test runs beside the program: the local backend (scripts/devbackend.sh
with its test routes, a throw-away PostgreSQL of its own) and an unlocked keyring on the test's
private session bus. Each is stopped when the test process ends."""

import atexit
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.parse
import urllib.request

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


class LocalBackend:
    def __init__(self):
        self._process = subprocess.Popen(["bash", os.path.join(ROOT, "scripts", "devbackend.sh"), "--port", "0",
                                          "--test-routes"], stdout=subprocess.PIPE, text=True)
        atexit.register(self.stop)
        self.environment = {}
        values = {}
        deadline = time.monotonic() + 90
        # The export line comes last, after URL, KEY and DATABASE.
        while not self.environment:
            line = self._process.stdout.readline()
            if not line:
                raise RuntimeError("the local backend did not start")
            if time.monotonic() > deadline:
                raise RuntimeError("the local backend took too long to start")
            name, _, value = line.strip().partition("=")
            if name in ("URL", "KEY", "DATABASE"):
                values[name] = value
            if line.startswith("export "):
                for pair in line[len("export "):].split():
                    key, _, setting = pair.partition("=")
                    self.environment[key] = setting
        self.url = values["URL"]
        self.key = values["KEY"]
        self._database = values["DATABASE"]

    def last_code(self, email):
        query = urllib.parse.urlencode({"email": email})
        with urllib.request.urlopen(f"{self.url}/__test/last-code?{query}", timeout=10) as reply:
            return json.load(reply).get("code")

    def advance_clock(self, seconds):
        """Moves the server's clock on (code and token expiry, the wait between two mails)."""
        request = urllib.request.Request(f"{self.url}/__test/clock/advance",
                                         data=json.dumps({"seconds": seconds}).encode(),
                                         headers={"Content-Type": "application/json"}, method="POST")
        with urllib.request.urlopen(request, timeout=10):
            pass

    def sql(self, statement):
        """Runs SQL as the cluster's owner and returns the rows, each a list of column texts."""
        reply = subprocess.run(["psql", self._database, "--no-psqlrc", "--tuples-only", "--no-align",
                                "--field-separator=\t", "--set=ON_ERROR_STOP=1", "--command", statement],
                               capture_output=True, text=True, timeout=30)
        if reply.returncode != 0:
            raise RuntimeError(f"sql failed: {reply.stderr.strip()}")
        return [line.split("\t") for line in reply.stdout.splitlines() if line]

    def stop_server(self, timeout=60):
        """Stops the HTTP server, keeping PostgreSQL and its data: connections are refused until
        start_server."""
        self._process.send_signal(signal.SIGUSR1)
        if not _wait_for(lambda: not self._answers(), timeout):
            raise RuntimeError("the local backend's server did not stop")

    def start_server(self, timeout=90):
        """Starts the HTTP server again on the same address, with the same secrets and data."""
        self._process.send_signal(signal.SIGUSR2)
        if not _wait_for(self._answers, timeout):
            raise RuntimeError("the local backend's server did not come back")

    def _answers(self):
        address = urllib.parse.urlsplit(self.url)
        try:
            with socket.create_connection((address.hostname, address.port), timeout=5):
                return True
        except OSError:
            return False

    def stop(self):
        if self._process.poll() is None:
            self._process.terminate()
            try:
                self._process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self._process.kill()


def _wait_for(condition, timeout):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.2)
    return True


def start_keyring():
    """gnome-keyring-daemon, unlocked, serving secrets on the session bus in the environment."""
    home = tempfile.mkdtemp(prefix="melliwax-keyring-")
    run = os.path.join(home, "run")
    os.makedirs(run, mode=0o700)
    environment = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_RUNTIME_DIR=run)
    daemon = subprocess.Popen(["gnome-keyring-daemon", "--unlock", "--components=secrets", "--foreground"],
                              stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              env=environment)
    daemon.stdin.write(b"test")
    daemon.stdin.close()

    def stop():
        daemon.terminate()
        daemon.wait()
        shutil.rmtree(home, ignore_errors=True)
    atexit.register(stop)
    deadline = time.monotonic() + 20
    while not _secret_service_on_bus():
        if time.monotonic() > deadline or daemon.poll() is not None:
            raise RuntimeError("gnome-keyring-daemon did not start")
        time.sleep(0.05)
    return daemon


def _secret_service_on_bus():
    reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                            "string:org.freedesktop.secrets"], capture_output=True, text=True)
    return "boolean true" in reply.stdout

"""A profile prepared for short focus intervals, and reading what the program stored in it: the
encrypted database (through libsqlcipher and the build's key) and the device-local preferences."""

import ctypes
import ctypes.util
import json
import os
import re
import time

import pyatspi

from melliwax_atspi import application_of, click, find, send_ctrl_q
from melliwax_e2e import Program, wait_until

START = "It's Melliwax"
WORK_KEYS = ("active_focus_started_at", "active_focus_work_minutes", "active_focus_paused_seconds",
             "active_focus_paused_at", "active_focus_garden_id", "active_focus_flower_id")


def database_key(binary):
    """The passphrase the binary was built with: from its build's CMake cache, else the default of
    cmake/Configuration.cmake."""
    pattern = re.compile(r'^MELLIWAX_DB_PASSPHRASE:STRING=(.*)$', re.M)
    directory = os.path.dirname(os.path.abspath(binary))
    while directory != os.path.dirname(directory):
        cache = os.path.join(directory, "CMakeCache.txt")
        if os.path.exists(cache):
            with open(cache, encoding="utf-8") as file:
                match = pattern.search(file.read())
            if match:
                return match.group(1).encode()
        directory = os.path.dirname(directory)
    configuration = os.path.join(os.path.dirname(__file__), "..", "..", "cmake", "Configuration.cmake")
    with open(configuration, encoding="utf-8") as file:
        return re.search(r'set\(MELLIWAX_DB_PASSPHRASE\s+"([^"]+)"', file.read()).group(1).encode()


class Database:
    """One connection to an SQLCipher file, through the C library."""

    def __init__(self, path, key):
        self._lib = ctypes.CDLL(ctypes.util.find_library("sqlcipher") or "libsqlcipher.so.0")
        lib = self._lib
        lib.sqlite3_open.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]
        lib.sqlite3_key.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.sqlite3_exec.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p, ctypes.c_void_p,
                                     ctypes.c_void_p]
        lib.sqlite3_prepare_v2.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_void_p), ctypes.c_void_p]
        lib.sqlite3_step.argtypes = [ctypes.c_void_p]
        lib.sqlite3_column_count.argtypes = [ctypes.c_void_p]
        lib.sqlite3_column_type.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.sqlite3_column_int64.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.sqlite3_column_int64.restype = ctypes.c_int64
        lib.sqlite3_column_text.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.sqlite3_column_text.restype = ctypes.c_char_p
        lib.sqlite3_finalize.argtypes = [ctypes.c_void_p]
        lib.sqlite3_close.argtypes = [ctypes.c_void_p]
        lib.sqlite3_errmsg.argtypes = [ctypes.c_void_p]
        lib.sqlite3_errmsg.restype = ctypes.c_char_p
        self._db = ctypes.c_void_p()
        if lib.sqlite3_open(path.encode(), ctypes.byref(self._db)) != 0:
            raise RuntimeError("cannot open " + path)
        lib.sqlite3_key(self._db, key, len(key))
        self.execute("PRAGMA busy_timeout = 5000")

    def _error(self):
        return self._lib.sqlite3_errmsg(self._db).decode()

    def execute(self, sql):
        if self._lib.sqlite3_exec(self._db, sql.encode(), None, None, None) != 0:
            raise RuntimeError(self._error())

    def rows(self, sql):
        statement = ctypes.c_void_p()
        if self._lib.sqlite3_prepare_v2(self._db, sql.encode(), -1, ctypes.byref(statement), None) != 0:
            raise RuntimeError(self._error())
        result = []
        try:
            while self._lib.sqlite3_step(statement) == 100:  # SQLITE_ROW
                row = []
                for column in range(self._lib.sqlite3_column_count(statement)):
                    kind = self._lib.sqlite3_column_type(statement, column)
                    if kind == 1:
                        row.append(self._lib.sqlite3_column_int64(statement, column))
                    elif kind == 5:
                        row.append(None)
                    else:
                        row.append(self._lib.sqlite3_column_text(statement, column).decode())
                result.append(tuple(row))
        finally:
            self._lib.sqlite3_finalize(statement)
        return result

    def close(self):
        self._lib.sqlite3_close(self._db)


def database_path(data_dir):
    return os.path.join(data_dir, "melliwax-sync.db")


def preferences(data_dir):
    """The device-local preferences as the program last wrote them ({} before the first write)."""
    try:
        with open(os.path.join(data_dir, "preferences.json"), encoding="utf-8") as file:
            return json.load(file)
    except (FileNotFoundError, json.JSONDecodeError):
        return {}


def saved_start(data_dir):
    return preferences(data_dir).get("active_focus_started_at")


def prepare_short_intervals(binary, home, key, settings):
    """Goes through onboarding once, quits, and stores the timer settings as the program keeps them
    (one row per key in timer_settings)."""
    program = Program(binary, home=home)
    try:
        if not wait_until(program.windows):
            raise RuntimeError("the window did not appear")
        app = application_of(program.process)
        click(find(app, "Start foraging", pyatspi.ROLE_PUSH_BUTTON))
        if find(app, START, pyatspi.ROLE_PUSH_BUTTON) is None:
            raise RuntimeError("the timer page did not appear")
        send_ctrl_q(program.windows()[0][0])
        program.process.wait(timeout=20)
    finally:
        program.stop()
    database = Database(database_path(program.data_dir()), key)
    try:
        for name, value in settings.items():
            database.execute(f"DELETE FROM timer_settings WHERE id = '{name}'")
            database.execute(f"INSERT INTO timer_settings (id, key, value) VALUES ('{name}', '{name}', '{value}')")
    finally:
        database.close()
    return program.data_dir()


def session_rows(data_dir, key):
    """Every focus-session row as (started_at, completed_at, is_completed)."""
    database = Database(database_path(data_dir), key)
    try:
        return database.rows("SELECT started_at, completed_at, is_completed FROM focus_sessions ORDER BY started_at")
    finally:
        database.close()


def start_interval(program, app, timeout=90):
    """Starts an interval from the timer page (closing a break still on show) and returns the
    saved start in milliseconds.

    The timer page is on show for a moment while the program comes up, before it continues a saved
    interval or a finished one opens its break; the start button counts as ready only once it has
    stayed on show for a second with no break over it."""
    def start_button():
        if find(app, "Close", pyatspi.ROLE_PUSH_BUTTON, timeout=0) is not None:
            return None
        return find(app, START, pyatspi.ROLE_PUSH_BUTTON, timeout=0)

    def settled_start_button():
        button = start_button()
        if button is None:
            close = find(app, "Close", pyatspi.ROLE_PUSH_BUTTON, timeout=0)
            if close is not None:
                click(close)
            return None
        time.sleep(1.0)
        return start_button()

    button = wait_until(settled_start_button, timeout=timeout)
    if button is None:
        raise RuntimeError("the timer page did not come back")
    before = saved_start(program.data_dir())
    click(button)

    def saved_anew():
        start = saved_start(program.data_dir())
        return start if start is not None and start != before else None
    started = wait_until(saved_anew, timeout=10)
    if not started:
        raise RuntimeError("the interval was not saved")
    return started

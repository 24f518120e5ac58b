"""The real program on a profile with history whose preferences file is damaged or cannot be read.

A damaged file is set aside byte for byte and the program comes up with the same device id and the
same single default garden; a file that cannot be read stops start-up with the start-up error window
and is left as it was."""

import ctypes
import ctypes.util
import glob
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

from melliwax_e2e import Program, start_private_display, wait_until

BINARY = None
ERROR_TITLE = "melliwax could not start"
# Root passes every file permission check; the program is run without the capabilities that do that.
WITHOUT_OVERRIDES = ["setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner",
                     "--inh-caps=-dac_override,-dac_read_search,-fowner"]


def build_setting(name):
    """A cached setting of the build the binary comes from."""
    folder = os.path.dirname(os.path.abspath(BINARY))
    while True:
        cache = os.path.join(folder, "CMakeCache.txt")
        if os.path.exists(cache):
            with open(cache, encoding="utf-8") as file:
                for line in file:
                    if line.startswith(name + ":"):
                        return line.split("=", 1)[1].rstrip("\n")
            raise RuntimeError(name + " is not in " + cache)
        parent = os.path.dirname(folder)
        if parent == folder:
            raise RuntimeError("no CMakeCache.txt above " + BINARY)
        folder = parent


def query(path, key, sql):
    """The rows of `sql` on the encrypted database, every value as text (None for null)."""
    library = ctypes.CDLL(ctypes.util.find_library("sqlcipher") or "libsqlcipher.so.0")
    library.sqlite3_column_text.restype = ctypes.c_char_p
    database = ctypes.c_void_p()
    if library.sqlite3_open(path.encode(), ctypes.byref(database)) != 0:
        raise RuntimeError("cannot open " + path)
    try:
        if library.sqlite3_key(database, key, len(key)) != 0:
            raise RuntimeError("cannot key " + path)
        statement = ctypes.c_void_p()
        if library.sqlite3_prepare_v2(database, sql.encode(), -1, ctypes.byref(statement), None) != 0:
            raise RuntimeError("cannot read " + path)
        rows = []
        try:
            while library.sqlite3_step(statement) == 100:  # SQLITE_ROW
                count = library.sqlite3_column_count(statement)
                rows.append(tuple((library.sqlite3_column_text(statement, i) or b"").decode() or None
                                  for i in range(count)))
        finally:
            library.sqlite3_finalize(statement)
        return rows
    finally:
        library.sqlite3_close(database)


def snapshot(directory):
    """Every file under `directory` (but the log and the lock file) with its bytes and mode."""
    files = {}
    for root, folders, names in os.walk(directory):
        folders[:] = [name for name in folders if name != "logs"]
        relative = os.path.relpath(root, directory)
        files[relative] = ("folder", stat.S_IMODE(os.stat(root).st_mode))
        for name in names:
            if name == "preferences.json.lock":
                continue
            path = os.path.join(root, name)
            mode = os.stat(path).st_mode
            os.chmod(path, 0o600)
            with open(path, "rb") as file:
                files[os.path.join(relative, name)] = (file.read(), stat.S_IMODE(mode))
            os.chmod(path, stat.S_IMODE(mode))
    return files


class DamagedPreferencesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.key = build_setting("MELLIWAX_DB_PASSPHRASE").encode()

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="melliwax-e2e-")
        self.program = None
        self.directory = os.path.join(self.home, "data", "com.quintarc.melliwax")
        self.preferences = os.path.join(self.directory, "preferences.json")
        self.database = os.path.join(self.directory, "melliwax-sync.db")

    def tearDown(self):
        if self.program:
            self.program.stop()
        if os.path.exists(self.preferences):
            os.chmod(self.preferences, 0o700)
        shutil.rmtree(self.home, ignore_errors=True)

    def start_until_shown(self):
        """Starts the program, waits for its main window, and stops it."""
        self.program = Program(BINARY, home=self.home)
        shown = wait_until(lambda: self.program.windows())
        output = self.program.stop()
        self.program = None
        self.assertTrue(shown, "the main window appears; the program said:\n" + output)

    def history(self):
        """The device id kept in the database and the default gardens as (id, owner)."""
        ids = query(self.database, self.key, "SELECT value FROM timer_settings WHERE id = 'device_id'")
        gardens = query(self.database, self.key, "SELECT id, user_id FROM gardens WHERE is_default = 1")
        return ids, gardens

    def preferences_device_id(self):
        with open(self.preferences, encoding="utf-8") as file:
            return json.load(file).get("device_id")

    def test_a_damaged_file_is_set_aside_and_the_history_stays(self):
        self.start_until_shown()
        ids, gardens = self.history()
        self.assertEqual(len(ids), 1, "the device id is kept in the database")
        device_id = ids[0][0]
        self.assertEqual(gardens, [(gardens[0][0], device_id)])
        self.assertEqual(self.preferences_device_id(), device_id)

        cases = [
            ("truncated", b'{\n  "device_id": "' + device_id[:10].encode()),
            ("not JSON", b"device_id = " + device_id.encode()),
            ("not an object", json.dumps([device_id]).encode()),
            ("a device id of another type", b'{"device_id": 12345, "focusCount": 4}'),
            ("nested too deep", b'{"device_id": "x", "deep": ' + b"[" * 100000 + b"]" * 100000 + b"}"),
        ]
        for what, content in cases:
            with self.subTest(what):
                before = set(glob.glob(self.preferences + ".corrupt-*"))
                with open(self.preferences, "wb") as file:
                    file.write(content)

                self.start_until_shown()
                self.assertEqual(self.history(), ([(device_id,)], gardens),
                                 "the same device id and the same single default garden")
                self.assertEqual(self.preferences_device_id(), device_id, "the id is written back")
                aside = set(glob.glob(self.preferences + ".corrupt-*")) - before
                self.assertEqual(len(aside), 1, "the damaged file is kept aside")
                with open(aside.pop(), "rb") as file:
                    self.assertEqual(file.read(), content, "byte for byte")

    def test_a_file_that_cannot_be_read_stops_start_up_and_stays_as_it_is(self):
        self.start_until_shown()
        with open(self.preferences, "rb") as file:
            content = file.read()

        def unreadable():
            os.chmod(self.preferences, 0)

        def folder():
            os.remove(self.preferences)
            os.makedirs(os.path.join(self.preferences, "inside"))
            with open(os.path.join(self.preferences, "inside", "kept"), "wb") as file:
                file.write(content)

        def restore():
            if os.path.isdir(self.preferences):
                shutil.rmtree(self.preferences)
            else:
                os.chmod(self.preferences, 0o600)
                os.remove(self.preferences)
            with open(self.preferences, "wb") as file:
                file.write(content)
            os.chmod(self.preferences, 0o600)

        for what, damage in (("no permission to read it", unreadable), ("a folder at its place", folder)):
            with self.subTest(what):
                damage()
                before = snapshot(self.directory)
                command = WITHOUT_OVERRIDES + [BINARY] if os.geteuid() == 0 else [BINARY]
                self.program = Program(command[0], *command[1:], home=self.home)
                errors = wait_until(lambda: self.program.windows(ERROR_TITLE))
                self.assertTrue(errors, "the start-up error window appears")
                self.assertEqual(self.program.windows(), [], "the main window stays hidden")
                window = str(int(errors[0][0], 16))
                subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
                subprocess.run(["xdotool", "key", "Return"], check=True)
                self.assertEqual(self.program.process.wait(timeout=30), 1, "quitting it ends with status 1")
                self.program.stop()
                self.program = None
                self.assertEqual(snapshot(self.directory), before, "nothing was replaced, set aside or made")
                restore()


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    start_private_display()
    unittest.main()

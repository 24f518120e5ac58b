"""The real program refuses a database file that was made with another key: it shows the start-up error
window instead of its main window."""

import ctypes
import ctypes.util
import os

from melliwax_e2e import Program, ProgramTest, run_program_tests, start_private_display, wait_until

OTHER_KEY = b"melliwaxother-key-v1:" + b"ab" * 32


def create_encrypted_database(path, key):
    """An SQLCipher file holding one table, encrypted with `key`."""
    library = ctypes.CDLL(ctypes.util.find_library("sqlcipher") or "libsqlcipher.so.0")
    database = ctypes.c_void_p()
    if library.sqlite3_open(path.encode(), ctypes.byref(database)) != 0:
        raise RuntimeError("cannot create " + path)
    try:
        if library.sqlite3_key(database, key, len(key)) != 0:
            raise RuntimeError("cannot key " + path)
        sql = b"CREATE TABLE gardens (id TEXT PRIMARY KEY, name TEXT); INSERT INTO gardens VALUES ('g1', 'Work');"
        if library.sqlite3_exec(database, sql, None, None, None) != 0:
            raise RuntimeError("cannot write " + path)
    finally:
        library.sqlite3_close(database)


class DatabaseKeyTest(ProgramTest):
    def test_a_database_with_another_key_stops_start_up(self):
        directory = os.path.join(self.home, "data", "com.quintarc.melliwax")
        os.makedirs(directory)
        database = os.path.join(directory, "melliwax-sync.db")
        create_encrypted_database(database, OTHER_KEY)
        with open(database, "rb") as file:
            original = file.read()

        self.program = Program(self.binary, home=self.home)
        errors = wait_until(lambda: self.program.windows("melliwax could not start"))
        self.assertTrue(errors, "the start-up error window appears")
        self.assertEqual(self.program.windows(), [], "the main window stays hidden")
        self.assertTrue(self.program.alive(), "the error window waits for the user")
        self.program.process.kill()
        self.program.process.wait()
        with open(database, "rb") as file:
            self.assertEqual(file.read(), original, "the refused file is left as it was")


if __name__ == "__main__":
    start_private_display()
    run_program_tests()

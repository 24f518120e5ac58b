"""Start-up on a damaged profile: for each kind of damage to the database or the data folder, what the user
sees (the start-up error window's message, read through the accessibility tree, or the main window when the
damage holds nothing worth keeping), the exit status once the user quits, and that no file was overwritten.

CI and developers run as root, which passes every permission check, so the rows about permissions run the
program without the capabilities that override file modes."""

import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

from melliwax_e2e import Program, ensure_desktop_python, start_private_bus, start_private_display, wait_until  # noqa: E402

ensure_desktop_python()
import gi  # noqa: E402

from database_key_test import OTHER_KEY, create_encrypted_database  # noqa: E402

BINARY = None

if __name__ == "__main__":
    start_private_display()
    start_private_bus()

gi.require_version("Gio", "2.0")
import pyatspi  # noqa: E402
from melliwax_atspi import application_of, click, find, send_ctrl_q  # noqa: E402

DATABASE = "melliwax-sync.db"
ENGLISH_TITLE = "melliwax could not start"
CHINESE_TITLE = "melliwax 无法启动"
# As a user without root's overrides: every file mode is checked. Any other user has none to drop.
AS_ANY_USER = ["setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner",
               "--inh-caps=-dac_override,-dac_read_search,-fowner"] if os.geteuid() == 0 else []
# A phrase of each cause's message, in the language the row runs in.
SAYS = {
    "damaged": "is damaged: the file is cut short or its contents are broken",
    "not ours": "the file is not a melliwax database, or it was made by a build of melliwax with another key",
    "no permission": "is not allowed to read or write",
    "folder is a file": "but there is a file in its place",
    "disk full": "is full, so melliwax cannot save anything",
    "not ours, in Chinese": "该文件不是 melliwax 的数据库",
}


def truncate_inside_a_page(data):
    path = os.path.join(data, DATABASE)
    os.truncate(path, os.path.getsize(path) - 100)


def truncate_to_half(data):
    path = os.path.join(data, DATABASE)
    os.truncate(path, os.path.getsize(path) // 2048 * 1024)


def empty(data):
    os.truncate(os.path.join(data, DATABASE), 0)


def random_bytes(data):
    with open(os.path.join(data, DATABASE), "wb") as file:
        file.write(os.urandom(8192))


def unencrypted(data):
    os.remove(os.path.join(data, DATABASE))
    connection = sqlite3.connect(os.path.join(data, DATABASE))
    connection.execute("CREATE TABLE gardens (id TEXT PRIMARY KEY, name TEXT)")
    connection.execute("INSERT INTO gardens VALUES ('g1', 'Work')")
    connection.commit()
    connection.close()


def another_key(data):
    os.remove(os.path.join(data, DATABASE))
    create_encrypted_database(os.path.join(data, DATABASE), OTHER_KEY)


def read_only_file(data):
    os.chmod(os.path.join(data, DATABASE), 0o444)


def read_only_folder(data):
    os.chmod(data, 0o555)


def folder_is_a_file(data):
    shutil.rmtree(data)
    with open(data, "w") as file:
        file.write("not a folder\n")


class Row:
    def __init__(self, name, damage, says=None, as_any_user=False, language=None):
        self.name, self.damage, self.says = name, damage, says
        self.as_any_user, self.language = as_any_user, language


ROWS = [
    Row("database truncated inside a page", truncate_inside_a_page, "damaged"),
    Row("database truncated to half its pages", truncate_to_half, "damaged"),
    # What a crash during the very first creation leaves: it holds nothing, so it becomes the new database.
    Row("database of zero bytes", empty),
    Row("database of random bytes", random_bytes, "not ours"),
    Row("database unencrypted", unencrypted, "not ours"),
    Row("database with another key", another_key, "not ours"),
    Row("database with another key, Chinese desktop", another_key, "not ours, in Chinese", language="zh_CN.UTF-8"),
    Row("database file read-only", read_only_file, "no permission", as_any_user=True),
    Row("data folder read-only", read_only_folder, "no permission", as_any_user=True),
    Row("data folder is a file", folder_is_a_file, "folder is a file"),
]


def contents(path):
    """Every file at or below `path` with its bytes."""
    if os.path.isfile(path):
        with open(path, "rb") as file:
            return {path: file.read()}
    found = {}
    for folder, _, names in os.walk(path):
        for name in names:
            with open(os.path.join(folder, name), "rb") as file:
                found[os.path.join(folder, name)] = file.read()
    return found


def make_writable(path):
    if os.path.isdir(path) and not os.path.islink(path):
        os.chmod(path, 0o700)
        for folder, folders, names in os.walk(path):
            for name in folders + names:
                os.chmod(os.path.join(folder, name), 0o700)


class DamagedProfileTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        """A profile as a first start leaves it, the database closed (its log folded into the file)."""
        cls.base = tempfile.mkdtemp(prefix="melliwax-e2e-base-")
        program = Program(BINARY, home=cls.base)
        try:
            window = wait_until(lambda: program.windows(), timeout=60)
            if not window:
                raise RuntimeError("the first start showed no window:\n" + program.stop())
            send_ctrl_q(window[0][0])
            program.process.wait(timeout=30)
        finally:
            program.stop()
        cls.base_data = os.path.join(cls.base, "data")
        if not os.path.getsize(os.path.join(cls.base_data, "com.quintarc.melliwax", DATABASE)):
            raise RuntimeError("the first start left no database")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.base, ignore_errors=True)

    def setUp(self):
        self.home = None
        self.program = None
        self.mounted = None

    def tearDown(self):
        if self.program:
            self.program.stop()
        if self.mounted:
            subprocess.run(["umount", self.mounted], check=False)
        if self.home:
            make_writable(os.path.join(self.home, "data", "com.quintarc.melliwax"))
            shutil.rmtree(self.home, ignore_errors=True)
        self.setUp()

    def profile(self, small_disk=False):
        """A copy of the first start's profile in a new home; returns the data folder."""
        self.home = tempfile.mkdtemp(prefix="melliwax-e2e-")
        root = os.path.join(self.home, "data")
        if small_disk:
            os.makedirs(root)
            self.mount_small_disk(root)
        shutil.copytree(self.base_data, root, dirs_exist_ok=True)
        return os.path.join(root, "com.quintarc.melliwax")

    def mount_small_disk(self, folder):
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m,mode=0755", "tmpfs", folder],
                                capture_output=True, text=True)
        if result.returncode != 0:
            self.skipTest("a small disk cannot be mounted here: " + result.stderr.strip())
        self.mounted = folder

    def start(self, row):
        prefix = AS_ANY_USER if row.as_any_user else []
        env = {"LANGUAGE": "", "LC_ALL": row.language, "LANG": row.language} if row.language else None
        if prefix:
            self.program = Program(prefix[0], *prefix[1:], BINARY, home=self.home, env=env)
        else:
            self.program = Program(BINARY, home=self.home, env=env)
        return self.program

    def expect_refusal(self, row, data, title, says):
        before = contents(data)
        program = self.start(row)
        wait_until(lambda: program.windows(title) or program.windows(), timeout=60)
        self.assertTrue(program.windows(title), "the start-up error window appears, titled " + title)
        self.assertEqual(program.windows(), [], "the main window stays hidden")
        app = application_of(program.process)
        message = find(app, says, pyatspi.ROLE_LABEL)
        self.assertIsNotNone(message, "the message says: " + says)
        self.assertIn(data, message.name, "the message names the file or folder")
        self.assertTrue("latest.log" in message.name or "standard output" in message.name
                        or "标准输出" in message.name, "the message says where the log is")
        quit_button = find(app, "退出" if row.language else "Quit", pyatspi.ROLE_PUSH_BUTTON)
        self.assertIsNotNone(quit_button, "the window has a Quit button")
        click(quit_button)
        self.assertEqual(program.process.wait(timeout=30), 1, "quitting the error window exits with status 1")
        make_writable(data)
        after = contents(data)
        for path, data_before in before.items():
            self.assertIn(path, after, "no file was removed")
            if path.endswith(".log"):
                self.assertTrue(after[path].startswith(data_before), path + " was only appended to")
            else:
                self.assertTrue(after[path] == data_before, path + " was not overwritten")

    def test_each_kind_of_damage(self):
        for row in ROWS:
            with self.subTest(row.name):
                try:
                    data = self.profile()
                    row.damage(data)
                    if row.says is None:
                        self.expect_start(row, data)
                    else:
                        title = CHINESE_TITLE if row.language else ENGLISH_TITLE
                        self.expect_refusal(row, data, title, SAYS[row.says])
                finally:
                    self.tearDown()

    def expect_start(self, row, data):
        program = self.start(row)
        self.assertTrue(wait_until(lambda: program.windows(), timeout=60), "the main window appears")
        self.assertEqual(program.windows(ENGLISH_TITLE), [], "no error window")
        program.stop()
        self.assertGreater(os.path.getsize(os.path.join(data, DATABASE)), 0, "the empty file became the database")

    def test_a_full_disk(self):
        data = self.profile(small_disk=True)
        # Fill what is left of the disk.
        filler = os.open(os.path.join(os.path.dirname(data), "filler"), os.O_WRONLY | os.O_CREAT, 0o600)
        try:
            while True:
                os.write(filler, b"\0" * 4096)
        except OSError:
            pass
        finally:
            os.close(filler)
        self.expect_refusal(Row("disk full", None), data, ENGLISH_TITLE, SAYS["disk full"])


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    unittest.main()

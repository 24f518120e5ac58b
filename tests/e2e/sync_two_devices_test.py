"""Two melliwax programs, each with a profile of its own, syncing one account through the local
backend. The account is made on the first; the second signs in with its password; both turn data
sync on. A garden planted and a flower added on the first appear on the second. Then the server
stops, and an interval on that flower finishes on the first while it cannot reach the server;
once the server is back (same port, same data) the harvest reaches the second's storage totals.
Afterwards both databases hold the same rows, every garden's and flower's counters equal the rows
they count, and the account has one default garden.

Runs on a private X server and session bus of its own, with its own keyring daemon and backend."""

import os
import shutil
import sys
import tempfile
import unittest
from collections import Counter

from melliwax_e2e import Program, ensure_desktop_python, start_private_bus, start_private_display, wait_until  # noqa: E402

ensure_desktop_python()

if __name__ == "__main__":
    start_private_display()
    start_private_bus()

from focus_profile import Database, database_key, database_path, prepare_short_intervals  # noqa: E402
from local_services import LocalBackend, start_keyring  # noqa: E402
from melliwax_atspi import application_of, click, send_ctrl_q  # noqa: E402
from ui_steps import (add_flower, expect, one, open_profile, plant_garden, sign_in_with_code,  # noqa: E402
                      sign_in_with_password, sign_up, turn_on_sync)
import pyatspi  # noqa: E402

BINARY = None
SETTINGS = {"work_minutes": "1", "short_break_minutes": "1", "long_break_minutes": "1", "auto_break": "0"}
NAME = "Hive Keeper"
PASSWORD = "two hives 42"
GARDEN = "Orchard 果园"
FLOWER = "Prune the pear trees"
# Rows arrive after an upload round, a stream notice and, once the server is back, a retry
# pause of the clients; a loaded machine stretches each.
SYNC_TIMEOUT = 180
# What the sync client prints when an upload round fails.
UPLOAD_FAILED = "uploading local changes failed"


def snapshot(data_dir, key):
    """The synced rows of a profile and the length of its upload queue, or None while the
    program holds the database."""
    try:
        database = Database(database_path(data_dir), key)
    except RuntimeError:
        return None
    try:
        return {
            "gardens": database.rows("SELECT id, user_id, name, is_default, sessions, nectar_minutes, flowers "
                                     "FROM gardens ORDER BY id"),
            "flowers": database.rows("SELECT id, user_id, garden_id, title, completed_pomodoros, is_completed "
                                     "FROM flowers ORDER BY id"),
            "sessions": database.rows("SELECT id, user_id, garden_id, flower_id, started_at, duration_minutes, "
                                      "is_completed FROM focus_sessions ORDER BY id"),
            "queued": database.rows("SELECT COUNT(*) FROM upload_queue")[0][0],
        }
    except RuntimeError:
        return None
    finally:
        database.close()


def counter_mismatches(data):
    """Gardens and flowers whose stored counters differ from the rows they summarise."""
    completed = [row for row in data["sessions"] if row[6] == 1]
    found = []
    for garden_id, _, name, _, sessions, nectar, flowers in data["gardens"]:
        mine = [row for row in completed if row[2] == garden_id]
        counted = (len(mine), sum(row[5] or 0 for row in mine),
                   sum(1 for row in data["flowers"] if row[2] == garden_id))
        if (sessions or 0, nectar or 0, flowers or 0) != counted:
            found.append(f"garden {name}: stored {(sessions, nectar, flowers)}, rows {counted}")
    for flower_id, _, _, title, pomodoros, _ in data["flowers"]:
        counted = sum(1 for row in completed if row[3] == flower_id)
        if (pomodoros or 0) != counted:
            found.append(f"flower {title}: stored {pomodoros}, rows {counted}")
    return found


class SyncTwoDevicesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        start_keyring()
        cls.backend = LocalBackend()
        cls.key = database_key(BINARY)

    def setUp(self):
        self.homes = [tempfile.mkdtemp(prefix="melliwax-sync-first-"), tempfile.mkdtemp(prefix="melliwax-sync-second-")]
        self.programs = []

    def tearDown(self):
        for label, program in zip(("first", "second"), self.programs):
            # A retry repeats its line every few seconds while the server is away: each once.
            lines = Counter(program.stop().splitlines())
            print(f"--- the {label} program's output, each line once with its count:", flush=True)
            print("\n".join(f"{count:4} {line}" for line, count in lines.items()), flush=True)
        for home in self.homes:
            shutil.rmtree(home, ignore_errors=True)

    def start(self, home):
        program = Program(BINARY, home=home, env=self.backend.environment)
        self.programs.append(program)
        self.assertTrue(wait_until(program.windows, timeout=60), "the window appears")
        return program, application_of(program.process)

    def quit(self, program):
        send_ctrl_q(program.windows()[0][0])
        program.process.wait(timeout=20)

    def flower_titles(self, data_dir):
        data = snapshot(data_dir, self.key)
        return [row[3] for row in data["flowers"]] if data else []

    def converged(self, data_dirs):
        """Both profiles' rows once they agree, hold the harvest and have nothing left to upload."""
        first, second = (snapshot(data_dir, self.key) for data_dir in data_dirs)
        if first is None or second is None or first["queued"] or second["queued"]:
            return None
        if first != second or not any(row[6] == 1 for row in first["sessions"]):
            return None
        return first

    def test_a_garden_a_flower_and_an_offline_harvest_reach_the_other_program(self):
        email = f"keeper-{os.getpid()}@example.org"
        # The first profile's default garden is the older one, so it is the one both keep.
        data_dirs = [prepare_short_intervals(BINARY, home, self.key, SETTINGS) for home in self.homes]
        # Both start before the account exists: the two profiles share the desktop keyring, from
        # which a program reads a saved session only when it starts.
        first, a = self.start(self.homes[0])
        second, b = self.start(self.homes[1])

        open_profile(a)
        sign_up(a, NAME, email, PASSWORD)
        sign_in_with_code(a, self.backend, email)
        expect(a, NAME, pyatspi.ROLE_LABEL, timeout=30, why="the first program is signed in")
        turn_on_sync(a)

        open_profile(b)
        expect(b, "Not signed in", pyatspi.ROLE_LABEL)
        sign_in_with_password(b, email, PASSWORD)
        expect(b, NAME, pyatspi.ROLE_LABEL, timeout=30, why="the second program is signed in to the same account")
        turn_on_sync(b)

        # The second program's garden page is on show while the garden arrives: it reloads by itself.
        click(one(b, "Garden", pyatspi.ROLE_PUSH_BUTTON))
        plant_garden(a, GARDEN)
        add_flower(a, FLOWER)
        one(b, GARDEN, pyatspi.ROLE_PUSH_BUTTON, timeout=SYNC_TIMEOUT)
        # A garden's own page loads when it opens, so it opens once the flower is in the database.
        self.assertTrue(wait_until(lambda: FLOWER in self.flower_titles(data_dirs[1]), timeout=SYNC_TIMEOUT),
                        "the flower reaches the second program")
        click(one(b, GARDEN, pyatspi.ROLE_PUSH_BUTTON))
        expect(b, "Start focus: " + FLOWER, pyatspi.ROLE_PUSH_BUTTON, why="the garden's page lists the flower")
        expect(b, "1 Flowers Planted")

        click(one(b, "Back", pyatspi.ROLE_PUSH_BUTTON))
        click(one(b, "Storage", pyatspi.ROLE_PUSH_BUTTON))
        expect(b, "Total Honey: 0 drops", why="no harvest yet")
        self.assertTrue(wait_until(lambda: all((snapshot(data_dir, self.key) or {}).get("queued") == 0
                                               for data_dir in data_dirs), timeout=SYNC_TIMEOUT),
                        "both programs have uploaded everything")

        failed_uploads = first.output().count(UPLOAD_FAILED)
        self.backend.stop_server()
        click(one(a, "Start focus: " + FLOWER, pyatspi.ROLE_PUSH_BUTTON))
        expect(a, "Start Break", pyatspi.ROLE_PUSH_BUTTON, timeout=150, why="the interval finishes offline")
        offline = wait_until(lambda: snapshot(data_dirs[0], self.key), timeout=20)
        self.assertEqual([row[6] for row in offline["sessions"]], [1], "the harvest is stored on the first")
        self.assertGreater(offline["queued"], 0, "and waits there for the server")
        self.assertTrue(wait_until(lambda: first.output().count(UPLOAD_FAILED) > failed_uploads, timeout=60),
                        "the first program tries to upload it while the server is away")
        click(one(a, "Start Break", pyatspi.ROLE_PUSH_BUTTON))
        click(one(a, "Close", pyatspi.ROLE_PUSH_BUTTON))
        expect(b, "Total Honey: 0 drops", why="the second has not heard of it")

        self.backend.start_server()
        expect(b, "Total Honey: 1 drops", timeout=SYNC_TIMEOUT,
               why="the harvest reaches the second program's storage totals once the server is back")

        rows = wait_until(lambda: self.converged(data_dirs), timeout=SYNC_TIMEOUT)
        self.assertIsNotNone(rows, "both databases end with the same rows: "
                             f"{[snapshot(data_dir, self.key) for data_dir in data_dirs]}")
        for program in (first, second):
            self.quit(program)
        for data_dir in data_dirs:
            data = snapshot(data_dir, self.key)
            self.assertEqual(data, rows, "nothing changed on the way out")
            self.assertEqual(counter_mismatches(data), [], "counters equal the rows they count")
        gardens = {row[2]: row for row in rows["gardens"]}
        self.assertEqual(sum(row[3] for row in rows["gardens"]), 1, f"one default garden: {rows['gardens']}")
        self.assertEqual(gardens[GARDEN][4:], (1, 1, 1), "the orchard: one session, one minute, one flower")
        self.assertEqual(len({row[1] for table in ("gardens", "flowers", "sessions") for row in rows[table]}), 1,
                         "every row belongs to the account")


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    unittest.main()

"""Two instances of the real program on one profile, each finishing a one-minute focus interval
while the other runs: both intervals are recorded, both are counted ("focusCount" is 2), and no
interval stays saved.

Runs on a private X server and session bus of its own."""

import shutil
import sys
import tempfile
import unittest

from melliwax_e2e import Program, ensure_desktop_python, start_private_bus, start_private_display, wait_until  # noqa: E402

ensure_desktop_python()


if __name__ == "__main__":
    start_private_display()
    start_private_bus()

from focus_profile import (WORK_KEYS, database_key, preferences, prepare_short_intervals,  # noqa: E402
                           session_rows, start_interval)
from melliwax_atspi import application_of, find, send_ctrl_q  # noqa: E402
import pyatspi  # noqa: E402

BINARY = None
SETTINGS = {"work_minutes": "1", "short_break_minutes": "1", "long_break_minutes": "1", "auto_break": "0"}


class FocusTwoInstancesTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="melliwax-two-")
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            program.stop()
        shutil.rmtree(self.home, ignore_errors=True)

    def start(self):
        program = Program(BINARY, home=self.home)
        self.programs.append(program)
        self.assertTrue(wait_until(program.windows, timeout=60), "the window appears")
        return program, application_of(program.process)

    def test_both_intervals_are_recorded_and_counted(self):
        key = database_key(BINARY)
        data_dir = prepare_short_intervals(BINARY, self.home, key, SETTINGS)

        # Both come up on the timer page before either starts (a start finding a saved interval would
        # continue it); then each starts its own, the second saving over the first's record.
        first, first_app = self.start()
        second, second_app = self.start()
        first_start = start_interval(first, first_app)
        second_start = start_interval(second, second_app)

        # Without auto break each finished page offers "Start Break".
        for app in (first_app, second_app):
            self.assertIsNotNone(find(app, "Start Break", pyatspi.ROLE_PUSH_BUTTON, timeout=90),
                                 "the interval finishes")
        # The count is written just after each row; give the later one a moment.
        wait_until(lambda: preferences(data_dir).get("focusCount") == 2, timeout=10)
        for program in (first, second):
            send_ctrl_q(program.windows()[0][0])
            program.process.wait(timeout=20)

        rows = session_rows(data_dir, key)
        stored = preferences(data_dir)
        print(f"starts {first_start} and {second_start}; rows {rows}; focusCount {stored.get('focusCount')}",
              flush=True)
        self.assertEqual(sorted(row[0] for row in rows if row[2] == 1), sorted([first_start, second_start]),
                         "both intervals are recorded once")
        self.assertEqual([row for row in rows if row[2] == 0], [], "nothing was abandoned")
        self.assertEqual(stored.get("focusCount"), 2)
        self.assertEqual([key for key in WORK_KEYS if key in stored], [], "no interval stays saved")


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    unittest.main()

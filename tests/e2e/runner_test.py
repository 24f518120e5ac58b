"""The real program: independent instances, start-up without a backend, the window after the first frame."""

import os
import sys
import unittest

from melliwax_e2e import Program, start_private_display, wait_until

BINARY = None


class RunnerTest(unittest.TestCase):
    def tearDown(self):
        for program in getattr(self, "programs", []):
            program.stop()

    def test_two_instances_run_at_once(self):
        self.programs = [Program(BINARY), Program(BINARY)]
        self.assertTrue(wait_until(lambda: all(program.windows() for program in self.programs)),
                        "both instances show a window")
        self.assertTrue(all(program.alive() for program in self.programs))

    def test_starts_without_backend_or_network(self):
        program = Program(BINARY, env={"MELLIWAX_BACKEND_URL": "", "http_proxy": "http://127.0.0.1:9"})
        self.programs = [program]
        windows = wait_until(program.windows)
        self.assertTrue(windows, "the window appears")
        self.assertEqual(windows[0][1:], (800, 600))
        self.assertTrue(program.alive())
        self.assertTrue(os.path.isdir(os.path.join(program.data_dir(), "logs")))


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    start_private_display()
    unittest.main()

"""The first-harvest prompt on the real program: a new user's very first finished interval invites
them to sign in, "Sign in to keep it" opens the sign-in page, and the prompt never comes back (not
after the next interval, not after a restart). Its usage events reach the local backend when the
program quits.

Runs on a private X server and session bus of its own, with its own keyring daemon and backend."""

import time

from melliwax_e2e import ensure_desktop_python, ProgramTest, run_program_tests, start_private_bus, start_private_display, wait_until  # noqa: E402

ensure_desktop_python()

if __name__ == "__main__":
    start_private_display()
    start_private_bus()

from focus_profile import database_key, preferences, prepare_short_intervals, start_interval  # noqa: E402
from local_services import LocalBackend, start_keyring  # noqa: E402
from melliwax_atspi import click, find, showing  # noqa: E402
from ui_steps import one  # noqa: E402
import pyatspi  # noqa: E402

SETTINGS = {"work_minutes": "1", "short_break_minutes": "1", "long_break_minutes": "1", "auto_break": "0"}
TITLE = "Your first drop of honey"


class FirstHarvestTest(ProgramTest):
    @classmethod
    def setUpClass(cls):
        start_keyring()
        cls.backend = LocalBackend()
        cls.environment = cls.backend.environment

    def finish_interval(self, app):
        start_interval(self.program, app)
        self.assertIsNotNone(find(app, "Start Break", pyatspi.ROLE_PUSH_BUTTON, timeout=100), "the interval finishes")

    def assert_no_prompt(self, app):
        # The prompt would open together with the finished interval's break offer; give it time to.
        time.sleep(3)
        self.assertIsNone(find(app, TITLE, timeout=0), "the prompt is shown once per installation")

    def events(self, device_id):
        return self.backend.sql(
            "select name, coalesce(params->>'source', '') from analytics_events "
            f"where device_id = '{device_id}' and name in ('first_harvest_prompt_shown', 'login_view') "
            "order by client_ts")

    def test_the_first_finished_interval_invites_to_sign_in_once(self):
        prepare_short_intervals(self.binary, self.home, database_key(self.binary), SETTINGS)
        app = self.start()
        data_dir = self.program.data_dir()
        self.assertNotIn("first_harvest_prompt_shown", preferences(data_dir))

        self.finish_interval(app)
        self.assertIsNotNone(find(app, TITLE, timeout=20), "the first harvest brings the prompt")
        self.assertIsNotNone(find(app, "Sign in to keep your honey wall and streak with your account", timeout=0))
        self.assertTrue(preferences(data_dir).get("first_harvest_prompt_shown"), "the prompt's turn is stored")
        one(app, "Not now", pyatspi.ROLE_PUSH_BUTTON)
        click(one(app, "Sign in to keep it", pyatspi.ROLE_PUSH_BUTTON))
        self.assertIsNotNone(find(app, "Sign in with email code", pyatspi.ROLE_PUSH_BUTTON),
                             "the sign-in page opens")
        self.assertTrue(wait_until(lambda: not showing(app, "Sign in to keep it", pyatspi.ROLE_PUSH_BUTTON),
                                   timeout=10), "the prompt has gone")
        click(one(app, "Back", pyatspi.ROLE_PUSH_BUTTON))
        self.assertTrue(wait_until(lambda: not showing(app, "Sign in with email code", pyatspi.ROLE_PUSH_BUTTON),
                                   timeout=10), "back from the sign-in page")

        click(one(app, "Start Break", pyatspi.ROLE_PUSH_BUTTON))
        click(one(app, "Close", pyatspi.ROLE_PUSH_BUTTON))
        self.finish_interval(app)
        self.assert_no_prompt(app)
        self.quit()

        device_id = preferences(data_dir).get("device_id")
        self.assertTrue(device_id, "the installation has its device id")
        # The orderly quit flushes the usage events it still holds.
        self.assertEqual(self.events(device_id),
                         [["first_harvest_prompt_shown", ""], ["login_view", "first_harvest"]])

        app = self.start()
        self.finish_interval(app)
        self.assert_no_prompt(app)
        self.quit()


if __name__ == "__main__":
    run_program_tests()

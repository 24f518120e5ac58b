"""A new user's account on the real program, against the local backend: they sign up from the
profile page, confirm the address with the code the server mailed, see their name on the profile
page, quit, start again still signed in (the session kept in the desktop keyring, never in a
file), and sign out.

Runs on a private X server and session bus of its own, with its own keyring daemon and backend."""

import os

from melliwax_e2e import ensure_desktop_python, ProgramTest, run_program_tests, start_private_bus, start_private_display, wait_until  # noqa: E402

ensure_desktop_python()

if __name__ == "__main__":
    start_private_display()
    start_private_bus()

from focus_profile import prepare_short_intervals, database_key  # noqa: E402
from local_services import LocalBackend, start_keyring  # noqa: E402
from melliwax_atspi import click, find, named  # noqa: E402
from ui_steps import on_page, one, open_profile, sign_in_with_code, sign_up  # noqa: E402
import pyatspi  # noqa: E402

NAME = "Worker Bee 工蜂"
PASSWORD = "correct horse 7"
SETTINGS = {"work_minutes": "25"}


def files_holding(folder, text):
    """Files under `folder` whose bytes contain `text`."""
    found = []
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            try:
                with open(path, "rb") as file:
                    if text.encode() in file.read():
                        found.append(path)
            except OSError:
                continue
    return found


class AccountFlowTest(ProgramTest):
    @classmethod
    def setUpClass(cls):
        start_keyring()
        cls.backend = LocalBackend()
        cls.environment = cls.backend.environment

    def start(self):
        app = super().start()
        open_profile(app)
        return app

    def test_sign_up_confirm_with_the_mailed_code_stay_signed_in_across_a_restart_and_sign_out(self):
        prepare_short_intervals(self.binary, self.home, database_key(self.binary), SETTINGS)
        email = f"bee-{os.getpid()}@example.org"
        app = self.start()
        self.assertIsNotNone(find(app, "Not signed in", pyatspi.ROLE_LABEL), "a new user is not signed in")

        # Sign up: the local backend wants the address confirmed, so the sign-in page comes back;
        # signing in with the code the server mailed confirms it.
        sign_up(app, NAME, email, PASSWORD)
        sign_in_with_code(app, self.backend, email)

        self.assertIsNotNone(find(app, NAME, pyatspi.ROLE_LABEL, timeout=30), "the profile page shows the name")
        on_page(app, "Log Out", pyatspi.ROLE_PUSH_BUTTON)
        on_page(app, "Data sync", pyatspi.ROLE_LABEL)
        self.quit()
        self.assertEqual(files_holding(self.home, "refresh_token"), [], "the session is in no file of the profile")

        app = self.start()
        self.assertIsNotNone(find(app, NAME, pyatspi.ROLE_LABEL, timeout=30), "still signed in after a restart")

        click(on_page(app, "Log Out", pyatspi.ROLE_PUSH_BUTTON))
        self.assertIsNotNone(find(app, "Sign out?", None), "signing out asks first")
        # The dialog's own "Log Out" stands beside its "Cancel".
        actions = one(app, "Cancel", pyatspi.ROLE_PUSH_BUTTON).parent
        confirm = [actions.getChildAtIndex(index) for index in range(actions.childCount)
                   if actions.getChildAtIndex(index).name == "Log Out"]
        self.assertEqual(len(confirm), 1)
        click(confirm[0])
        self.assertIsNotNone(find(app, "Not signed in", pyatspi.ROLE_LABEL, timeout=20), "signed out")
        # The dialog fades out; then no "Log Out" is left anywhere.
        self.assertTrue(wait_until(lambda: named(app, "Log Out", pyatspi.ROLE_PUSH_BUTTON, pyatspi.STATE_VISIBLE) == [],
                                   timeout=10))
        self.quit()

        app = self.start()
        self.assertIsNotNone(find(app, "Not signed in", pyatspi.ROLE_LABEL, timeout=30), "and stays signed out")
        self.quit()


if __name__ == "__main__":
    run_program_tests()

"""Feedback from the profile page of the real program reaches the local backend's dashboard: a wrong
answer to the sum is refused and sends nothing; with the right answer the report is stored with
the trimmed texts, the page thanks the user, and the description and answer are cleared while the
address stays.

Runs on a private X server and session bus of its own, with its own backend."""

import re

from melliwax_e2e import ensure_desktop_python, ProgramTest, run_program_tests, start_private_bus, start_private_display, wait_until  # noqa: E402

ensure_desktop_python()

if __name__ == "__main__":
    start_private_display()
    start_private_bus()

from focus_profile import database_key, prepare_short_intervals  # noqa: E402
from local_services import LocalBackend  # noqa: E402
from melliwax_atspi import click, find, named  # noqa: E402
from ui_steps import on_page, one, type_into  # noqa: E402
import pyatspi  # noqa: E402

DESCRIPTION = "The bee hums too loudly at night 🐝 夜里蜜蜂太吵"
EMAIL = "keeper@example.org"
SUM = re.compile(r"^(\d+) ([+-]) (\d+)$")


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


class FeedbackFlowTest(ProgramTest):
    @classmethod
    def setUpClass(cls):
        cls.backend = LocalBackend()
        cls.environment = cls.backend.environment

    def stored(self):
        return self.backend.sql("select description, email, bundle_identifier, platform from dashboard.feedback")

    def challenge(self, app):
        found = wait_until(lambda: [node for node in named(app, "", pyatspi.ROLE_LABEL) if SUM.match(node.name or "")],
                           timeout=20)
        self.assertTrue(found, "the page shows a sum to solve")
        left, sign, right = SUM.match(found[0].name).groups()
        return int(left) + int(right) if sign == "+" else int(left) - int(right)

    def test_feedback_sent_from_the_profile_page_arrives_at_the_server(self):
        prepare_short_intervals(self.binary, self.home, database_key(self.binary), {})
        app = self.start()
        click(one(app, "Profile", pyatspi.ROLE_PUSH_BUTTON))
        click(on_page(app, "Feedback"))
        self.assertIsNotNone(find(app, "Solve this to submit", pyatspi.ROLE_LABEL), "the feedback page opens")

        type_into(app, "Your feedback", "  " + DESCRIPTION + "\n")
        type_into(app, "Contact email", " " + EMAIL + " ")
        answer = self.challenge(app)
        type_into(app, "Answer", str(answer + 1))
        click(one(app, "Submit feedback", pyatspi.ROLE_PUSH_BUTTON))
        self.assertIsNotNone(find(app, "The answer is incorrect", pyatspi.ROLE_LABEL), "a wrong sum is refused")
        self.assertEqual(self.stored(), [], "nothing is sent with a wrong answer")

        type_into(app, "Answer", f" {answer} ")
        click(one(app, "Submit feedback", pyatspi.ROLE_PUSH_BUTTON))
        self.assertIsNotNone(find(app, "Feedback submitted. Thank you!", timeout=30), "the page thanks the user")
        rows = self.stored()
        self.assertEqual(len(rows), 1, rows)
        description, email, bundle, platform = rows[0]
        self.assertEqual((description, email), (DESCRIPTION, EMAIL), "the texts arrive trimmed")
        self.assertTrue(bundle, "the report names the application")
        self.assertTrue(platform, "the report names the system")

        self.assertEqual(text_of(one(app, "Your feedback", pyatspi.ROLE_TEXT)), "", "the description is cleared")
        self.assertEqual(text_of(one(app, "Answer", pyatspi.ROLE_TEXT)), "", "the answer is cleared")
        self.assertEqual(text_of(one(app, "Contact email", pyatspi.ROLE_TEXT)), " " + EMAIL + " ",
                         "the address stays as typed")

        self.quit()


if __name__ == "__main__":
    run_program_tests()

"""The storage page of the real program after two finished one-minute intervals: the harvest timeline
lists both and the totals count them; the weekly report saves its card as a PNG through the
desktop's save dialog, three device pixels per unit wide, its QR code leading to the website.

Runs on a private X server and session bus of its own."""

import os
import shutil
import struct
import subprocess

from melliwax_e2e import ensure_desktop_python, ProgramTest, run_program_tests, start_private_bus, start_private_display, wait_until  # noqa: E402

ensure_desktop_python()

if __name__ == "__main__":
    start_private_display()
    start_private_bus()

from focus_profile import START, database_key, prepare_short_intervals, start_interval  # noqa: E402
from melliwax_atspi import click, find, named, showing  # noqa: E402
import pyatspi  # noqa: E402

SETTINGS = {"work_minutes": "1", "short_break_minutes": "1", "long_break_minutes": "1", "auto_break": "0"}
WEBSITE = "https://melliwax.example/"
CARD_WIDTH = 340 * 3


def png_size(path):
    with open(path, "rb") as file:
        header = file.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", header[16:24])


class StorageFlowTest(ProgramTest):
    def finish_interval(self, app):
        start_interval(self.program, app)
        self.assertIsNotNone(find(app, "Start Break", pyatspi.ROLE_PUSH_BUTTON, timeout=100), "the interval finishes")
        click(find(app, "Start Break", pyatspi.ROLE_PUSH_BUTTON))
        # Straight back from the break to the timer page.
        click(find(app, "Close", pyatspi.ROLE_PUSH_BUTTON))
        if find(app, START, pyatspi.ROLE_PUSH_BUTTON) is None:
            app.clearCache()
            shown = [node.name for node in pyatspi.findAllDescendants(
                app, lambda node: node is not None and node.name and node.getState().contains(pyatspi.STATE_SHOWING))]
            self.fail(f"the timer page did not come back; on show: {shown}")

    def test_two_harvests_in_the_timeline_and_totals_and_the_report_saved_as_png(self):
        key = database_key(self.binary)
        prepare_short_intervals(self.binary, self.home, key, SETTINGS)
        app = self.start(env={"MELLIWAX_WEBSITE_URL": WEBSITE})

        self.finish_interval(app)
        self.finish_interval(app)

        click(showing(app, "Storage", pyatspi.ROLE_PUSH_BUTTON)[0])
        # The timeline sits below the fold of the window.
        harvests = lambda: named(app, "Today, ", state=pyatspi.STATE_VISIBLE)  # noqa: E731
        self.assertTrue(wait_until(lambda: len(harvests()) == 2, timeout=20),
                        f"the timeline lists both harvests: {[node.name for node in harvests()]}")
        self.assertTrue(all(node.name.endswith(", My Garden, +1") for node in harvests()),
                        [node.name for node in harvests()])
        self.assertIsNotNone(find(app, "Total Honey: 2 drops"), "the totals count both")
        self.assertIsNotNone(find(app, "Gardens Visited: 1 locations"), "both went to the one garden")

        click(find(app, "Weekly report", pyatspi.ROLE_PUSH_BUTTON))
        share = wait_until(lambda: [node for node in named(app, "Share this week", pyatspi.ROLE_PUSH_BUTTON)
                                    if node.getState().contains(pyatspi.STATE_SENSITIVE)], timeout=20)
        self.assertTrue(share, "sharing is offered for a week with honey")
        click(share[-1])

        # The desktop's save dialog: a name field and a Save button.
        target = os.path.join(self.home, "report.png")
        name_field = wait_until(lambda: [node for node in named(app, "", pyatspi.ROLE_TEXT)], timeout=20)
        self.assertTrue(name_field, "the save dialog asks for a name: " + str([
            (node.name, node.getRoleName()) for node in named(app, "")]))
        name_field[0].queryEditableText().setTextContents(target)
        click(showing(app, "Save", pyatspi.ROLE_PUSH_BUTTON)[-1])
        self.assertIsNotNone(find(app, "Saved to " + target), "the page says where the image went")

        self.assertEqual(png_size(target)[0], CARD_WIDTH, "the card at three device pixels per unit")
        leftovers = [name for name in os.listdir(self.home) if name.startswith("report") and name != "report.png"]
        self.assertEqual(leftovers, [], "no temporary file stays beside the image")
        if shutil.which("zbarimg"):
            decoded = subprocess.run(["zbarimg", "--quiet", "--raw", target], capture_output=True, text=True)
            self.assertEqual(decoded.stdout.strip(), WEBSITE, "the QR code leads to the website")

        self.quit()


if __name__ == "__main__":
    run_program_tests()

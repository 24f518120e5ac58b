"""A new user's way through the garden screens of the real program: plant a garden, add two flowers
planned for today, focus on one until a one-minute interval finishes, find the harvest on the
garden's page and the flower's bloom, then credit the harvest to the other flower and see both
flowers' counts follow, on screen and in the database.

Runs on a private X server and session bus of its own."""


from melliwax_e2e import ensure_desktop_python, ProgramTest, run_program_tests, start_private_bus, start_private_display, wait_until  # noqa: E402

ensure_desktop_python()

if __name__ == "__main__":
    start_private_display()
    start_private_bus()

from focus_profile import Database, database_key, database_path, prepare_short_intervals  # noqa: E402
from melliwax_atspi import click, find, gone, named, showing  # noqa: E402
from ui_steps import add_flower, one, plant_garden  # noqa: E402
import pyatspi  # noqa: E402

SETTINGS = {"work_minutes": "1", "short_break_minutes": "1", "long_break_minutes": "1", "auto_break": "0"}
GARDEN = "Thesis 论文"
FIRST = "Write chapter one"
SECOND = "Outline chapter two"


class GardenFlowTest(ProgramTest):
    def rows(self, sql):
        database = Database(database_path(self.data_dir), self.key)
        try:
            return database.rows(sql)
        finally:
            database.close()

    def flower_counts(self):
        return dict(self.rows("SELECT title, completed_pomodoros FROM flowers WHERE title IN "
                              f"('{FIRST}', '{SECOND}')"))

    def garden_counters(self):
        """The garden's stored counters beside what its rows add up to."""
        stored = self.rows(f"SELECT id, sessions, nectar_minutes, flowers FROM gardens WHERE name = '{GARDEN}'")
        self.assertEqual(len(stored), 1)
        garden_id, sessions, nectar, flowers = stored[0]
        counted = self.rows("SELECT COUNT(*), COALESCE(SUM(duration_minutes), 0) FROM focus_sessions "
                            f"WHERE garden_id = '{garden_id}' AND is_completed = 1")[0]
        planted = self.rows(f"SELECT COUNT(*) FROM flowers WHERE garden_id = '{garden_id}'")[0][0]
        return (sessions, nectar, flowers), (counted[0], counted[1], planted)

    def progress(self, app):
        """What the flower cards tell a screen reader of each flower's blooms."""
        app.clearCache()
        return {title: one(app, title, pyatspi.ROLE_PUSH_BUTTON).description for title in (FIRST, SECOND)}

    def test_plant_add_focus_and_recredit_a_harvest(self):
        self.key = database_key(self.binary)
        self.data_dir = prepare_short_intervals(self.binary, self.home, self.key, SETTINGS)
        app = self.start()

        # The name is stored without the spaces around it.
        plant_garden(app, GARDEN, typed="  " + GARDEN + "  ")
        add_flower(app, FIRST)
        add_flower(app, SECOND)
        self.assertIsNotNone(find(app, "2 Flowers Planted"), "the status card counts both")
        self.assertIsNotNone(find(app, "Complete a focus session to harvest honey."), "no harvest yet")

        click(one(app, "Start focus: " + FIRST, pyatspi.ROLE_PUSH_BUTTON))
        self.assertIsNotNone(find(app, "Start Break", pyatspi.ROLE_PUSH_BUTTON, timeout=100), "the interval finishes")
        click(one(app, "Start Break", pyatspi.ROLE_PUSH_BUTTON))
        click(one(app, "Close", pyatspi.ROLE_PUSH_BUTTON))

        # Back on the garden's page: the harvest row names the flower, and the flower has one bloom.
        harvest = wait_until(lambda: named(app, f"{GARDEN}, {FIRST}, "), timeout=20)
        self.assertTrue(harvest, "the harvest is listed under Recent Harvests")
        self.assertTrue(harvest[0].name.endswith(", 1 min"), harvest[0].name)
        self.assertIsNotNone(find(app, "1 min Total Nectar"), "the status card adds the nectar")
        self.assertEqual(self.progress(app), {FIRST: "1/1 pomodoros", SECOND: "0/1 pomodoros"})
        self.assertEqual(self.flower_counts(), {FIRST: 1, SECOND: 0})
        stored, counted = self.garden_counters()
        self.assertEqual(stored, counted)
        self.assertEqual(stored, (1, 1, 2))

        # Credit the harvest to the other flower through the sheet.
        click(harvest[0])
        self.assertIsNotNone(find(app, "Link Flower"), "the assignment sheet opens")
        self.assertIsNotNone(find(app, "Unlink", pyatspi.ROLE_PUSH_BUTTON), "the harvest is linked to a flower")
        # The sheet's row, not the flower's card on the page below it (the card tells its progress).
        rows = [node for node in showing(app, SECOND, pyatspi.ROLE_PUSH_BUTTON) if not (node.description or "").endswith(" pomodoros")]
        self.assertEqual(len(rows), 1, "the sheet lists the garden's other flower")
        click(rows[0])
        self.assertTrue(gone(app, "Link Flower"), "the sheet closes")
        self.assertTrue(wait_until(lambda: named(app, f"{GARDEN}, {SECOND}, "), timeout=20),
                        "the harvest row names the other flower")
        self.assertTrue(wait_until(lambda: self.flower_counts() == {FIRST: 0, SECOND: 1}, timeout=10),
                        f"both flowers' counts follow: {self.flower_counts()}")
        stored, counted = self.garden_counters()
        self.assertEqual(stored, counted, "the garden's counters still equal its rows")
        self.assertTrue(wait_until(lambda: self.progress(app) == {FIRST: "0/1 pomodoros", SECOND: "1/1 pomodoros"},
                                   timeout=10), f"the bloom moved to the other flower: {self.progress(app)}")

        self.quit()



if __name__ == "__main__":
    run_program_tests()

"""The real program killed (SIGKILL) at random moments of one-minute focus intervals and their
one-minute breaks, right at completion included, and started again each time: every interval is
recorded exactly once, and the device's completion count ("focusCount") equals the completed rows.

Runs on a private X server and session bus of its own. Prints the kill moments and the figures."""

import os
import random
import time

from melliwax_e2e import ensure_desktop_python, ProgramTest, run_program_tests, start_private_bus, start_private_display, wait_until  # noqa: E402

ensure_desktop_python()


if __name__ == "__main__":
    start_private_display()
    start_private_bus()

from focus_profile import (WORK_KEYS, database_key, preferences, prepare_short_intervals,  # noqa: E402
                           saved_start, session_rows, start_interval)

SETTINGS = {"work_minutes": "1", "short_break_minutes": "1", "long_break_minutes": "1", "auto_break": "1"}

# Kill moments, in seconds after an interval's saved start: per interval, a list of ranges to draw
# from. The interval ends 60 s after its start and its break a minute later. Ten kills in all: six
# while counting, two within a second of 00:00 and two during the break, far enough apart that each
# restart has come up before the next kill.
PLAN = [
    [(2, 14), (20, 45), (59.0, 61.0)],   # counting, counting, right at completion
    [(4, 20), (27, 52), (62, 80)],       # counting, counting, during the break
    [(8, 50), (59.0, 61.0)],             # counting, right at completion
    [(5, 52), (62, 80)],                 # counting, during the break
]


def phase(moment):
    if moment < 59.0:
        return "counting"
    if moment <= 61.0:
        return "at completion"
    return "break"


class FocusKillTest(ProgramTest):
    def test_every_interval_is_recorded_and_counted_once_whatever_the_kill_moment(self):
        key = database_key(self.binary)
        data_dir = prepare_short_intervals(self.binary, self.home, key, SETTINGS)
        seed = int(os.environ.get("MELLIWAX_KILL_SEED", time.time()))
        draw = random.Random(seed)
        print(f"seed {seed} (MELLIWAX_KILL_SEED repeats it)", flush=True)

        starts = []
        kills = 0
        app = self.start()
        for number, ranges in enumerate(PLAN, 1):
            if starts:
                # A start while the last interval is still saved would continue that one.
                self.assertTrue(wait_until(lambda: saved_start(data_dir) != starts[-1], timeout=90),
                                "the last interval settles")
            started_ms = start_interval(self.program, app)
            starts.append(started_ms)
            for low, high in ranges:
                moment = draw.uniform(low, high)
                time.sleep(max(0.0, started_ms / 1000 + moment - time.time()))
                self.program.process.kill()
                self.program.process.wait()
                kills += 1
                saved = preferences(data_dir).get("active_focus_started_at") == started_ms
                print(f"kill {kills:2}: interval {number}, {moment:6.2f} s after its start ({phase(moment)}); "
                      f"saved interval {'kept' if saved else 'gone'}", flush=True)
                self.program.stop()
                app = self.start()
        self.assertEqual(kills, 10)

        # The last start settles what is left; then quit in order.
        self.assertTrue(wait_until(lambda: not any(key in preferences(data_dir) for key in WORK_KEYS), timeout=90),
                        "no interval stays saved")
        self.quit()

        rows = session_rows(data_dir, key)
        completed = [row for row in rows if row[2] == 1]
        abandoned = [row for row in rows if row[2] == 0]
        focus_count = preferences(data_dir).get("focusCount", 0)
        print(f"intervals {len(starts)}, completed rows {len(completed)}, abandoned rows {len(abandoned)}, "
              f"focusCount {focus_count}", flush=True)
        for number, started_ms in enumerate(starts, 1):
            recorded = [row for row in completed if row[0] == started_ms]
            print(f"interval {number}: started {started_ms}, completed rows {len(recorded)}, "
                  f"completed at {[row[1] for row in recorded]}", flush=True)
            self.assertEqual(len(recorded), 1, f"interval {number} is recorded exactly once")
            self.assertGreaterEqual(recorded[0][1], started_ms, "it does not end before it starts")
        self.assertEqual(abandoned, [], "no interval was abandoned")
        self.assertEqual(len(completed), len(starts))
        self.assertEqual(focus_count, len(completed), "focusCount equals the completed rows")


if __name__ == "__main__":
    run_program_tests()

"""The real binary rings what is due, once."""
import datetime
import os
import time
import unittest

from harness import MAIN_TITLE, ProgramTest, alarm, stays, wait_for


def past(minutes):
    t = datetime.datetime.now() - datetime.timedelta(minutes=minutes)
    return t.strftime("%Y-%m-%d"), t.strftime("%H:%M")


class Scheduler(ProgramTest):
    def test_overdue_alarms_ring_at_start_and_are_written(self):
        d1, t1 = past(30)
        d2, t2 = past(90)
        p = self.program({"alarms": [alarm("aaaaaaaaaaaa", d1, t1, title="Stand-up"),
                                     alarm("bbbbbbbbbbbb", d2, t2, title="Pills")],
                          "notes": [], "settings": {}}).start()
        started = time.monotonic()
        fired = wait_for(lambda: all((p.alarm(i) or {}).get("last_fired")
                                     for i in ("aaaaaaaaaaaa", "bbbbbbbbbbbb")))
        self.assertTrue(fired, "last_fired not written")
        print(f"last_fired written {time.monotonic() - started:.2f} s after start")
        self.assertTrue(p.wait_window("^Tockwell - Stand-up$"), "no popup for the first alarm")
        self.assertTrue(p.wait_window("^Tockwell - Pills$"), "no popup for the second alarm")
        # One popup each, even after more ticks (one a second).
        self.assertTrue(stays(lambda: len(p.windows("^Tockwell - Stand-up$")) == 1, 2.5),
                        p.windows("^Tockwell - Stand-up$"))

    def test_unanswered_ring_rings_again_after_restart(self):
        d, t = past(10)
        fired_at = datetime.datetime.now().replace(microsecond=0) - datetime.timedelta(minutes=9)
        p = self.program({"alarms": [alarm("cccccccccccc", d, t, title="Medicine", repeat="Daily",
                                           last_fired=fired_at.isoformat())],
                          "notes": [], "settings": {}}).start()
        self.assertTrue(p.wait_window("^Tockwell - Medicine$"), "the unanswered alarm did not ring again")

    def test_unreadable_data_file_is_kept_and_reported(self):
        p = self.program("{ this is not json").start()
        self.assertTrue(p.wait_window("^Data file$"), "the user was not told")
        aside = [f for f in os.listdir(p.data_dir) if f.startswith("data.json.corrupt-")]
        self.assertEqual(len(aside), 1)
        with open(os.path.join(p.data_dir, aside[0])) as f:
            self.assertEqual(f.read(), "{ this is not json")
        self.assertTrue(p.wait_window("^" + MAIN_TITLE))

    def test_missing_comma_starts_from_the_last_good_copy(self):
        day = (datetime.date.today() + datetime.timedelta(days=3)).isoformat()
        ids = ("dddddddddddd", "eeeeeeeeeeee", "ffffffffffff")
        p = self.program({"alarms": [alarm(i, day, "09:00", title="Pills " + i[0]) for i in ids],
                          "notes": [], "settings": {}}).start()
        # The first run saves (start at login): the file it replaced is the copy.
        self.assertTrue(wait_for(lambda: (p.data() or {}).get("settings", {}).get("startup_done")))
        self.assertTrue(p.wait_window("^" + MAIN_TITLE))
        p.proc.terminate()
        p.proc.wait(10)
        last_good = p.data_file + ".last-good"
        self.assertTrue(os.path.exists(last_good))
        with open(p.data_file, encoding="utf-8") as f:
            text = f.read()
        broken = text.replace('"' + ids[1] + '",', '"' + ids[1] + '"', 1)
        self.assertNotEqual(broken, text)
        with open(p.data_file, "w", encoding="utf-8") as f:
            f.write(broken)

        again = self.program(root=p.root).start()
        self.assertTrue(again.wait_window("^Data file$"), "the user was not told")
        self.assertEqual([a["id"] for a in again.data()["alarms"]], list(ids))
        aside = [f for f in os.listdir(p.data_dir) if f.startswith("data.json.corrupt-")]
        self.assertEqual(len(aside), 1)
        with open(os.path.join(p.data_dir, aside[0]), encoding="utf-8") as f:
            self.assertEqual(f.read(), broken)
        with open(again.stderr_path, encoding="utf-8") as f:
            told = f.read()
        self.assertIn(os.path.join(p.data_dir, aside[0]), told)
        self.assertIn("started from the last good copy, " + last_good, told)


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""Several alarms ringing at once, as after a PC was off: the real binary on a real
X server, answered with real keys, heard on the sound server's null sink."""
import datetime
import os
import unittest

from harness import ProgramTest, active_window, alarm, overdue, stacking, stays, wait_for, window_name, xdotool
from test_sound import listen, rms

TITLES = {"aaaaaaaaaaaa": "Standup", "bbbbbbbbbbbb": "Budget call"}


def keys(*names):
    xdotool("key", "--delay", "60", *names)


class Stack(ProgramTest):
    def two_at_once(self):
        d, hm = overdue()
        alarms = [alarm(i, d, hm, title=t, sound=s) for (i, t), s in zip(TITLES.items(), ("Bell", "Chime"))]
        p = self.program({"alarms": alarms, "notes": [], "settings": {"startup_done": True}}).start()
        wids = p.wait_window("^Tockwell - (Standup|Budget call)$", count=2)
        self.assertTrue(wids, "two popups did not open")
        return p, wids

    def top_popup(self, p, wids):
        """The popup on top of the stack once it also holds the focus: (window, alarm id)."""
        def found():
            st = [w for w in stacking() if str(w) in wids]
            top = str(st[-1]) if st else None
            return top if top and active_window() == top else None
        top = wait_for(found, timeout=10)
        self.assertTrue(top, f"no popup is both on top and active: {stacking()} / {active_window()}")
        # Stays so: the popup under it must not come up through its own re-raise.
        self.assertTrue(stays(lambda: found() == top, 2.0), "the popups changed places")
        name = window_name(top)
        return top, next(i for i, t in TITLES.items() if name.endswith(t))

    def test_the_top_popup_answers_and_the_other_keeps_ringing(self):
        p, wids = self.two_at_once()
        top, top_id = self.top_popup(p, wids)
        other_id = next(i for i in TITLES if i != top_id)
        keys("Tab", "Tab", "Return")  # past MARK AS DONE to "Snooze 5 min"
        self.assertTrue(wait_for(lambda: (p.alarm(top_id) or {}).get("snooze_until"), timeout=10),
                        "the keys did not snooze the popup on top")
        self.assertFalse((p.alarm(other_id) or {}).get("snooze_until"), "the other alarm was snoozed")
        self.assertTrue(wait_for(lambda: not p.windows("^Tockwell - " + TITLES[top_id] + "$"), timeout=5))

        # The other one rings on, and now has the focus.
        left = p.windows("^Tockwell - " + TITLES[other_id] + "$")
        self.assertTrue(left)
        self.assertTrue(wait_for(lambda: active_window() == left[0], timeout=10), "the next popup has no focus")
        if os.environ.get("PULSE_SERVER"):
            level = rms(listen(1.5))
            print(f"RMS after the first popup closed: {level:.3f}")
            self.assertGreater(level, 0.05, "the sound stopped with the first popup")

        # Enter on MARK AS DONE, Enter on the one question: done.
        keys("Tab", "Return")
        confirm = p.wait_window("^Confirm$", timeout=10)
        self.assertTrue(confirm, "no question")
        self.assertTrue(wait_for(lambda: active_window() == confirm[0], timeout=10), "the question is not active")
        keys("Return")
        self.assertTrue(wait_for(lambda: (p.alarm(other_id) or {}).get("done"), timeout=10), "Enter did nothing")
        self.assertTrue(wait_for(lambda: not p.windows("^Tockwell - " + TITLES[other_id] + "$"), timeout=5))
        if os.environ.get("PULSE_SERVER"):
            self.assertTrue(wait_for(lambda: rms(listen(0.3)) < 0.01, timeout=5), "the sound went on")


if __name__ == "__main__":
    unittest.main(verbosity=2)

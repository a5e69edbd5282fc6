"""The Settings page with real input: a switch flipped by the mouse is saved at once."""
import os
import unittest

from harness import ProgramTest, centre, click, open_tab, screenshot, teal_points, wait_for


class Settings(ProgramTest):
    def test_a_switch_flipped_on_the_page_is_saved(self):
        p = self.program({"alarms": [], "notes": [], "settings": {"force_volume": True}}).start()
        _, box = self.main_window(p)
        x, y, w, h = box
        self.assertTrue(open_tab(box, "settings"), "the Settings tab did not open")
        # The first switch that is on, at the right of the first card: "Force maximum volume".
        shot = os.path.join(p.root, "shot.png")
        teal = wait_for(lambda: teal_points(screenshot(shot), x + w - 200, y + 140, x + w - 20, y + h - 120))
        self.assertTrue(teal, "no switch that is on")
        top = min(q[1] for q in teal)
        click(*centre([q for q in teal if q[1] < top + 30]))
        self.assertTrue(wait_for(lambda: (p.data() or {}).get("settings", {}).get("force_volume") is False),
                        "the switch was not saved")


if __name__ == "__main__":
    unittest.main(verbosity=2)

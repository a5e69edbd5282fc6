"""The alarm editor with real input: an alarm typed in, timed on the wheel, saved and rung."""
import datetime
import os
import subprocess
import unittest

import xpixels
from harness import (ProgramTest, alarm, centre, click, open_tab, page_pixels, screenshot, teal_points, wait_for,
                     wait_steady, window_box, xdotool)


def blue_pixels(x, y, w, h):
    """Pixels near BLUE (a Meeting card's colour) in the page area of the main window."""
    screen = xpixels.Screen()
    try:
        rows = xpixels.region(screen, x, y + 140, w, h - 140 - 30 - 82)
    finally:
        screen.close()
    return sum(1 for row in rows for (r, g, b) in row
               if abs(r - 0x5A) < 10 and abs(g - 0xA9) < 10 and abs(b - 0xFF) < 10)


class Editor(ProgramTest):
    def test_alarm_made_in_the_editor_is_stored_and_rings(self):
        # Two minutes ahead of the editor's default (now + 10 min): typing and turning
        # the wheel on a busy machine must not let the minute pass before the save.
        def wanted(opened):
            default = (opened + datetime.timedelta(minutes=10)).replace(second=0, microsecond=0)
            return default, default - datetime.timedelta(minutes=8)

        p = self.program({"alarms": [], "notes": [], "settings": {"fullscreen": False}}).start()
        wid, box = self.main_window(p)
        x, y, w, h = box
        shot = os.path.join(p.root, "page.png")
        empty_page = wait_steady(lambda: page_pixels(wid, shot) and blue_pixels(x, y, w, h))
        self.assertIsNotNone(empty_page, "the Alarms page never settled")
        before = datetime.datetime.now()
        self.assertTrue(open_tab(box, "new"), "the New tab did not open")
        # The form took its default in one of the minutes between these two readings.
        candidates = {wanted(before), wanted(datetime.datetime.now())}
        if len({want.hour != default.hour for default, want in candidates}) > 1:
            self.skipTest("the form opened as the minutes crossed the hour's first eight")
        default, want = min(candidates)
        if want.hour != default.hour and default.hour in (0, 12):
            self.skipTest("the wheel's hour column would cross AM/PM")
        # Label: the first entry in the focus chain.
        xdotool("key", "Tab")
        xdotool("type", "--delay", "20", "Standup from xdotool")
        # The time wheel sits in the first card under the editor's top bar; wheel
        # turns on the minute column move the minutes back one at a time.
        wheel_y = y + 140 + 66 + 6 + 14 + 38 + 10 + 107
        click(x + 22 + int((w - 44) * 0.5), wheel_y, button=4, repeat=8)
        if want.hour != default.hour:
            click(x + 22 + int((w - 44) * 0.32), wheel_y, button=4)
        # The orange check mark at the right of the top bar saves.
        click(x + w - 30 - 21, y + 140 + 18 + 21)
        saved = wait_for(lambda: (p.data() or {}).get("alarms"), timeout=10)
        if not saved:
            subprocess.run(["import", "-window", "root", "/tmp/editor-e2e.png"])
        self.assertTrue(saved, "nothing saved")
        a = saved[0]
        self.assertEqual(a["title"], "Standup from xdotool")
        self.assertIn((a["date"], a["time"]), {(t.strftime("%Y-%m-%d"), t.strftime("%H:%M")) for _, t in candidates})
        self.assertTrue(a["enabled"])
        self.assertIsNone(a["last_fired"])
        # Back on the Alarms page, its card is there in the Meeting colour.
        self.assertTrue(wait_for(lambda: blue_pixels(x, y, w, h) > empty_page + 40, timeout=10),
                        (empty_page, blue_pixels(x, y, w, h)))
        # It rings at its minute.
        self.assertTrue(p.wait_window("^Tockwell - Standup from xdotool$", timeout=210), "it did not ring")
        self.assertTrue((p.alarm(a["id"]) or {}).get("last_fired"))

    def test_popup_over_the_note_editor_takes_done(self):
        due = (datetime.datetime.now() + datetime.timedelta(minutes=1)).replace(second=0, microsecond=0)
        p = self.program({"alarms": [alarm("eeeeeeeeeeee", due.strftime("%Y-%m-%d"), due.strftime("%H:%M"),
                                           title="Over the editor")],
                          "notes": [], "settings": {"fullscreen": False}}).start()
        _, box = self.main_window(p)
        x, y, w, h = box
        self.assertTrue(open_tab(box, "notes"), "the Notes tab did not open")
        click(x + w - 24 - 60, y + 140 + 37)  # "New Note" on the page title
        self.assertTrue(p.wait_window("^Sticky Note$"), "no note editor")
        popup = p.wait_window("^Tockwell - Over the editor$", timeout=150)
        self.assertTrue(popup, "it did not ring")
        # The popup is above the editor: its done button (teal) is found on screen and clicked.
        shot = os.path.join(p.root, "shot.png")

        def done_button():
            box = window_box(popup[0])
            return box and teal_points(screenshot(shot), box[0], box[1], box[0] + box[2], box[1] + box[3], 3)
        teal = wait_for(done_button, timeout=15)
        self.assertTrue(teal, "no done button visible on the popup")
        click(*centre(teal))
        confirm = p.wait_window("^Confirm$", timeout=10)
        self.assertTrue(confirm, "no confirmation above the editor")
        xdotool("windowactivate", "--sync", confirm[0])
        xdotool("key", "Return")
        self.assertTrue(wait_for(lambda: (p.alarm("eeeeeeeeeeee") or {}).get("done")), "done not written")
        self.assertTrue(wait_for(lambda: not p.windows("^Tockwell - Over the editor$")), "popup stayed")
        self.assertTrue(p.windows("^Sticky Note$"), "the editor closed")


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""An overdue alarm under Wine: the popup takes the screen, stays on top, refuses a
close request and rings on the session's sound server."""
import os
import subprocess
import unittest

from harness import alarm, on_top, overdue, stays, wait_for, window_geometry
from test_main_window import screenshot
from test_sound import listen, rms
from wine_harness import WineTest

TITLE = "^Tockwell - Board review$"


def done_button_drawn(img):
    """The MARK AS DONE body (teal to blue glass) in the lower left of the screen."""
    glass = [1 for y in range(860, 1070, 4) for x in range(20, 900, 4)
             if (lambda c: c[0] < 140 and c[1] > 90 and c[2] > 180)(img.getpixel((x, y)))]
    return len(glass) > 200


class Popup(WineTest):
    def test_overdue_alarm_takes_the_screen_rings_and_refuses_to_close(self):
        d, hm = overdue()
        a = alarm("aaaaaaaaaaaa", d, hm, title="Board review", details="Bring the Q3 figures.",
                  location="Room 4")
        p = self.program({"alarms": [a], "notes": [], "settings": {"startup_done": True}}).start()
        wid = p.wait_window(TITLE)
        self.assertTrue(wid, "no popup")
        wid = wid[0]

        g = wait_for(lambda: (lambda g: g if g and g[2] * g[3] >= 0.99 * 1920 * 1080 else None)(
            window_geometry(wid)), 15)
        self.assertTrue(g, f"the popup does not cover the screen: {window_geometry(wid)}")
        self.assertTrue(wait_for(lambda: on_top(wid), 10), "the popup is not the top window")
        self.assertTrue(wait_for(lambda: done_button_drawn(screenshot("windows-popup.png")), 30, 0.5),
                        "the popup was never drawn")

        if os.environ.get("PULSE_SERVER"):
            # Wine's PulseAudio driver opens its stream with the first sound.
            self.assertTrue(wait_for(lambda: rms(listen(1.5)) > 0.05, 20, 0.1), "no sound on the sink")

        subprocess.run(["wmctrl", "-c", "Tockwell - Board review"], timeout=10)
        # Nothing to wait for when nothing happens: the popup must stay for a while.
        self.assertTrue(stays(lambda: p.windows(TITLE) and p.proc.poll() is None, 1.5),
                        "a close request closed the popup")
        self.assertTrue(wait_for(lambda: on_top(wid), 10), "the popup did not stay on top")


if __name__ == "__main__":
    unittest.main()

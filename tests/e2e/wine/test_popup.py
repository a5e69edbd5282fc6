"""An overdue alarm under Wine: the popup takes the screen, stays on top, refuses a
close request and rings on the session's sound server."""
import os
import subprocess
import time
import unittest

from harness import alarm, wait_for
from test_main_window import screenshot
from test_sound import Recording, rms
from wine_harness import WineTest, overdue, window_geometry

TITLE = "^Tockwell - Board review$"


def stacking():
    out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], capture_output=True,
                         text=True).stdout
    return [int(w.strip(","), 16) for w in out.split("#", 1)[-1].split() if w.strip(",")]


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
        self.assertTrue(wait_for(lambda: stacking() and stacking()[-1] == int(wid), 10),
                        "the popup is not the top window")
        time.sleep(1)
        screenshot("windows-popup.png")

        if os.environ.get("PULSE_SERVER"):
            # Wine's PulseAudio driver opens its stream with the first sound.
            def heard():
                rec = Recording()
                time.sleep(1.5)
                samples, _ = rec.stop()
                return rms(samples) > 0.05
            self.assertTrue(wait_for(heard, 20, 0.1), "no sound on the sink")

        subprocess.run(["wmctrl", "-c", "Tockwell - Board review"], timeout=10)
        time.sleep(1.5)
        self.assertTrue(p.windows(TITLE), "a close request closed the popup")
        self.assertIsNone(p.proc.poll())
        self.assertTrue(wait_for(lambda: stacking() and stacking()[-1] == int(wid), 10),
                        "the popup did not stay on top")


if __name__ == "__main__":
    unittest.main()

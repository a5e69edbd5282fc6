"""Two monitors, as a laptop with an external display: one X screen of 3840 x 1080
split into two monitors by xrandr, its own window manager, real clicks."""
import os
import shutil
import subprocess
import tempfile
import unittest

import xpixels
from harness import ProgramTest, alarm, overdue, wait_for, window_geometry, xdotool

ORANGE = (0xFF, 0x9F, 0x2F)
BG_DEEP = (0x0A, 0x0F, 0x12)
LEFT = "1920/508x1080/286+0+0"
RIGHT = "1920/508x1080/286+1920+0"


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read().strip()


def xrandr(*args):
    return subprocess.run(["xrandr", *args], capture_output=True, text=True, timeout=10)


class Monitors(ProgramTest):
    def setUp(self):
        super().setUp()
        self.tmp = tempfile.mkdtemp(prefix="tockwell-monitors-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        with open(os.path.join(self.tmp, "display"), "w") as fd:
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(fd.fileno()), "-screen", "0", "3840x1080x24",
                                     "-nolisten", "tcp", "-noreset"], pass_fds=(fd.fileno(),),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (xvfb.kill(), xvfb.wait()))
        number = wait_for(lambda: read(os.path.join(self.tmp, "display")), timeout=10)
        self.assertTrue(number, "Xvfb did not start")
        old = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = ":" + number
        self.addCleanup(lambda: os.environ.__setitem__("DISPLAY", old) if old else os.environ.pop("DISPLAY"))
        wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (wm.kill(), wm.wait()))
        self.assertTrue(wait_for(lambda: subprocess.run(["wmctrl", "-m"], capture_output=True).returncode == 0,
                                 timeout=10), "openbox did not start")
        self.screen = xpixels.Screen()
        self.addCleanup(self.screen.close)

    def ring(self, title):
        d, hm = overdue()
        p = self.program({"alarms": [alarm("aaaaaaaaaaaa", d, hm, title=title)], "notes": [],
                          "settings": {"startup_done": True}}).start()
        popup = p.wait_window(f"^Tockwell - {title}$")
        self.assertTrue(popup, "no popup")
        return p, popup[0]

    def blinks(self, x, y):
        """The pixel at (x, y) shows both phases of the orange frame."""
        seen = set()
        wait_for(lambda: seen.add(self.screen.pixels([(x, y)])[0]) or {ORANGE, BG_DEEP} <= seen, timeout=5,
                 interval=0.02)
        return {ORANGE, BG_DEEP} <= seen

    def snooze_on(self, origin_x):
        """Clicks "Snooze 5 min" on the popup whose screen starts at origin_x."""
        def found():
            rows = xpixels.region(self.screen, origin_x + 40, 900, 800, 150)
            xs = [origin_x + 40 + i for row in rows for i, (r, g, b) in enumerate(row)
                  if r < 140 and b > 180 and g > 90]
            ys = [900 + j for j, row in enumerate(rows) for (r, g, b) in row if r < 140 and b > 180 and g > 90]
            return (max(xs) + 8 + 10 + 40, (min(ys) + max(ys)) // 2) if xs else None
        point = wait_for(found, timeout=10)
        self.assertTrue(point, "no MARK AS DONE button found")
        xdotool("mousemove", str(point[0]), str(point[1]), "click", "1")

    def test_the_popup_takes_the_pointers_monitor_and_covers_the_other(self):
        xrandr("--setmonitor", "LEFT", LEFT, "screen")
        xrandr("--setmonitor", "RIGHT", RIGHT, "none")
        xdotool("mousemove", "2880", "540")
        p, popup = self.ring("Two screens")
        cover = p.wait_window("^Tockwell - Two screens - other screen$")
        self.assertTrue(cover, "no cover on the other monitor")
        got_popup = wait_for(lambda: (lambda g: g if g == (1920, 0, 1920, 1080) else None)(window_geometry(popup)),
                             timeout=10)
        got_cover = wait_for(lambda: (lambda g: g if g == (0, 0, 1920, 1080) else None)(window_geometry(cover[0])),
                             timeout=10)
        print(f"popup at {window_geometry(popup)}, cover at {window_geometry(cover[0])}")
        self.assertTrue(got_popup, f"the popup is not on the right monitor: {window_geometry(popup)}")
        self.assertTrue(got_cover, f"the cover does not fill the left monitor: {window_geometry(cover[0])}")
        self.assertTrue(self.blinks(3, 3), "the cover does not blink")
        if os.environ.get("TOCKWELL_SHOTS"):
            subprocess.run(["import", "-window", "root", os.path.join(os.environ["TOCKWELL_SHOTS"], "monitors.png")],
                           capture_output=True, timeout=30)
        self.assertTrue(self.blinks(1923, 3), "the popup does not blink")

        # A click on the cover does nothing to it; Snooze on the popup ends both.
        xdotool("mousemove", "960", "540", "click", "1")
        self.assertTrue(p.windows("^Tockwell - Two screens - other screen$"), "a click closed the cover")
        subprocess.run(["wmctrl", "-c", "Tockwell - Two screens - other screen"], timeout=10)
        self.assertTrue(p.windows("^Tockwell - Two screens - other screen$"), "wmctrl -c closed the cover")
        self.snooze_on(1920)
        self.assertTrue(wait_for(lambda: (p.alarm("aaaaaaaaaaaa") or {}).get("snooze_until"), timeout=10))
        self.assertTrue(wait_for(lambda: not p.windows("^Tockwell - Two screens"), timeout=10),
                        "a window of the alarm stayed")

    def test_a_monitor_plugged_in_while_it_rings_gets_its_cover(self):
        xrandr("--setmonitor", "LEFT", LEFT, "screen")
        xdotool("mousemove", "960", "540")
        p, popup = self.ring("Plugged in")
        self.assertTrue(wait_for(lambda: window_geometry(popup) == (0, 0, 1920, 1080), timeout=10),
                        f"the popup is not on the one monitor: {window_geometry(popup)}")
        self.assertFalse(p.windows("other screen"), "a cover with one monitor")
        xrandr("--setmonitor", "RIGHT", RIGHT, "none")
        cover = p.wait_window("^Tockwell - Plugged in - other screen$")
        self.assertTrue(cover, "no cover on the monitor plugged in")
        self.assertTrue(wait_for(lambda: window_geometry(cover[0]) == (1920, 0, 1920, 1080), timeout=10),
                        f"the cover is not on the new monitor: {window_geometry(cover[0])}")
        self.snooze_on(0)
        self.assertTrue(wait_for(lambda: not p.windows("^Tockwell - Plugged in"), timeout=10),
                        "a window of the alarm stayed")


if __name__ == "__main__":
    unittest.main(verbosity=2)

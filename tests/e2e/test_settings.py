"""The Settings page with real input: a switch flipped by the mouse is saved at once."""
import os
import subprocess
import time
import unittest

from harness import ProgramTest, wait_for, xdotool

MAIN = "^Tockwell  -  Vontrellis"


def geometry(wid):
    out = xdotool("getwindowgeometry", "--shell", wid)
    g = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])


def click(x, y):
    xdotool("mousemove", str(x), str(y), "click", "1")


class Settings(ProgramTest):
    def test_a_switch_flipped_on_the_page_is_saved(self):
        p = self.program({"alarms": [], "notes": [], "settings": {"force_volume": True}}).start()
        wid = p.wait_window(MAIN)
        self.assertTrue(wid, "no main window")
        x, y, w, h = geometry(wid[0])
        click(x + int(w * 4.5 / 5), y + h - 30 - 41)  # the Settings tab
        time.sleep(1.0)
        # The first switch that is on, at the right of the first card: "Force maximum volume".
        shot = os.path.join(p.root, "shot.png")
        subprocess.run(["import", "-window", "root", shot], check=True)
        from PIL import Image
        img = Image.open(shot).convert("RGB")
        teal = [(i, j) for j in range(y + 140, y + h - 120, 2) for i in range(x + w - 200, x + w - 20, 2)
                if (lambda c: c[0] < 90 and c[1] > 170 and c[2] > 160)(img.getpixel((i, j)))]
        self.assertTrue(teal, "no switch that is on")
        top = min(q[1] for q in teal)
        first = [q for q in teal if q[1] < top + 30]
        click(sum(q[0] for q in first) // len(first), sum(q[1] for q in first) // len(first))
        self.assertTrue(wait_for(lambda: (p.data() or {}).get("settings", {}).get("force_volume") is False),
                        "the switch was not saved")


if __name__ == "__main__":
    unittest.main(verbosity=2)

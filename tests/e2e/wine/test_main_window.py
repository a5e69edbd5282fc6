"""The Windows program's main window under Wine, compared with the Linux build."""
import os
import unittest

import harness
from harness import window_geometry
from wine_harness import EXE, MAIN_TITLE, WineTest, clocks_box

SHOTS = os.path.join(os.path.dirname(EXE) if EXE else ".", "screenshots")
EMPTY = {"alarms": [], "notes": [], "settings": {"startup_done": True}}


def screenshot(name):
    return harness.screenshot(os.path.join(SHOTS, name))


class MainWindow(WineTest):
    def test_opens_with_the_header_clocks_where_the_linux_build_has_them(self):
        p = self.program(EMPTY).start()
        wid = p.wait_window(MAIN_TITLE)
        self.assertTrue(wid, "no main window under Wine")
        geometry = harness.wait_for(lambda: window_geometry(wid[0]), 10)
        box = harness.wait_for(lambda: clocks_box(screenshot("windows-main.png"), geometry), 20, 0.5)
        print(f"Wine: window {geometry}, clocks at {box}")
        self.assertTrue(box, "no clocks drawn")
        p.stop()
        self.programs.remove(p)

        if not harness.BINARY:
            self.skipTest("no Linux build to compare with")
        linux = harness.Program(EMPTY)
        try:
            linux.start()
            lw = linux.wait_window("^Tockwell  -  ")
            self.assertTrue(lw, "no main window from the Linux build")
            lg = harness.wait_for(lambda: window_geometry(lw[0]), 10)
            lbox = harness.wait_for(lambda: clocks_box(screenshot("linux-main.png"), lg), 20, 0.5)
        finally:
            linux.stop()
        print(f"Linux: window {lg}, clocks at {lbox}")
        self.assertEqual(geometry[2:], lg[2:], "the windows differ in size")
        # Same layout; the fonts are rasterised by different engines, so a few pixels apart.
        for a, b in zip(box, lbox):
            self.assertLessEqual(abs(a - b), 4, (box, lbox))


if __name__ == "__main__":
    unittest.main()

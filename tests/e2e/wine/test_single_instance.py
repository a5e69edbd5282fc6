"""Under Wine, a second Tockwell.exe ends at once and brings the first one forward."""
import os
import subprocess
import unittest

from harness import active_window, wait_for, window_geometry, xdotool
from test_main_window import screenshot
from wine_harness import MAIN_TITLE, WINE, WineTest, clocks_box

DATA = {"alarms": [], "notes": [], "settings": {"startup_done": True}}


class SingleInstance(WineTest):
    def minimised_first_copy(self):
        p = self.program(DATA).start()
        main = p.wait_window(MAIN_TITLE)
        self.assertTrue(main, "no main window")
        # Minimised only once it has drawn itself: a window minimised while Wine is
        # still mapping it may miss the state change.
        g = wait_for(lambda: window_geometry(main[0]), 10)
        self.assertTrue(wait_for(lambda: clocks_box(screenshot(".single.png"), g), 20, 0.5), "never drawn")
        xdotool("windowminimize", main[0])
        self.assertTrue(wait_for(lambda: not p.windows(MAIN_TITLE)), "could not minimise")
        return p

    def test_second_start_ends_and_the_first_comes_forward(self):
        p = self.minimised_first_copy()
        second = p.launch_again()
        self.assertEqual(second.returncode, 0)
        back = p.wait_window(MAIN_TITLE, 20)
        self.assertTrue(back, "the first window did not come back")
        # Wine grants the foreground freely; Windows' own rules are for a real PC.
        self.assertTrue(wait_for(lambda: active_window() == back[0], 10), "it came back without the keyboard")
        self.assertIsNone(p.proc.poll(), "the first copy ended")

    def test_a_copy_in_another_folder_brings_the_first_forward(self):
        p = self.minimised_first_copy()
        # A second portable copy, its data folder beside it.
        q = self.program(DATA)
        second = subprocess.run([WINE, q.exe], env=q.env(), stdout=q.log, stderr=q.log, cwd=q.folder, timeout=60)
        self.assertEqual(second.returncode, 0)
        back = p.wait_window(MAIN_TITLE, 20)
        self.assertTrue(back, "the first window did not come back")
        self.assertEqual(len(back), 1, "two main windows")
        self.assertIsNone(p.proc.poll(), "the first copy ended")
        self.assertNotIn(".show", os.listdir(q.data_dir), "the request went into the second copy's own folder")


if __name__ == "__main__":
    unittest.main()

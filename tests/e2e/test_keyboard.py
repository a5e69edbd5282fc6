"""The pages with the keyboard alone, through real X key presses on the real binary:
Space on a switch, the arrows along a row of chips, and the editor's time wheel."""
import datetime
import unittest

from harness import ProgramTest, active_window, open_tab, wait_for, xdotool

# The editor's focus chain from its label: the title bar's two buttons, the date's
# two arrows and four shortcuts, then the wheel.
LABEL_TO_WHEEL = 9


def keys(*names):
    xdotool("key", "--delay", "30", *names)


def wheel_turned(start):
    """The editor's default time (start + 10 min) after Down on the hour column and
    Down, Down on the minute column: the hour turns within its half of the day and
    the minutes wrap without carrying."""
    t = (start + datetime.timedelta(minutes=10)).replace(second=0, microsecond=0)
    hour = t.hour // 12 * 12 + (t.hour % 12 + 1) % 12
    return t.strftime("%Y-%m-%d"), f"{hour:02d}:{(t.minute + 2) % 60:02d}"


class Keyboard(ProgramTest):
    def ready(self, data, tab):
        """The main window active with the tab open: the keys go to that page."""
        p = self.program(data).start()
        wid, box = self.main_window(p)
        self.assertTrue(open_tab(box, tab), f"the {tab} tab did not open")
        self.assertTrue(wait_for(lambda: active_window() == wid, 10), "the main window is not active")
        return p

    def test_space_on_a_switch_and_arrows_along_the_chips_on_settings(self):
        p = self.ready({"alarms": [], "notes": [],
                        "settings": {"force_volume": True, "snooze_minutes": 5, "startup_done": True}}, "settings")

        def settings():
            return (p.data() or {}).get("settings", {})

        keys("Tab", "space")  # the first switch: "Force maximum volume"
        self.assertTrue(wait_for(lambda: settings().get("force_volume") is False), settings())

        # Past the two other switches to the first snooze chip (1 min); two right and
        # one back lands on the second (2 min), and Space picks it.
        keys("Tab", "Tab", "Tab", "Right", "Right", "Left", "space")
        self.assertTrue(wait_for(lambda: settings().get("snooze_minutes") == 2), settings())
        self.assertIs(settings().get("fullscreen", True), True)
        self.assertIs(settings().get("keep_on_top", True), True)

    def test_the_editor_wheel_turns_with_the_arrows_and_enter_saves(self):
        before = datetime.datetime.now()
        if (before + datetime.timedelta(minutes=10)).hour % 12 == 11:
            self.skipTest("one hour on would cross AM/PM")
        p = self.ready({"alarms": [], "notes": [], "settings": {"fullscreen": False, "startup_done": True}}, "new")
        keys("Tab")  # the label
        xdotool("type", "--delay", "20", "Typed alarm")
        keys(*["Tab"] * LABEL_TO_WHEEL)
        keys("Down", "Right", "Down", "Down")
        keys(*["shift+Tab"] * LABEL_TO_WHEEL, "Return")  # back to the label, where Enter saves
        saved = wait_for(lambda: (p.data() or {}).get("alarms"), timeout=10)
        self.assertTrue(saved, "Enter saved nothing")
        after = datetime.datetime.now()
        a = saved[0]
        self.assertEqual(a["title"], "Typed alarm")
        # The default follows the clock: either minute the editor may have opened in.
        self.assertIn((a["date"], a["time"]), {wheel_turned(before), wheel_turned(after)})
        self.assertTrue(a["enabled"])


if __name__ == "__main__":
    unittest.main(verbosity=2)

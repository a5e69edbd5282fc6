"""After the ring the sound server's volume is as the user left it: the real
binary forcing a muted 20 % sink to 100 %, then putting it back."""
import os
import unittest

from harness import ProgramTest, active_window, alarm, overdue, wait_for, xdotool
from test_sound import set_sink, sink_state


class VolumeBack(ProgramTest):
    def test_a_muted_sink_at_20_percent_is_back_after_the_popup_closes(self):
        if not os.environ.get("PULSE_SERVER"):
            self.skipTest("needs the session's sound server")
        set_sink(20, True)
        self.addCleanup(set_sink, 100, False)
        d, hm = overdue()
        p = self.program({"alarms": [alarm("aaaaaaaaaaaa", d, hm, title="Loud once")], "notes": [],
                          "settings": {"startup_done": True}}).start()
        popup = p.wait_window("^Tockwell - Loud once$")
        self.assertTrue(popup, "no popup")
        self.assertTrue(wait_for(lambda: sink_state() == (100, False), timeout=10),
                        f"not forced up: {sink_state()}")
        print(f"while ringing: {sink_state()}")
        self.assertTrue(wait_for(lambda: active_window() == popup[0], timeout=10), "the popup is not active")
        xdotool("key", "--delay", "60", "Tab", "Tab", "Return")  # Snooze 5 min
        self.assertTrue(wait_for(lambda: (p.alarm("aaaaaaaaaaaa") or {}).get("snooze_until"), timeout=10))
        self.assertTrue(wait_for(lambda: sink_state() == (20, True), timeout=10),
                        f"not put back: {sink_state()}")
        print(f"after the popup closed: {sink_state()}")


if __name__ == "__main__":
    unittest.main(verbosity=2)

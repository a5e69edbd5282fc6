"""Several alarms ringing at once, as after a PC was off: the real binary on a real
X server, answered with real keys, heard on the sound server's null sink."""
import datetime
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import (Program, ProgramTest, active_window, alarm, overdue, stacking, stamp, stays, wait_for,
                     window_name, xdotool)
from test_sound import listen, rms

TITLES = {"aaaaaaaaaaaa": "Standup", "bbbbbbbbbbbb": "Budget call"}


def keys(*names):
    xdotool("key", "--delay", "60", *names)


class Stack(ProgramTest):
    def two_at_once(self):
        d, hm = overdue()
        alarms = [alarm(i, d, hm, title=t, sound=s) for (i, t), s in zip(TITLES.items(), ("Bell", "Chime"))]
        p = self.program({"alarms": alarms, "notes": [], "settings": {"startup_done": True}}).start()
        wids = p.wait_window("^Tockwell - (Standup|Budget call)$", count=2)
        self.assertTrue(wids, "two popups did not open")
        return p, wids

    def top_popup(self, p, wids):
        """The popup on top of the stack once it also holds the focus: (window, alarm id)."""
        def found():
            st = [w for w in stacking() if str(w) in wids]
            top = str(st[-1]) if st else None
            return top if top and active_window() == top else None
        top = wait_for(found, timeout=10)
        self.assertTrue(top, f"no popup is both on top and active: {stacking()} / {active_window()}")
        # Stays so: the popup under it must not come up through its own re-raise.
        self.assertTrue(stays(lambda: found() == top, 2.0), "the popups changed places")
        name = window_name(top)
        return top, next(i for i, t in TITLES.items() if name.endswith(t))

    def test_the_top_popup_answers_and_the_other_keeps_ringing(self):
        p, wids = self.two_at_once()
        top, top_id = self.top_popup(p, wids)
        other_id = next(i for i in TITLES if i != top_id)
        keys("Tab", "Tab", "Return")  # past MARK AS DONE to "Snooze 5 min"
        self.assertTrue(wait_for(lambda: (p.alarm(top_id) or {}).get("snooze_until"), timeout=10),
                        "the keys did not snooze the popup on top")
        self.assertFalse((p.alarm(other_id) or {}).get("snooze_until"), "the other alarm was snoozed")
        self.assertTrue(wait_for(lambda: not p.windows("^Tockwell - " + TITLES[top_id] + "$"), timeout=5))

        # The other one rings on, and now has the focus.
        left = p.windows("^Tockwell - " + TITLES[other_id] + "$")
        self.assertTrue(left)
        self.assertTrue(wait_for(lambda: active_window() == left[0], timeout=10), "the next popup has no focus")
        if os.environ.get("PULSE_SERVER"):
            level = rms(listen(1.5))
            print(f"RMS after the first popup closed: {level:.3f}")
            self.assertGreater(level, 0.05, "the sound stopped with the first popup")

        # Enter on MARK AS DONE, Enter on the one question: done.
        keys("Tab", "Return")
        confirm = p.wait_window("^Confirm$", timeout=10)
        self.assertTrue(confirm, "no question")
        self.assertTrue(wait_for(lambda: active_window() == confirm[0], timeout=10), "the question is not active")
        keys("Return")
        self.assertTrue(wait_for(lambda: (p.alarm(other_id) or {}).get("done"), timeout=10), "Enter did nothing")
        self.assertTrue(wait_for(lambda: not p.windows("^Tockwell - " + TITLES[other_id] + "$"), timeout=5))
        if os.environ.get("PULSE_SERVER"):
            self.assertTrue(wait_for(lambda: rms(listen(0.3)) < 0.01, timeout=5), "the sound went on")


# Reads the popup's texts as a screen reader does, through AT-SPI on a private bus.
READ_TEXTS = r"""
import sys, time, pyatspi
def walk(node, depth=0):
    if depth > 30 or node is None:
        return
    try:
        if node.name:
            print(node.name)
        for i in range(node.childCount):
            walk(node.getChildAtIndex(i), depth + 1)
    except Exception:
        pass
desktop = pyatspi.Registry.getDesktop(0)
for i in range(desktop.childCount):
    app = desktop.getChildAtIndex(i)
    if app is not None and app.name == "Tockwell":
        walk(app)
"""


class Late(ProgramTest):
    def bus(self):
        """A private session bus with the accessibility bus on it; its address."""
        r, w = os.pipe()
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", f"--print-address={w}"], pass_fds=(w,))
        os.close(w)
        self.addCleanup(lambda: (bus.kill(), bus.wait()))
        with os.fdopen(r) as f:
            address = f.readline().strip()
        home = tempfile.mkdtemp(prefix="tockwell-a11y-")
        self.addCleanup(shutil.rmtree, home, True)
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address, HOME=home)
        launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Terminated, not killed: it then ends the accessibility bus it started.
        self.addCleanup(lambda: (launcher.terminate(), launcher.wait()))
        return address

    def test_an_alarm_due_three_days_before_start_says_how_late_it_is(self):
        if not os.path.exists("/usr/libexec/at-spi-bus-launcher") or subprocess.run(
                ["/usr/bin/python3", "-c", "import pyatspi"], capture_output=True).returncode != 0:
            self.skipTest("needs at-spi2-core and python3-pyatspi")
        address = self.bus()
        due = (datetime.datetime.now() - datetime.timedelta(days=3)).replace(second=0, microsecond=0)
        d, hm = stamp(due)
        p = self.program({"alarms": [alarm("cccccccccccc", d, hm, title="Quarterly report")], "notes": [],
                          "settings": {"startup_done": True}})
        plain = p.env
        p.env = lambda: {**plain(), "DBUS_SESSION_BUS_ADDRESS": address, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
        p.start()
        self.assertTrue(p.wait_window("^Tockwell - Quarterly report$"), "no popup")
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address)
        day = due.strftime("%a ") + str(due.day) + due.strftime(" %b")
        if due.year != datetime.datetime.now().year:
            day += due.strftime(" %Y")
        want = f"Due {day}, {due.strftime('%I:%M %p').lstrip('0')} \u2014 3d 0h late"

        seen = []

        def texts():
            r = subprocess.run(["/usr/bin/python3", "-c", READ_TEXTS], env=env, capture_output=True, text=True,
                               timeout=60)
            seen[:] = [r.stdout[-2000:], r.stderr[-500:]]
            return want in r.stdout.splitlines()
        self.assertTrue(wait_for(texts, timeout=30, interval=0.5), f"no line {want!r} in {seen}")


if __name__ == "__main__":
    unittest.main(verbosity=2)

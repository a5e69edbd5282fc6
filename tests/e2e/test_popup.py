"""The alarm popup as a user meets it: the real binary on a real X server with a
window manager and a sound server."""
import datetime
import os
import subprocess
import time
import unittest

import xpixels
from harness import (BINARY, MAIN_TITLE, ProgramTest, alarm, overdue, screenshot, span, stacking, stamp, stays,
                     page_pixels, wait_for, wait_steady, window_box, xdotool)
from test_sound import listen, rms

SHOTS = os.path.join(os.path.dirname(BINARY) if BINARY else ".", "screenshots")
ORANGE = (0xFF, 0x9F, 0x2F)
BG_DEEP = (0x0A, 0x0F, 0x12)


def covers_the_screen(wid):
    """The window's box once it covers the whole 1920 x 1080 screen, else None."""
    box = window_box(wid)
    return box if box and box[2] * box[3] >= 0.99 * 1920 * 1080 else None


class Popup(ProgramTest):
    def ring(self, **extra):
        d, hm = overdue()
        a = alarm("aaaaaaaaaaaa", d, hm, title="Board review", priority="High",
                  details="Bring the Q3 figures and the signed minutes.", location="Room 4",
                  **extra)
        p = self.program({"alarms": [a], "notes": [], "settings": {}}).start()
        wids = p.wait_window("^Tockwell - Board review$")
        self.assertTrue(wids, "no popup")
        return p, wids[0]

    def setUp(self):
        super().setUp()
        self.screen = xpixels.Screen()
        self.addCleanup(self.screen.close)

    def frame(self):
        return self.screen.pixels([(3, 3)])[0]

    def in_phase(self, on, grab, timeout=10.0):
        """grab() run in the wanted blink phase (frame orange, or dark), checked on both sides."""
        want = ORANGE if on else BG_DEEP

        def in_it():
            if self.frame() == want:
                got = grab()
                if self.frame() == want:
                    return (got,)
            return None
        found = wait_for(in_it, timeout, interval=0.01)
        if not found:
            self.fail(f"never in the {'on' if on else 'off'} phase: {self.frame()}")
        return found[0]

    def footer(self):
        return xpixels.region(self.screen, 60, 1030, 640, 40)

    def done_button(self):
        """Centre and right edge of the MARK AS DONE body (teal to blue glass)."""
        rows = self.in_phase(True, lambda: xpixels.region(self.screen, 40, 900, 800, 150))
        xs, ys = [], []
        for j, row in enumerate(rows):
            for i, (r, g, b) in enumerate(row):
                if r < 140 and b > 180 and g > 90:
                    xs.append(40 + i)
                    ys.append(900 + j)
        self.assertTrue(xs, "MARK AS DONE not found")
        return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2, max(xs)

    def test_overdue_high_alarm_takes_the_screen_and_will_not_close(self):
        p, wid = self.ring()
        box = wait_for(lambda: covers_the_screen(wid), timeout=10)
        self.assertTrue(box, f"the popup does not cover the screen: {window_box(wid)}")
        print(f"popup covers {box[2] * box[3] / (1920 * 1080):.3%} of the screen")

        # Blinking: the frame is orange in the on phase, dark in the off phase, and
        # two looks one period (470 ms) apart differ.
        self.in_phase(True, self.frame)  # painted
        samples = []
        start = time.monotonic()
        while time.monotonic() - start < 2.5:  # the blink, sampled every 10 ms for 2.5 s
            samples.append((time.monotonic(), self.frame()))
            span(0.01)
        odd = [(round(t - start, 3), c) for t, c in samples if c not in (ORANGE, BG_DEEP)]
        self.assertEqual({c for _, c in samples}, {ORANGE, BG_DEEP}, (odd[:5], len(odd), len(samples)))
        flips = [t for (t, c), (_, prev) in zip(samples[1:], samples) if c != prev]
        periods = [b - a for a, b in zip(flips, flips[1:])]
        print(f"{len(flips)} flips in 2.5 s; phases of {[round(x * 1000) for x in periods]} ms")
        self.assertGreaterEqual(len(flips), 2)
        # From the middle of an on phase, so that one phase later is the middle of
        # the off phase and not a flip that a few ms of jitter can move either way.
        self.in_phase(False, self.frame)
        self.assertTrue(wait_for(lambda: self.frame() == ORANGE, timeout=2, interval=0.005))
        span(0.235)  # half a phase: the middle of the on phase
        first = self.frame()
        span(0.47)  # one phase later: the middle of the off phase
        self.assertNotEqual(self.frame(), first)
        for _ in range(8):
            img = screenshot(os.path.join(SHOTS, ".shot.png"))
            if img.getpixel((3, 3)) == ORANGE:
                img.save(os.path.join(SHOTS, "popup.png"))
                break

        if os.environ.get("PULSE_SERVER"):
            self.assertGreater(rms(listen(1.5)), 0.05, "no sound on the sink")

        # The footer's warning in the on phase, before and after each refusal: the
        # close request is answered once the warning has changed.
        before = self.in_phase(True, self.footer)
        subprocess.run(["wmctrl", "-c", "Tockwell - Board review"], timeout=10)
        after = wait_for(lambda: (lambda f: f if f != before else None)(self.in_phase(True, self.footer)),
                         timeout=10)
        self.assertTrue(after, "the warning did not change")
        self.assertTrue(p.windows("^Tockwell - Board review$"), "wmctrl -c closed it")
        for keys in (["key", "alt+F4"], ["key", "Escape"], ["key", "ctrl+w"]):
            xdotool("windowactivate", "--sync", wid)
            xdotool(*keys)
            # Nothing to wait for when nothing happens: the popup must stay for a while.
            self.assertTrue(stays(lambda: p.windows("^Tockwell - Board review$"), 0.8), f"{keys[1]} closed it")
        self.assertEqual(self.in_phase(True, self.footer), after)

        # Minimised, it comes back.
        xdotool("windowminimize", "--sync", wid)
        self.assertTrue(wait_for(lambda: p.windows("^Tockwell - Board review$"), timeout=3),
                        "a minimised popup stayed away")

        # A window put above it is covered again within a second.
        cover = subprocess.Popen(["xmessage", "-title", "Cover", "-geometry", "900x700+200+150", "cover"])
        try:
            cw = wait_for(lambda: xdotool("search", "--onlyvisible", "--name", "^Cover$").split(), timeout=5)
            self.assertTrue(cw)
            subprocess.run(["wmctrl", "-r", "Cover", "-b", "add,above"], timeout=10)
            popup_id, cover_id = int(wid), int(cw[0])

            def order():
                st = stacking()
                if popup_id in st and cover_id in st:
                    return "popup" if st.index(popup_id) > st.index(cover_id) else "cover"
                return None

            xdotool("windowactivate", cw[0])
            xdotool("windowraise", cw[0])
            self.assertTrue(wait_for(lambda: order() == "cover", timeout=5, interval=0.01),
                            "the other window never came above")
            covered = time.monotonic()
            self.assertTrue(wait_for(lambda: order() == "popup", timeout=5, interval=0.01),
                            "the popup stayed under the other window")
            took = time.monotonic() - covered
            print(f"on top again after {took:.2f} s")
            # Raised every 900 ms; the margin is for a busy machine.
            self.assertLess(took, 2.0)
        finally:
            cover.kill()
            cover.wait()

        # MARK AS DONE, then yes.
        x, y, _ = self.done_button()
        xdotool("mousemove", str(x), str(y), "click", "1")
        q = p.wait_window("^Confirm$", timeout=5)
        self.assertTrue(q, "no confirmation question")
        xdotool("windowactivate", "--sync", q[0])
        xdotool("key", "Return")
        self.assertTrue(wait_for(lambda: (p.alarm("aaaaaaaaaaaa") or {}).get("done") is True, timeout=5),
                        p.alarm("aaaaaaaaaaaa"))
        a = p.alarm("aaaaaaaaaaaa")
        self.assertFalse(a["enabled"])
        self.assertTrue(wait_for(lambda: not p.windows("^Tockwell - Board review$"), timeout=5),
                        "the popup stayed")
        if os.environ.get("PULSE_SERVER"):
            # Silent soon after, and it stays silent.
            self.assertTrue(wait_for(lambda: rms(listen(0.3)) < 0.01, timeout=5), "the sound went on")
            self.assertLess(rms(listen(1.0)), 0.01, "the sound came back")

    def test_snooze_five_minutes(self):
        p, wid = self.ring()
        _, y, right = self.done_button()
        # "Snooze 5 min" starts past the done button's glow (8 px) and 10 px of space.
        pressed = datetime.datetime.now()
        xdotool("mousemove", str(right + 8 + 10 + 40), str(y), "click", "1")
        self.assertTrue(wait_for(lambda: (p.alarm("aaaaaaaaaaaa") or {}).get("snooze_until"), timeout=5))
        until = datetime.datetime.fromisoformat(p.alarm("aaaaaaaaaaaa")["snooze_until"])
        gap = (until - pressed).total_seconds()
        print(f"snoozed for {gap:.1f} s")
        self.assertTrue(295 <= gap <= 305, gap)
        self.assertTrue(wait_for(lambda: not p.windows("^Tockwell - Board review$"), timeout=5))

    def test_snoozed_alarm_rings_again_at_its_snooze_time(self):
        now = datetime.datetime.now().replace(microsecond=0)
        d, hm = stamp(now - datetime.timedelta(minutes=10))
        until = now + datetime.timedelta(seconds=4)
        a = alarm("bbbbbbbbbbbb", d, hm, title="Call back", last_fired=(now - datetime.timedelta(minutes=5))
                  .isoformat(), snooze_until=until.isoformat())
        p = self.program({"alarms": [a], "notes": [], "settings": {}}).start()
        self.assertTrue(p.wait_window("^" + MAIN_TITLE))
        self.assertFalse(p.windows("^Tockwell - Call back$"), "rang before its snooze time")
        self.assertTrue(p.wait_window("^Tockwell - Call back$", timeout=10), "did not ring again")
        self.assertGreaterEqual(datetime.datetime.now(), until)

    def test_main_window_with_a_few_alarms(self):
        now = datetime.datetime.now()
        alarms = []
        for i, (hours, title, cat, pri, rep) in enumerate([
                (2, "Dentist appointment", "Personal", "Normal", "Once"),
                (5, "Pay the electricity bill", "Payment", "High", "Monthly"),
                (26, "Physics lecture", "Class", "Critical", "Weekly"),
                (30, "<b>Call</b> the bank", "Call", "Normal", "Daily")]):
            d, hm = stamp(now + datetime.timedelta(hours=hours))
            alarms.append(alarm(f"{i:012d}", d, hm, title=title, category=cat, priority=pri, repeat=rep,
                                details="Ask about the new account." if i == 3 else "",
                                location="Clinic, 2nd floor" if i == 0 else ""))
        alarms[2]["enabled"] = False
        p = self.program({"alarms": alarms, "notes": [], "settings": {}}).start()
        wid, _ = self.main_window(p)
        xdotool("windowactivate", "--sync", wid)
        self.assertTrue(wait_steady(lambda: page_pixels(wid, os.path.join(p.root, "page.png"))),
                        "the page never settled")
        screenshot(os.path.join(SHOTS, "main_window.png"), wid)


if __name__ == "__main__":
    unittest.main(verbosity=2)

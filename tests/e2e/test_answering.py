"""A ringing alarm can always be answered, by mouse and by keyboard, whatever
else the program has open: real X input on the real binary."""
import datetime
import os
import shutil
import subprocess
import tempfile
import unittest

import harness
from harness import (MAIN_TITLE, ProgramTest, active_window, alarm, click_check_for_updates, overdue, stamp,
                     stays, wait_for, window_box, window_geometry, xdotool)

SHOTS = os.environ.get("TOCKWELL_SHOTS", "")


def screenshot(where):
    return harness.screenshot(os.path.join(where, "shot.png"))


def done_button(where):
    """Centre and right edge of the MARK AS DONE body, found by its teal rows."""
    img = screenshot(where)
    rows = {}
    for y in range(860, 1070, 2):
        xs = [x for x in range(20, 900, 2) if (lambda c: c[0] < 140 and c[1] > 90 and c[2] > 180)(img.getpixel((x, y)))]
        if len(xs) > 40:  # a body, not a one-pixel caret
            rows[y] = xs
    if not rows:
        return None
    ys = sorted(rows)
    xs = [x for y in ys for x in rows[y]]
    return (min(xs) + max(xs)) // 2, (ys[0] + ys[-1]) // 2, max(xs)


def footer_ink(where):
    """How many pixels of the popup's footer line differ from its background: the
    shape of the warning text, whatever the blink phase."""
    img = screenshot(where).crop((60, 1030, 700, 1070))
    counts = img.getcolors(img.width * img.height)
    background = max(counts)[1]
    return sum(n for n, c in counts if sum(abs(a - b) for a, b in zip(c, background)) > 60)


class Answering(ProgramTest):
    def overdue(self, title="Answer me", **settings):
        d, hm = overdue()
        return {"alarms": [alarm("aaaaaaaaaaaa", d, hm, title=title, category="Other")], "notes": [],
                "settings": settings}

    def popup(self, p, title="Answer me", timeout=15.0):
        wids = p.wait_window("^Tockwell - " + title + "$", timeout=timeout)
        self.assertTrue(wids, "no popup")
        self.assertTrue(wait_for(lambda: done_button(p.root), timeout=10), "MARK AS DONE not on screen")
        return wids[0]

    def snoozed_alarm(self, seconds):
        """An alarm that rang before and falls due again a few seconds after start."""
        d, hm = stamp(datetime.datetime.now() - datetime.timedelta(minutes=10))
        until = (datetime.datetime.now() + datetime.timedelta(seconds=seconds)).replace(microsecond=0)
        return alarm("aaaaaaaaaaaa", d, hm, title="Answer me", category="Other",
                     last_fired=d + "T" + hm + ":00", snooze_until=until.isoformat()), until

    def snooze_past_the_question(self, p, question, until):
        """With the question open, the popup arrives; one click on "Snooze 5 min" answers it."""
        self.popup(p, timeout=40)
        self.assertTrue(p.windows(question), "the question went away")
        _, y, right = done_button(p.root)
        xdotool("mousemove", str(right + 8 + 10 + 40), str(y), "click", "1")
        self.assertTrue(wait_for(lambda: (p.alarm("aaaaaaaaaaaa") or {}).get("snooze_until") != until.isoformat()
                                 and (p.alarm("aaaaaaaaaaaa") or {}).get("snooze_until"), timeout=5),
                        "one click did not snooze")
        self.assertTrue(wait_for(lambda: not p.windows("^Tockwell - Answer me$"), timeout=5), "popup stayed")
        # The question is still there, and still answers.
        self.assertTrue(p.windows(question))
        self.assertIsNone(p.proc.poll())

    def test_a_question_box_on_the_main_window_leaves_the_popup_clickable(self):
        a, until = self.snoozed_alarm(8)
        p = self.program({"alarms": [a], "notes": [], "settings": {"close_to_tray": False}}).start()
        main = p.wait_window("^" + MAIN_TITLE)
        self.assertTrue(main, "no main window")
        subprocess.run(["wmctrl", "-i", "-c", main[0]], timeout=10)
        self.assertTrue(p.wait_window("^Close Tockwell$"), "no question")
        self.snooze_past_the_question(p, "^Close Tockwell$", until)

    def test_b_the_update_question_leaves_the_popup_clickable(self):
        share = tempfile.mkdtemp(prefix="tockwell-share-")
        self.addCleanup(shutil.rmtree, share, True)
        with open(os.path.join(share, "version.txt"), "w", encoding="utf-8") as f:
            f.write("9.9.9\nA newer one.\n")
        a, until = self.snoozed_alarm(30)
        p = self.program({"alarms": [a], "notes": [],
                          "settings": {"update_source": share, "auto_update": True}}).start()
        _, box = self.main_window(p)
        self.assertTrue(click_check_for_updates(box, os.path.join(p.root, "shot.png")),
                        "no Check for updates button")
        self.assertTrue(p.wait_window("^Update available$", timeout=20), "no update question")
        self.snooze_past_the_question(p, "^Update available$", until)

    def test_keyboard_alone_answers_the_popup(self):
        p = self.program(self.overdue()).start()
        wid = self.popup(p)
        # No activation by hand: the popup takes the keys by itself.
        self.assertTrue(wait_for(lambda: active_window() == wid, timeout=10), "the popup is not active")
        x, y, right = done_button(p.root)
        ring = (x - (right - x) - 20, y - 40, right + 20, y + 40)  # the button and its glow margin
        unfocused = screenshot(p.root).crop(ring).tobytes()
        xdotool("key", "Tab")
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            wait_for(lambda: screenshot(p.root).crop(ring).tobytes() != unfocused, timeout=10)  # the focus ring
            screenshot(p.root).save(os.path.join(SHOTS, "popup-focus-on-done.png"))
        xdotool("key", "Return")
        confirm = p.wait_window("^Confirm$", timeout=10)
        self.assertTrue(confirm, "Enter on MARK AS DONE asked nothing")
        # No activation by hand: the question must get the keys by itself.
        self.assertTrue(wait_for(lambda: active_window() == confirm[0], timeout=10), "the question is not active")
        xdotool("key", "Return")
        self.assertTrue(wait_for(lambda: (p.alarm("aaaaaaaaaaaa") or {}).get("done"), timeout=10),
                        "done not written")
        self.assertTrue(wait_for(lambda: not p.windows("^Tockwell - Answer me$"), timeout=5), "popup stayed")

    def test_escape_ctrl_w_and_alt_f4_change_nothing(self):
        p = self.program(self.overdue()).start()
        self.popup(p)
        before = footer_ink(p.root)
        for key in ("Escape", "ctrl+w", "alt+F4"):
            xdotool("key", key)
            # Nothing to wait for when nothing happens: the popup must stay for a while.
            self.assertTrue(stays(lambda: p.windows("^Tockwell - Answer me$"), 0.6), key + " closed it")
        after = footer_ink(p.root)
        self.assertLess(abs(after - before), 0.1 * before + 20, (before, after))
        self.assertFalse((p.alarm("aaaaaaaaaaaa") or {}).get("done"))

    def test_a_read_only_data_folder_shows_not_saved(self):
        p = self.program(self.overdue(fullscreen=False))
        p.start()
        wids = p.wait_window("^Tockwell - Answer me$")
        self.assertTrue(wids, "no popup")
        with open(p.data_file, encoding="utf-8") as f:
            before = f.read()
        try:
            subprocess.run(["mount", "--bind", p.data_dir, p.data_dir], check=True, capture_output=True)
        except (OSError, subprocess.CalledProcessError) as e:
            self.skipTest(f"cannot make the data folder read-only here (bind mount refused: {e})")
        try:
            r = subprocess.run(["mount", "-o", "remount,bind,ro", p.data_dir], capture_output=True)
            if r.returncode != 0:
                self.skipTest("cannot make the data folder read-only here (read-only remount refused)")
            # The windowed popup: its snooze button found by the same teal search.
            found = wait_for(lambda: self.windowed_snooze(p, wids[0]), timeout=10)
            self.assertTrue(found, "no snooze button")
            xdotool("mousemove", str(found[0]), str(found[1]), "click", "1")
            self.assertTrue(p.wait_window("^Could not save$", timeout=10), "no failure box")
            self.assertTrue(wait_for(lambda: not p.windows("^Tockwell - Answer me$"), timeout=5))
            main = p.wait_window("^" + MAIN_TITLE)
            self.assertTrue(main)
            self.assertTrue(wait_for(lambda: self.red_status(p, main[0]), timeout=10), "no red Not saved line")
            with open(p.data_file, encoding="utf-8") as f:
                self.assertEqual(f.read(), before)
        finally:
            subprocess.run(["umount", p.data_dir], capture_output=True)

    @staticmethod
    def windowed_snooze(p, wid):
        wx, wy, _, wh = window_box(wid)
        img = screenshot(p.root)
        best = None
        for y in range(wy + wh - 200, wy + wh, 2):
            xs = [x for x in range(wx, wx + 500, 2)
                  if (lambda c: c[0] < 140 and c[1] > 90 and c[2] > 180)(img.getpixel((x, y)))]
            if len(xs) > 40:
                best = (max(xs) + 8 + 10 + 40, y)
        return best

    @staticmethod
    def red_status(p, wid):
        # The inside as the X server has it: xdotool's box is off by the frame under openbox.
        wx, wy, _, wh = harness.window_geometry(wid) or window_box(wid)
        img = screenshot(p.root)
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            img.save(os.path.join(SHOTS, "not-saved.png"))
        y0 = min(wy + wh, img.height) - 30
        red = 0
        for y in range(max(0, y0), y0 + 30):
            for x in range(max(0, wx), min(wx + 600, img.width), 2):
                r, gr, b = img.getpixel((x, y))
                red += r > 200 and gr < 140 and b < 140
        return red > 20


if __name__ == "__main__":
    unittest.main(verbosity=2)

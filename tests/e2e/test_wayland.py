"""A Wayland session as GNOME and KDE start programs (WAYLAND_DISPLAY and an
Xwayland DISPLAY both set), and a Wayland session with no X server at all: the
real binary under weston, whose output is a window on a private Xvfb, so what the
compositor shows is read from there."""
import os
import re
import shutil
import subprocess
import time
import tempfile
import unittest

from harness import MAIN_TITLE, ProgramTest, alarm, overdue, wait_for, window_geometry

NOTICE = "Wayland lets no window stay above the others"
ORANGE = (0xFF, 0x9F, 0x2F)


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


class Wayland(ProgramTest):
    def setUp(self):
        super().setUp()
        if not shutil.which("weston"):
            self.skipTest("needs weston")
        self.tmp = tempfile.mkdtemp(prefix="tockwell-weston-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        run = os.path.join(self.tmp, "run")
        os.makedirs(run, mode=0o700)
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                                 "-noreset"], pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        self.addCleanup(lambda: (xvfb.kill(), xvfb.wait()))
        with os.fdopen(r) as f:
            self.outer = ":" + f.readline().strip()
        log = os.path.join(self.tmp, "weston.log")
        weston = subprocess.Popen(["weston", "--backend=x11-backend.so", "--use-pixman", "--socket=tockwell-test",
                                   "--width=1920", "--height=1080", "--xwayland", "--idle-time=0", f"--log={log}"],
                                  env=dict(os.environ, DISPLAY=self.outer, XDG_RUNTIME_DIR=run),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (weston.kill(), weston.wait()))
        found = wait_for(lambda: re.search(r"listening on display (:\d+)", read(log)), timeout=15)
        self.assertTrue(found, "weston started no Xwayland: " + read(log)[-500:])
        self.xwayland = found.group(1)
        self.socket = os.path.join(run, "tockwell-test")
        self.assertTrue(wait_for(lambda: os.path.exists(self.socket), timeout=10), "no Wayland socket")

    def start(self, x11, extra=None):
        d, hm = overdue()
        p = self.program({"alarms": [alarm("aaaaaaaaaaaa", d, hm, title="Session test")], "notes": [],
                          "settings": {"startup_done": True}})
        plain = p.env

        def env():
            e = plain()
            e.pop("QT_QPA_PLATFORM", None)  # as a desktop session starts programs
            e["WAYLAND_DISPLAY"] = self.socket
            if x11:
                e["DISPLAY"] = self.xwayland
            else:
                e.pop("DISPLAY", None)
            e.update(extra or {})
            return e
        p.env = env
        return p.start()

    def x(self, *args):
        return subprocess.run(list(args), capture_output=True, text=True, timeout=20,
                              env=dict(os.environ, DISPLAY=self.xwayland)).stdout.strip()

    def shown(self, points):
        """What the compositor shows at those points, read from its output window."""
        from PIL import Image
        shot = os.path.join(self.tmp, "shot.png")
        subprocess.run(["import", "-window", "root", shot], env=dict(os.environ, DISPLAY=self.outer),
                       capture_output=True, timeout=30)
        with Image.open(shot) as img:
            rgb = img.convert("RGB")
            return [rgb.getpixel(q) for q in points]

    def popup_shown(self, points):
        """Every point shows the popup: its dark page or its frame in either phase."""
        def popup_colour(c):
            return max(c) < 90 or c == ORANGE
        return all(popup_colour(c) for c in self.shown(points))

    def never_hidden_long(self, points, seconds, longest):
        """Over the span, the popup is never hidden at those points for longer than longest."""
        end = time.monotonic() + seconds
        hidden_since = None
        while time.monotonic() < end:
            now = time.monotonic()
            if self.popup_shown(points):
                hidden_since = None
            elif hidden_since is None:
                hidden_since = now
            elif now - hidden_since > longest:
                return False
            time.sleep(0.05)
        return True

    def test_with_xwayland_the_popup_runs_on_x11_full_screen_with_the_focus_and_on_top(self):
        p = self.start(x11=True)
        popup = wait_for(lambda: self.x("xdotool", "search", "--onlyvisible", "--name", "^Tockwell - Session test$"),
                         timeout=15)
        self.assertTrue(popup, "no popup on the X server: " + read(p.stderr_path)[-500:])
        popup = popup.split()[0]
        self.assertTrue(self.x("xdotool", "search", "--onlyvisible", "--name", "^" + MAIN_TITLE))
        self.assertNotIn(NOTICE, read(p.stderr_path))
        self.assertTrue(wait_for(lambda: window_geometry(popup, self.xwayland) == (0, 0, 1920, 1080), timeout=10),
                        f"not full screen: {window_geometry(popup, self.xwayland)}")
        self.assertTrue(wait_for(lambda: self.x("xdotool", "getwindowfocus") == popup, timeout=10),
                        "the popup does not hold the X input focus")
        # Clear of weston's pointer, which starts at the top left corner; the top row is
        # where its panel would show.
        corners = [(60, 10), (1915, 5), (960, 540), (5, 1075), (1915, 1075)]
        self.assertTrue(wait_for(lambda: self.popup_shown(corners), timeout=10),
                        f"the compositor does not show the popup over everything: {self.shown(corners)}")

        # A window opened afterwards does not stay above it.
        other = subprocess.Popen(["xmessage", "-title", "Cover", "-geometry", "900x700+200+150", "cover"],
                                 env=dict(os.environ, DISPLAY=self.xwayland), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (other.kill(), other.wait()))
        self.assertTrue(wait_for(lambda: self.x("xdotool", "search", "--onlyvisible", "--name", "^Cover$"),
                                 timeout=10), "xmessage did not open")
        inside = [(600, 500), (1000, 300)]
        self.assertTrue(wait_for(lambda: self.popup_shown(inside), timeout=10),
                        f"the other window stayed above the popup: {self.shown(inside)}")
        # The popup asks again for full screen now and then while the other window
        # keeps the focus, which shows that window for a moment: it must never stay.
        self.assertTrue(self.never_hidden_long(inside, 6.0, 0.6), "the other window came back above it")
        # Whatever window the compositor gave the focus, the keys answer the popup.
        subprocess.run(["xdotool", "key", "--delay", "60", "Tab", "Tab", "Return"], timeout=20,
                       env=dict(os.environ, DISPLAY=self.xwayland))
        self.assertTrue(wait_for(lambda: (p.alarm("aaaaaaaaaaaa") or {}).get("snooze_until"), timeout=10),
                        "the keys did not reach the popup (Tab, Tab, Return snoozes it)")

    def test_natively_the_popup_asks_for_full_screen_and_says_what_it_cannot_do(self):
        p = self.start(x11=False, extra={"WAYLAND_DEBUG": "1"})
        self.assertTrue(wait_for(lambda: "set_fullscreen" in read(p.stderr_path), timeout=20),
                        "no xdg_toplevel.set_fullscreen: " + read(p.stderr_path)[-800:])
        log = read(p.stderr_path)
        self.assertIn(NOTICE, log)
        self.assertEqual(sum(NOTICE in line for line in log.splitlines()), 1)
        self.assertIsNone(p.proc.poll())


if __name__ == "__main__":
    unittest.main(verbosity=2)

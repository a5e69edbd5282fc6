"""The tray icon, closing to the tray, and start at login, with the real binary."""
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import BINARY, MAIN_TITLE, Program, ProgramTest, alarm, overdue, stays, wait_for, window_geometry

HERE = os.path.dirname(os.path.abspath(__file__))
EMPTY = {"alarms": [], "notes": [], "settings": {"startup_done": True}}


def run(args, display=None):
    env = dict(os.environ)
    if display:
        env["DISPLAY"] = display
    return subprocess.run(args, capture_output=True, text=True, env=env).stdout.strip()


class Desktop:
    """The X windows of one program on one display."""

    def __init__(self, program, display=None):
        self.program = program
        self.display = display

    def windows(self, name=".*"):
        pid = str(self.program.proc.pid)
        out = run(["xdotool", "search", "--all", "--onlyvisible", "--pid", pid, "--name", name], self.display)
        return [w for w in out.split() if w]

    def named_tockwell(self):
        """The visible windows titled exactly "Tockwell": the tray icon, its menu, a balloon."""
        # Not by --name: xdotool's combined search misses the icon's window.
        out = run(["xdotool", "search", "--onlyvisible", "--pid", str(self.program.proc.pid)], self.display)
        return [w for w in out.split() if run(["xdotool", "getwindowname", w], self.display) == "Tockwell"]

    def tray_icon(self, timeout=10.0):
        def find():
            for w in self.named_tockwell():
                g = window_geometry(w, self.display)
                if g and g[2] <= 64 and g[3] <= 64:
                    return w
            return None
        return wait_for(find, timeout)

    def others_named_tockwell(self, icon):
        return [w for w in self.named_tockwell() if w != icon]

    def main_window(self, timeout=10.0):
        found = wait_for(lambda: self.windows("^" + MAIN_TITLE), timeout)
        return found[0] if found else None

    def close(self, wid):
        # Through the window manager, as the title bar's close button does.
        run(["wmctrl", "-i", "-c", wid], self.display)

    def click_icon(self, icon, button):
        # Sent to the icon's own window: a full-screen popup may cover the tray.
        run(["xdotool", "click", "--window", icon, str(button)], self.display)

    def key(self, *keys):
        run(["xdotool", "key", *keys], self.display)


class WithTrayHost(ProgramTest):
    def test_quit_from_the_tray_menu_ends_the_program_with_a_popup_open(self):
        d, hm = overdue(5)
        p = self.program({"alarms": [alarm("aaaaaaaaaaaa", d, hm, title="Ringing")],
                          "notes": [], "settings": {"startup_done": True}}).start()
        d = Desktop(p)
        self.assertTrue(p.wait_window("^Tockwell - Ringing$"), "no popup")
        icon = d.tray_icon()
        self.assertTrue(icon, "no tray icon")
        self.assertEqual(window_geometry(icon)[2:], (24, 24))  # the size wmdocker gives it
        d.click_icon(icon, 3)
        menu = wait_for(lambda: d.others_named_tockwell(icon))
        self.assertTrue(menu, "no tray menu")
        d.key("Up", "Return")  # the last item: "Quit"
        self.assertTrue(wait_for(lambda: p.proc.poll() is not None, 10), "Quit did not end the program")
        self.assertEqual(p.proc.returncode, 0)

    def test_closing_hides_to_the_tray_and_hints_once(self):
        p = self.program(EMPTY).start()
        d = Desktop(p)
        main = d.main_window()
        self.assertTrue(main)
        icon = d.tray_icon()
        self.assertTrue(icon, "no tray icon")

        placed = window_geometry(main, d.display)
        d.close(main)
        self.assertTrue(wait_for(lambda: not d.windows("^" + MAIN_TITLE)), "the window did not hide")
        self.assertTrue(wait_for(lambda: d.others_named_tockwell(icon)), "no hint balloon")
        self.assertIsNone(p.proc.poll())

        # A click on the icon brings the window back ("Open Tockwell"), where it was.
        d.click_icon(icon, 1)
        main = d.main_window()
        self.assertTrue(main, "the icon did not show the window")
        self.assertTrue(wait_for(lambda: window_geometry(main, d.display) == placed, 5),
                        f"the window came back at {window_geometry(main, d.display)}, not {placed}")
        self.assertTrue(wait_for(lambda: not d.others_named_tockwell(icon), 15), "the balloon stayed")

        # The second close hides again, without a second hint.
        d.close(main)
        self.assertTrue(wait_for(lambda: not d.windows("^" + MAIN_TITLE)), "the window did not hide")
        # The first hint came within a moment of hiding; a second must not come at all.
        self.assertTrue(stays(lambda: not d.others_named_tockwell(icon), 1.5), "a second hint")
        self.assertIsNone(p.proc.poll())

    def test_new_alarm_from_the_tray_shows_the_hidden_window(self):
        p = self.program(EMPTY).start()
        d = Desktop(p)
        main = d.main_window()
        icon = d.tray_icon()
        self.assertTrue(main and icon)
        d.close(main)
        self.assertTrue(wait_for(lambda: not d.windows("^" + MAIN_TITLE)), "the window did not hide")
        before = set(wait_for(lambda: d.others_named_tockwell(icon)) or [])  # the hint balloon
        d.click_icon(icon, 3)
        self.assertTrue(wait_for(lambda: set(d.others_named_tockwell(icon)) - before), "no tray menu")
        d.key("Down", "Down", "Return")  # "Open Tockwell", then "New alarm"
        self.assertTrue(d.main_window(), "\"New alarm\" did not show the window")
        self.assertEqual(p.data()["alarms"], [])  # an editor opens; nothing is saved yet

    def test_first_run_writes_the_start_up_entry_once(self):
        root = tempfile.mkdtemp(prefix="tockwell-e2e-")
        self.addCleanup(shutil.rmtree, root, True)
        entry = os.path.join(root, "config", "autostart", "tockwell.desktop")

        first = self.program(root=root).start()
        self.assertTrue(wait_for(lambda: (first.data() or {}).get("settings", {}).get("startup_done")),
                        "startup_done not stored")
        with open(entry, encoding="utf-8") as f:
            text = f.read()
        self.assertIn('\nExec="%s"\n' % os.path.realpath(BINARY), text)
        first.stop()

        # The user removes it: it stays removed.
        os.remove(entry)
        again = self.program(root=root).start()
        self.assertTrue(again.wait_window("^" + MAIN_TITLE))
        # Not written again: watched for a while once the window is up.
        self.assertTrue(stays(lambda: not os.path.exists(entry), 1.0), "the entry came back")
        self.assertIs(again.data()["settings"]["startup_done"], True)


class PrivateDisplay:
    """An Xvfb with openbox and, on request, a tray host; stopped by process id."""

    def __init__(self):
        self.procs = []
        read_end, write_end = os.pipe()
        self.procs.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x900x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write_end)
        with os.fdopen(read_end) as r:
            number = r.readline().strip()  # Xvfb writes its display number once it is ready
        if not number:
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number
        self._start(["openbox", "--sm-disable"], lambda: subprocess.run(
            ["wmctrl", "-m"], env=self.env(), capture_output=True).returncode == 0)

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        return env

    def _start(self, args, ready):
        self.procs.append(subprocess.Popen(args, env=self.env(), stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL))
        if not wait_for(ready, 10):
            raise RuntimeError(args[0] + " did not start")

    def has_tray(self):
        return subprocess.run(["/usr/bin/python3", os.path.join(HERE, "tools", "tray_owner.py")],
                              env=self.env()).returncode == 0

    def start_tray_host(self):
        self._start(["wmdocker"], self.has_tray)

    def stop(self):
        for proc in reversed(self.procs):
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        self.procs = []


class ProgramOn(Program):
    def __init__(self, display, *args, **kw):
        super().__init__(*args, **kw)
        self.display = display

    def env(self):
        env = super().env()
        env["DISPLAY"] = self.display
        return env


class WithoutTrayHost(ProgramTest):
    def test_closing_asks_until_a_tray_host_comes(self):
        x = PrivateDisplay()
        self.addCleanup(x.stop)
        self.assertFalse(x.has_tray())
        p = ProgramOn(x.name, EMPTY)
        self.programs.append(p)
        p.start()
        d = Desktop(p, x.name)
        main = d.main_window()
        self.assertTrue(main)

        d.close(main)
        question = wait_for(lambda: d.windows("^Close Tockwell$"))
        self.assertTrue(question, "no \"Close Tockwell\" question")
        d.key("Escape")  # No
        self.assertTrue(wait_for(lambda: not d.windows("^Close Tockwell$")))
        self.assertTrue(d.windows("^" + MAIN_TITLE), "the window went away after No")
        self.assertIsNone(p.proc.poll())

        # The tray host comes up late, as it may at logon: the icon follows.
        x.start_tray_host()
        icon = d.tray_icon(timeout=10)
        self.assertTrue(icon, "no tray icon after the tray host came")
        d.close(main)
        self.assertTrue(wait_for(lambda: not d.windows("^" + MAIN_TITLE)), "the window did not hide")
        self.assertEqual(d.windows("^Close Tockwell$"), [])
        self.assertIsNone(p.proc.poll())


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""Under Wine the tray icon is docked in the X tray (Wine's system tray), and its
menu's "Quit" ends the program."""
import unittest

from harness import wait_for, window_geometry, xdotool
from wine_harness import MAIN_TITLE, WineTest


def program_windows():
    """The visible X windows of the Windows program (Wine names their class after the exe)."""
    out = xdotool("search", "--onlyvisible", "--class", "tockwell.exe")
    return [w for w in out.split() if w]


def tray_icon():
    # Wine's system tray lives in the prefix's explorer.exe, which docks each icon.
    out = xdotool("search", "--class", "explorer.exe")
    for w in out.split():
        g = window_geometry(w)
        if g and g[2] <= 64 and g[3] <= 64:
            return w
    return None


class Tray(WineTest):
    def test_icon_in_the_tray_and_quit_from_its_menu(self):
        p = self.program({"alarms": [], "notes": [], "settings": {"startup_done": True}}).start()
        self.assertTrue(p.wait_window(MAIN_TITLE), "no main window")
        icon = wait_for(tray_icon, 30, 0.2)
        self.assertTrue(icon, "no tray icon")
        before = set(program_windows())

        def open_menu():
            # A real click: Wine ignores clicks sent to one window. The icon may be docked
            # before the program listens to it, so a click that opens nothing is repeated.
            xdotool("mousemove", "--window", icon, "12", "12", "click", "3")
            return wait_for(lambda: set(program_windows()) - before, 3, 0.1)

        menu = wait_for(open_menu, 30, 0.5)
        self.assertTrue(menu, "no tray menu")
        xdotool("key", "Up", "Return")  # the last item: "Quit"
        self.assertTrue(wait_for(lambda: p.proc.poll() is not None, 20), "Quit did not end the program")
        self.assertEqual(p.proc.returncode, 0)


if __name__ == "__main__":
    unittest.main()

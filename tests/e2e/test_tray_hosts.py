"""Desktops with no tray, a tray that goes away, and the D-Bus tray
(StatusNotifierItem, as KDE and GNOME's AppIndicator extension offer it): the real
binary on a private X server, with a real host from Debian."""
import os
import re
import subprocess
import unittest

from harness import MAIN_TITLE, ProgramTest, stays, wait_for
from test_tray import EMPTY, Desktop, PrivateDisplay, ProgramOn


class SessionBus:
    """A private dbus-daemon; its address."""

    def __init__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", f"--print-address={w}"],
                                     pass_fds=(w,))
        os.close(w)
        with os.fdopen(r) as f:
            self.address = f.readline().strip()

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def gdbus(address, *args):
    r = subprocess.run(["gdbus", "call", "--address", address, *args], capture_output=True, text=True, timeout=10)
    return r.stdout or r.stderr


class ProgramOnBus(ProgramOn):
    def __init__(self, display, address, *args, **kw):
        super().__init__(display, *args, **kw)
        self.address = address

    def env(self):
        env = super().env()
        env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        return env


class TrayHosts(ProgramTest):
    def display(self):
        x = PrivateDisplay()
        self.addCleanup(x.stop)
        return x

    def test_enter_on_the_close_question_keeps_the_program_and_a_gone_tray_is_noticed(self):
        x = self.display()
        p = ProgramOn(x.name, EMPTY)
        self.programs.append(p)
        p.start()
        d = Desktop(p, x.name)
        main = d.main_window()
        self.assertTrue(main)
        d.close(main)
        question = wait_for(lambda: d.windows("^Close Tockwell$"))
        self.assertTrue(question, "no \"Close Tockwell\" question")
        d.key("Return")  # the default answer
        self.assertTrue(wait_for(lambda: not d.windows("^Close Tockwell$")), "the question stayed")
        self.assertTrue(stays(lambda: p.proc.poll() is None, 1.0), "Enter quit the program")
        self.assertTrue(d.windows("^" + MAIN_TITLE), "the window went away")

        # A tray host that comes and goes again: closing asks once more.
        x.start_tray_host()
        self.assertTrue(d.tray_icon(timeout=10), "no tray icon")
        host = x.procs.pop()
        host.terminate()
        host.wait(5)
        self.assertFalse(x.has_tray())
        d.close(main)
        self.assertTrue(wait_for(lambda: d.windows("^Close Tockwell$")),
                        "closing hid the window with no tray to bring it back")
        self.assertTrue(d.windows("^" + MAIN_TITLE))

    def test_the_d_bus_tray_shows_the_icon_and_its_quit_ends_the_program(self):
        for tool in ("status-notifier-watcher", "gtk-sni-tray-standalone", "gdbus"):
            if subprocess.run(["which", tool], capture_output=True).returncode != 0:
                self.skipTest(f"needs {tool}")
        x = self.display()
        bus = SessionBus()
        self.addCleanup(bus.stop)
        env = dict(x.env(), DBUS_SESSION_BUS_ADDRESS=bus.address)
        for args in (["status-notifier-watcher"], ["gtk-sni-tray-standalone", "--bottom"]):
            proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.addCleanup(lambda proc=proc: (proc.kill(), proc.wait()))
        watcher = ["--dest", "org.kde.StatusNotifierWatcher", "--object-path", "/StatusNotifierWatcher",
                   "--method", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher"]
        self.assertTrue(wait_for(lambda: "true" in gdbus(bus.address, *watcher, "IsStatusNotifierHostRegistered"),
                                 timeout=15), "the standalone tray did not register as a host")

        p = ProgramOnBus(x.name, bus.address, EMPTY)
        self.programs.append(p)
        p.start()
        items = wait_for(lambda: re.findall(r"'([^']+)'", gdbus(bus.address, *watcher,
                                                                "RegisteredStatusNotifierItems")), timeout=15)
        self.assertTrue(items, "no tray icon reached the watcher")
        print(f"items on the watcher: {items}")
        service, _, path = items[0].partition("/")
        path = "/" + path if path else "/StatusNotifierItem"
        menu_path = re.search(r"objectpath '([^']+)'", gdbus(bus.address, "--dest", service, "--object-path", path,
                                                               "--method", "org.freedesktop.DBus.Properties.Get",
                                                               "org.kde.StatusNotifierItem", "Menu"))
        self.assertTrue(menu_path, "the icon has no menu")
        layout = gdbus(bus.address, "--dest", service, "--object-path", menu_path.group(1), "--method",
                       "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "@as []")
        quit_id = re.search(r"\((\d+), \{[^}]*'label': <'Quit'>", layout)
        self.assertTrue(quit_id, f"no Quit in the menu: {layout[:400]}")
        gdbus(bus.address, "--dest", service, "--object-path", menu_path.group(1), "--method",
              "com.canonical.dbusmenu.Event", quit_id.group(1), "clicked", "<0>", "0")
        self.assertTrue(wait_for(lambda: p.proc.poll() is not None, timeout=10), "Quit did not end the program")


if __name__ == "__main__":
    unittest.main(verbosity=2)

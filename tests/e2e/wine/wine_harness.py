"""Runs the cross-built Tockwell.exe under Wine, in the prefix and the desktop session
that the test command set up (WINEPREFIX, DISPLAY, PULSE_SERVER)."""
import datetime
import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import wait_for, xdotool

EXE = os.environ.get("TOCKWELL_EXE", "")
WINE = shutil.which("wine64", path="/usr/lib/wine") or shutil.which("wine") or "wine"
PREFIX = os.environ.get("WINEPREFIX", "")
MAIN_TITLE = "^Tockwell  -  "


def wineserver(*args):
    subprocess.run(["wineserver", *args], capture_output=True, timeout=60)


def startup_folder():
    users = os.path.join(PREFIX, "drive_c", "users")
    for user in os.listdir(users):
        d = os.path.join(users, user, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                         "Programs", "StartUp")
        if os.path.isdir(d):
            return d
    return None


def stamp(t):
    return t.strftime("%Y-%m-%d"), t.strftime("%H:%M")


def overdue(minutes=3):
    return stamp(datetime.datetime.now() - datetime.timedelta(minutes=minutes))


def window_geometry(wid):
    """(x, y, width, height) of a window's inside on the screen, or None when it is gone."""
    out = subprocess.run(["xwininfo", "-id", str(wid)], capture_output=True, text=True).stdout
    values = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    try:
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))
    except (KeyError, ValueError):
        return None


class WineProgram:
    """One installed copy: C:\\<folder>\\Tockwell.exe with its TockwellData beside it
    (the portable layout: the folder is writable)."""

    def __init__(self, data=None, exe=EXE):
        self.folder = tempfile.mkdtemp(prefix="tw", dir=os.path.join(PREFIX, "drive_c"))
        self.exe = os.path.join(self.folder, "Tockwell.exe")
        shutil.copyfile(exe, self.exe)
        self.data_dir = os.path.join(self.folder, "TockwellData")
        self.data_file = os.path.join(self.data_dir, "data.json")
        if data is not None:
            os.makedirs(self.data_dir)
            with open(self.data_file, "w", encoding="utf-8") as f:
                json.dump(data, f, indent=2)
        self.log = open(os.path.join(self.folder, "wine.log"), "ab")
        self.proc = None

    def env(self):
        env = dict(os.environ)
        env.setdefault("WINEDEBUG", "-all")
        return env

    def start(self):
        self.proc = subprocess.Popen([WINE, self.exe], env=self.env(), stdout=self.log, stderr=self.log,
                                     cwd=self.folder)
        return self

    def launch_again(self):
        return subprocess.run([WINE, self.exe], env=self.env(), stdout=self.log, stderr=self.log,
                              cwd=self.folder, timeout=60)

    def data(self):
        try:
            with open(self.data_file, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    @staticmethod
    def windows(name):
        out = xdotool("search", "--onlyvisible", "--name", name)
        return [w for w in out.split() if w]

    def wait_window(self, name, timeout=60.0):
        return wait_for(lambda: self.windows(name), timeout, interval=0.2)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(10)
        # Every Windows process of the prefix ends with its server.
        wineserver("-k")
        wineserver("-w")
        self.log.close()
        # Wine's report of a crash names the faulting address: keep it in the test's output.
        with open(self.log.name, errors="replace") as f:
            text = f.read()
        if "Unhandled" in text:
            print(text[-6000:])
        shutil.rmtree(self.folder, ignore_errors=True)


class WineTest(unittest.TestCase):
    def setUp(self):
        if not EXE or not PREFIX or not os.environ.get("DISPLAY"):
            self.skipTest("needs TOCKWELL_EXE, WINEPREFIX and a display")
        self.programs = []

    def tearDown(self):
        for p in self.programs:
            p.stop()

    def program(self, data=None, **kw):
        p = WineProgram(data, **kw)
        self.programs.append(p)
        return p

"""Runs the cross-built Tockwell.exe under Wine, in the prefix and the desktop session
that the test command set up (WINEPREFIX, DISPLAY, PULSE_SERVER)."""
import os
import shutil
import subprocess
import tempfile

from harness import DataFile, ProgramTest, wait_for, write_data, xdotool

EXE = os.environ.get("TOCKWELL_EXE", "")
WINE = shutil.which("wine64", path="/usr/lib/wine") or shutil.which("wine") or "wine"
PREFIX = os.environ.get("WINEPREFIX", "")
MAIN_TITLE = "^Tockwell  -  "


def wineserver(*args):
    subprocess.run(["wineserver", *args], capture_output=True, timeout=60)


def clocks_box(img, geometry):
    """Box of the header clocks' light pixels (the 24-hour tiles and every digit),
    relative to the window's inside: the right half of its top 150 pixels. None until
    the window has drawn itself."""
    x0, y0, w, h = geometry
    xs, ys = [], []
    for y in range(y0, y0 + min(150, h)):
        for x in range(x0 + w // 2, x0 + w):
            r, g, b = img.getpixel((x, y))
            if r > 200 and g > 200 and b > 200:
                xs.append(x - x0)
                ys.append(y - y0)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def startup_folder():
    users = os.path.join(PREFIX, "drive_c", "users")
    for user in os.listdir(users):
        d = os.path.join(users, user, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                         "Programs", "StartUp")
        if os.path.isdir(d):
            return d
    return None


def heap_warnings(log_text):
    return [line for line in log_text.splitlines() if "warn:heap" in line]


class WineProgram(DataFile):
    """One installed copy: C:\\<folder>\\Tockwell.exe with its TockwellData beside it
    (the portable layout: the folder is writable)."""

    def __init__(self, data=None, exe=EXE):
        self.folder = tempfile.mkdtemp(prefix="tw", dir=os.path.join(PREFIX, "drive_c"))
        self.exe = os.path.join(self.folder, "Tockwell.exe")
        shutil.copyfile(exe, self.exe)
        self.data_dir = os.path.join(self.folder, "TockwellData")
        self.data_file = os.path.join(self.data_dir, "data.json")
        if data is not None:
            write_data(self.data_file, data)
        self.log = open(os.path.join(self.folder, "wine.log"), "ab")
        self.proc = None
        self.heap_warnings = []

    def env(self):
        # Wine's heap checks report a free of freed or foreign memory on every start
        # that does one, not only on the starts where it happens to crash.
        return dict(os.environ, WINEDEBUG="-all,warn+heap")

    def start(self):
        self.proc = subprocess.Popen([WINE, self.exe], env=self.env(), stdout=self.log, stderr=self.log,
                                     cwd=self.folder)
        return self

    def launch_again(self):
        return subprocess.run([WINE, self.exe], env=self.env(), stdout=self.log, stderr=self.log,
                              cwd=self.folder, timeout=60)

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
        self.heap_warnings = heap_warnings(text)
        shutil.rmtree(self.folder, ignore_errors=True)


class WineTest(ProgramTest):
    program_class = WineProgram

    def missing(self):
        if not EXE or not PREFIX or not os.environ.get("DISPLAY"):
            return "needs TOCKWELL_EXE, WINEPREFIX and a display"
        return None

    def tearDown(self):
        super().tearDown()
        warnings = [w for p in self.programs for w in p.heap_warnings]
        self.assertEqual(warnings, [], "Wine reported heap faults")

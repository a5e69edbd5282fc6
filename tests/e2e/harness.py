"""Drives the real tockwell binary in the session started by the test command, and
the helpers every end-to-end test shares: waiting, X input, windows and pixels."""
import datetime
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import xpixels

BINARY = os.environ.get("TOCKWELL_BINARY", "")
MAIN_TITLE = "Tockwell  -  Vontrellis"


# ---- time ------------------------------------------------------------------

def wait_for(predicate, timeout=15.0, interval=0.05):
    """Polls until predicate() is truthy; returns its value, or None after timeout."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            return None
        time.sleep(interval)


def stays(predicate, seconds, interval=0.05):
    """True when predicate() holds on every look over a span: for what must NOT happen
    (a window that must stay, a second popup that must not come). The span is the test."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not predicate():
            return False
        time.sleep(interval)
    return bool(predicate())


def wait_steady(grab, timeout=15.0, span=0.4):
    """grab()'s value once two looks span seconds apart agree (a page painted and no
    longer changing); None when it never settles."""
    def settled():
        a = grab()
        time.sleep(span)
        b = grab()
        return (b,) if a is not None and a == b else None  # a tuple: a steady 0 is found too
    found = wait_for(settled, timeout, interval=0)
    return found[0] if found else None


def span(seconds):
    """Lets a span pass on purpose: a recording or a sampling window, or a time the
    behaviour under test is defined by. Never a wait for the program."""
    time.sleep(seconds)


def stamp(t):
    return t.strftime("%Y-%m-%d"), t.strftime("%H:%M")


def overdue(minutes=3):
    """Date and time of an alarm that fell due minutes ago."""
    return stamp(datetime.datetime.now() - datetime.timedelta(minutes=minutes))


# ---- X input and windows ---------------------------------------------------

def xdotool(*args):
    r = subprocess.run(["xdotool", *args], capture_output=True, text=True)
    return r.stdout.strip()


def window_name(wid):
    return xdotool("getwindowname", wid)


def click(x, y, button=1, repeat=1):
    # Repeated clicks are paced: wheel turns sent at once may be merged into one.
    xdotool("mousemove", str(int(x)), str(int(y)), "click", "--repeat", str(repeat), "--delay", "80", str(button))


def window_box(wid):
    """(x, y, width, height) of a window as xdotool places it, or None when it is gone."""
    out = xdotool("getwindowgeometry", "--shell", str(wid))
    g = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    try:
        return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])
    except (KeyError, ValueError):
        return None


def window_geometry(wid, display=None):
    """(x, y, width, height) of a window's inside on the screen, or None when it is gone."""
    env = dict(os.environ, DISPLAY=display) if display else None
    out = subprocess.run(["xwininfo", "-id", str(wid)], capture_output=True, text=True, env=env).stdout
    values = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    try:
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))
    except (KeyError, ValueError):
        return None


def stacking():
    """The window manager's client windows, bottom to top."""
    out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], capture_output=True,
                         text=True).stdout
    return [int(w.strip(","), 16) for w in out.split("#", 1)[-1].split() if w.strip(",")]


def on_top(wid):
    st = stacking()
    return bool(st) and st[-1] == int(wid)


def active_window():
    return xdotool("getactivewindow")


# ---- pixels ----------------------------------------------------------------

def screenshot(path, window="root"):
    """The screen (or one window) through ImageMagick, as an RGB image."""
    from PIL import Image
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    subprocess.run(["import", "-window", str(window), path], check=True, capture_output=True, timeout=30)
    with Image.open(path) as img:
        return img.convert("RGB")


def is_teal(c):
    """The accent of buttons and switches that are on."""
    return c[0] < 90 and c[1] > 170 and c[2] > 160


def teal_points(img, x0, y0, x1, y1, step=2):
    return [(i, j) for j in range(y0, y1, step) for i in range(x0, x1, step) if is_teal(img.getpixel((i, j)))]


def centre(points):
    return sum(q[0] for q in points) // len(points), sum(q[1] for q in points) // len(points)


def tall_teal_shapes(points, height=18):
    """The points grouped into rows of shapes at least height pixels tall (buttons, not text)."""
    runs = []
    for j in sorted({j for _, j in points}):
        if runs and j - runs[-1][-1] <= 4:
            runs[-1].append(j)
        else:
            runs.append([j])
    return [[q for q in points if r[0] <= q[1] <= r[-1]] for r in runs if r[-1] - r[0] >= height]


# ---- the main window's pages -----------------------------------------------

TABS = ("alarms", "calendar", "notes", "new", "settings")


def tab_point(box, tab):
    """The centre of a tab in the tab bar: five equal columns above the 30 px footer."""
    x, y, w, h = box
    return x + int(w * (TABS.index(tab) + 0.5) / 5), y + h - 30 - 41


def selected_tab(box):
    """The tab whose icon glows teal, once the page has been switched to; or None."""
    x, y, w, h = box
    screen = xpixels.Screen()
    try:
        looks = screen.pixels([(x + int(w * (i + 0.5) / 5) - 14, y + h - 102) for i in range(len(TABS))])
    finally:
        screen.close()
    lit = [TABS[i] for i, (r, g, b) in enumerate(looks) if g > 100 and g - r > 60]
    return lit[0] if len(lit) == 1 else None


def page_pixels(wid, path):
    """The main window's page (between the header, whose clocks tick, and the tab bar)
    as bytes once it is drawn, i.e. shows more than a few colours; else None."""
    img = screenshot(path, wid)
    w, h = img.size
    page = img.crop((0, h // 4, w, h - 30 - 82))
    return page.tobytes() if page.getcolors(50) is None else None


def open_tab(box, tab, timeout=15.0):
    """Clicks a tab and waits until the tab bar shows it chosen."""
    click(*tab_point(box, tab))
    return wait_for(lambda: selected_tab(box) == tab, timeout)


def click_check_for_updates(box, shot, timeout=60.0):
    """Settings tab, scrolled to its end, then the lowest teal button at the page's left:
    "Check for updates" (the version line under it is thinner teal text). Returns the
    point clicked, or None."""
    x, y, w, h = box
    if not open_tab(box, "settings"):
        return None
    xdotool("mousemove", str(x + w // 2), str(y + h // 2))

    def lowest_button():
        shapes = tall_teal_shapes(teal_points(screenshot(shot), x + 20, y + 250, x + 300, y + h - 150))
        return shapes[-1] if shapes else None

    # Scrolled until the button stays put over two more turns of the wheel: the page's end.
    looks = []

    def at_the_end():
        xdotool("click", "--repeat", "3", "--delay", "40", "5")
        looks.append(lowest_button())
        last = looks[-3:]
        return last[-1] if len(last) == 3 and last[0] and all(q and q[0] == last[0][0] for q in last) else None

    button = wait_for(at_the_end, timeout, interval=0)
    if not button:
        return None
    point = centre(button)
    click(*point)
    return point


def write_data(path, data):
    """A data file as the test wants it: JSON from a dict, or text as given (a damaged file)."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(data if isinstance(data, str) else json.dumps(data, indent=2, ensure_ascii=False))


class DataFile:
    """Reads a program's data.json (self.data_file) as the program last wrote it."""

    def data(self):
        try:
            with open(self.data_file, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def alarm(self, alarm_id):
        d = self.data()
        if not d:
            return None
        return next((a for a in d["alarms"] if a.get("id") == alarm_id), None)


class Program(DataFile):
    """One copy of the program with a private home, data folder and config."""

    def __init__(self, data=None, root=None):
        self.root = root or tempfile.mkdtemp(prefix="tockwell-e2e-")
        self.own_root = root is None
        for d in ("home", "config", "data", "run", "tmp", "appdata"):
            os.makedirs(os.path.join(self.root, d), exist_ok=True)
        os.chmod(os.path.join(self.root, "run"), 0o700)
        self.data_dir = os.path.join(self.root, "appdata", "Tockwell")
        self.data_file = os.path.join(self.data_dir, "data.json")
        if data is not None:
            write_data(self.data_file, data)
        self.proc = None
        self.stderr_path = os.path.join(self.root, "stderr.log")

    def env(self):
        env = dict(os.environ)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.update({
            "HOME": os.path.join(self.root, "home"),
            "XDG_CONFIG_HOME": os.path.join(self.root, "config"),
            "XDG_DATA_HOME": os.path.join(self.root, "data"),
            "XDG_RUNTIME_DIR": os.path.join(self.root, "run"),
            "TMPDIR": os.path.join(self.root, "tmp"),
            "APPDATA": os.path.join(self.root, "appdata"),
            "QT_QPA_PLATFORM": "xcb",
        })
        return env

    def start(self):
        self.stderr = open(self.stderr_path, "ab")
        self.proc = subprocess.Popen([BINARY], env=self.env(), stdout=self.stderr, stderr=self.stderr)
        return self

    def launch_again(self):
        """A second launch with the same data folder; returns the finished process."""
        with open(self.stderr_path, "ab") as err:
            return subprocess.run([BINARY], env=self.env(), stdout=err, stderr=err, timeout=30)

    def windows(self, name=".*"):
        if not self.proc:
            return []
        out = xdotool("search", "--all", "--onlyvisible", "--pid", str(self.proc.pid), "--name", name)
        return [w for w in out.split() if w]

    def wait_window(self, name, count=1, timeout=15.0):
        return wait_for(lambda: (lambda w: w if len(w) >= count else None)(self.windows(name)), timeout)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if getattr(self, "stderr", None):
            self.stderr.close()
        if self.own_root:
            shutil.rmtree(self.root, ignore_errors=True)


def alarm(alarm_id, date, time_, title="E2E alarm", repeat="Once", **extra):
    a = {
        "id": alarm_id, "title": title, "category": "Meeting", "details": "", "location": "",
        "date": date, "time": time_, "repeat": repeat, "priority": "High", "sound": "Siren",
        "snooze_on": True, "snooze_min": 5, "enabled": True, "done": False, "snooze_until": None,
        "last_fired": None, "note_id": None, "created": "2026-01-01T08:00:00", "completed_note": "",
    }
    a.update(extra)
    return a


class ProgramTest(unittest.TestCase):
    """Skips without the program and a display; stops every program a test started."""

    program_class = Program

    def missing(self):
        """Why the test cannot run here, or None."""
        if not BINARY or not os.environ.get("DISPLAY"):
            return "needs TOCKWELL_BINARY and a display"
        return None

    def setUp(self):
        why = self.missing()
        if why:
            self.skipTest(why)
        self.programs = []

    def tearDown(self):
        for p in self.programs:
            p.stop()

    def program(self, data=None, **kw):
        p = self.program_class(data, **kw)
        self.programs.append(p)
        return p

    def main_window(self, p, timeout=15.0):
        """The main window's id and box, once it is there."""
        wids = p.wait_window("^" + MAIN_TITLE, timeout=timeout)
        self.assertTrue(wids, "no main window")
        box = wait_for(lambda: window_box(wids[0]), 10)
        self.assertTrue(box, "the main window has no place on the screen")
        return wids[0], box

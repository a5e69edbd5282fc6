"""Drives the real tockwell binary in the session started by the test command."""
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

BINARY = os.environ.get("TOCKWELL_BINARY", "")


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


def xdotool(*args):
    r = subprocess.run(["xdotool", *args], capture_output=True, text=True)
    return r.stdout.strip()


def window_name(wid):
    return xdotool("getwindowname", wid)


class Program:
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
            os.makedirs(self.data_dir, exist_ok=True)
            with open(self.data_file, "w", encoding="utf-8") as f:
                f.write(data if isinstance(data, str) else json.dumps(data, indent=2, ensure_ascii=False))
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
    """Stops every program a test started."""

    def setUp(self):
        if not BINARY or not os.environ.get("DISPLAY"):
            self.skipTest("needs TOCKWELL_BINARY and a display")
        self.programs = []

    def tearDown(self):
        for p in self.programs:
            p.stop()

    def program(self, data=None, **kw):
        p = Program(data, **kw)
        self.programs.append(p)
        return p

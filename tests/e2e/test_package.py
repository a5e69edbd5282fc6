"""The Debian package as a user meets it: built by CPack from this build folder,
installed on this machine with apt-get, started from /usr/bin, quit from its tray
menu and removed again. Needs root (CI runs as root); the machine is left as it
was even when a step fails or the run is killed with SIGTERM."""
import glob
import json
import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from harness import BINARY, Program, wait_for
from test_tray import MAIN_TITLE, Desktop

APP_ID = "com.vontrellis.Tockwell"
# What the package must carry, beside /usr/bin/tockwell.
SHIPPED = [
    "usr/share/applications/%s.desktop" % APP_ID,
    "usr/share/metainfo/%s.metainfo.xml" % APP_ID,
    "usr/share/tockwell/tockwell.ico",
    "usr/share/man/man1/tockwell.1.gz",
    "usr/share/doc/tockwell/copyright",
    "usr/share/doc/tockwell/changelog.gz",
    "usr/share/doc/tockwell/fonts/OpenSans-LICENSE.txt",
    "usr/share/doc/tockwell/fonts/Gelasio-OFL.txt",
    "usr/share/doc/tockwell/fonts/TockwellSymbols-LICENSE.txt",
] + ["usr/share/icons/hicolor/%dx%d/apps/tockwell.png" % (n, n) for n in (16, 22, 24, 32, 48, 64, 128, 256, 512)]


def run(*args, **kw):
    return subprocess.run(list(args), capture_output=True, text=True, **kw)


def installed():
    r = run("dpkg-query", "-W", "-f=${Status}", "tockwell")
    return r.returncode == 0 and r.stdout.split() == ["install", "ok", "installed"]


# Written before this test installs the package and removed with it: a run killed
# outright (SIGKILL) leaves it behind, and the next run removes what that one installed.
MARK = "/var/tmp/tockwell-e2e-package-installed"
# SIGTERM while apt-get runs waits for it: a half-done dpkg run would leave the
# machine needing repair.
_in_apt = False
_term_pending = False


def _terminated(*_):
    global _term_pending
    if _in_apt:
        _term_pending = True
        return
    raise SystemExit(1)


def apt_get(*args):
    global _in_apt, _term_pending
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    _in_apt = True
    try:
        r = run("apt-get", "-y", "-q", *args, env=env)
    finally:
        _in_apt = False
    if _term_pending:
        _term_pending = False
        raise SystemExit(1)
    return r


def remove_ours():
    if os.path.exists(MARK) and run("dpkg", "--audit").stdout.strip():
        # Our own install was cut short: let dpkg finish it before removing.
        run("dpkg", "--configure", "-a", env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    if installed():
        r = apt_get("remove", "tockwell")
        if r.returncode != 0:
            raise AssertionError("apt-get remove tockwell failed:\n" + r.stdout + r.stderr)
    if os.path.exists(MARK):
        os.remove(MARK)


class Installed(Program):
    """/usr/bin/tockwell with a fresh home and the default data folder (no APPDATA)."""

    def env(self):
        env = super().env()
        env.pop("APPDATA")
        env.pop("XDG_DATA_HOME")
        return env

    def start(self):
        self.stderr = open(self.stderr_path, "ab")
        self.proc = subprocess.Popen(["/usr/bin/tockwell"], env=self.env(), stdout=self.stderr,
                                     stderr=self.stderr)
        return self


class Package(unittest.TestCase):
    def setUp(self):
        if not BINARY or not os.environ.get("DISPLAY"):
            self.skipTest("needs TOCKWELL_BINARY and a display")
        if os.geteuid() != 0 or not shutil.which("apt-get") or not shutil.which("cpack"):
            self.skipTest("needs root, apt-get and cpack to install the package")
        if installed():
            if not os.path.exists(MARK):
                self.skipTest("a tockwell package is installed already; it is left alone")
            remove_ours()  # left by a run that was killed
        self.tmp = tempfile.mkdtemp(prefix="tockwell-deb-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        # A test runner's time-out ends us with SIGTERM: unwind, so the cleanups run.
        previous = signal.signal(signal.SIGTERM, _terminated)
        self.addCleanup(signal.signal, signal.SIGTERM, previous)

    def build_package(self):
        config = os.path.join(os.path.dirname(BINARY), "CPackConfig.cmake")
        r = run("cpack", "-G", "DEB", "--config", config, "-B", self.tmp, timeout=600)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        debs = glob.glob(os.path.join(self.tmp, "tockwell_*.deb"))
        self.assertEqual(len(debs), 1, debs)
        return debs[0]

    def test_install_start_quit_remove(self):
        deb = self.build_package()
        contents = run("dpkg-deb", "--contents", deb).stdout
        # mode owner size date time name[ -> target]
        paths = {line.split(None, 5)[5].split(" -> ")[0].lstrip("./") for line in contents.splitlines() if line}
        for p in ["usr/bin/tockwell"] + SHIPPED:
            self.assertIn(p, paths)
        depends = run("dpkg-deb", "--field", deb, "Depends").stdout
        for lib in ("libqt6widgets6", "libcurl4", "libsodium23", "libpulse0"):
            self.assertIn(lib, depends)
        if shutil.which("lintian"):
            r = run("lintian", "--allow-root", "--tag-display-limit", "0", deb, timeout=600)
            errors = [line for line in r.stdout.splitlines() if line.startswith("E:")]
            self.assertEqual(errors, [], r.stdout)

        # Every dependency is already here (the build needs them all): apt-get adds only
        # this package and fetches nothing.
        r = apt_get("install", "--simulate", "--no-install-recommends", deb)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual([line.split()[1] for line in r.stdout.splitlines() if line.startswith("Inst ")],
                         ["tockwell"], r.stdout)
        with open(MARK, "w") as f:
            f.write(deb + "\n")
        self.addCleanup(remove_ours)
        r = apt_get("install", "--no-install-recommends", deb)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertTrue(installed())
        if shutil.which("desktop-file-validate"):
            r = run("desktop-file-validate", "/usr/share/applications/%s.desktop" % APP_ID)
            self.assertEqual((r.returncode, r.stdout), (0, ""))
        if shutil.which("appstreamcli"):
            r = run("appstreamcli", "validate", "--no-net", "/usr/share/metainfo/%s.metainfo.xml" % APP_ID)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

        p = Installed()
        self.addCleanup(p.stop)
        p.start()
        wids = p.wait_window("^" + MAIN_TITLE)
        self.assertTrue(wids, "no main window")
        # The window carries the program icon (set just after its first paint).
        has_icon = wait_for(
            lambda: "_NET_WM_ICON(CARDINAL) = " in run("xprop", "-id", wids[0], "_NET_WM_ICON").stdout, 10)
        self.assertTrue(has_icon, "no window icon")

        # First run: the data lives in the roaming folder under the fresh home, never
        # beside /usr/bin, and start at login points at the installed program.
        data = os.path.join(p.root, "home", ".local", "share", "Tockwell", "data.json")

        def settings():
            try:
                with open(data, encoding="utf-8") as f:
                    return json.load(f)["settings"]
            except (OSError, ValueError, KeyError):
                return None

        self.assertTrue(wait_for(lambda: (settings() or {}).get("startup_done")), "no data file at " + data)
        self.assertFalse(os.path.exists("/usr/bin/TockwellData"))
        with open(os.path.join(p.root, "config", "autostart", "tockwell.desktop"), encoding="utf-8") as f:
            self.assertIn('\nExec="/usr/bin/tockwell"\n', f.read())

        d = Desktop(p)
        tray = d.tray_icon()
        self.assertTrue(tray, "no tray icon")
        d.click_icon(tray, 3)
        self.assertTrue(wait_for(lambda: d.others_named_tockwell(tray)), "no tray menu")
        d.key("Up", "Return")  # the last item: "Quit"
        self.assertTrue(wait_for(lambda: p.proc.poll() is not None, 10), "Quit did not end the program")
        self.assertEqual(p.proc.returncode, 0)

        remove_ours()
        self.assertFalse(installed())
        for gone in ("/usr/bin/tockwell", "/usr/share/tockwell", "/usr/share/applications/%s.desktop" % APP_ID):
            self.assertFalse(os.path.exists(gone), gone)


if __name__ == "__main__":
    unittest.main(verbosity=2)

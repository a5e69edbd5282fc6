"""Self-update of Tockwell.exe under Wine, from a local folder: a newer version signed by
the same (test) signer is downloaded, checked, swapped in and started, and the next
start removes the ".old" copy; an unsigned file is refused and changes nothing.
Wine accepts a signature from an untrusted root (Windows would not): the signer here is
a throw-away self-signed certificate, and only the same-signer rule is tested."""
import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import click_check_for_updates, screenshot, stays, wait_for, window_box, xdotool
from wine_harness import EXE, MAIN_TITLE, PREFIX, WineTest, wineserver


SIGN = os.path.join(os.path.dirname(__file__), "..", "..", "..", "scripts", "sign-windows.sh")
SHOTS = os.path.join(os.path.dirname(EXE) if EXE else ".", "screenshots")


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Update(WineTest):
    def setUp(self):
        super().setUp()
        if not shutil.which("osslsigncode") or not shutil.which("openssl"):
            self.skipTest("needs osslsigncode and openssl")
        self.keys = tempfile.mkdtemp(prefix="tockwell-signer-")
        self.addCleanup(shutil.rmtree, self.keys, True)
        self.key = os.path.join(self.keys, "test.key")
        self.crt = os.path.join(self.keys, "test.crt")
        subprocess.run(["openssl", "genpkey", "-quiet", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048",
                        "-out", self.key], check=True)
        subprocess.run(["openssl", "req", "-new", "-x509", "-key", self.key, "-days", "30", "-batch",
                        "-subj", "/CN=Tockwell Test Signer/O=Tockwell tests", "-addext",
                        "extendedKeyUsage=codeSigning", "-out", self.crt], check=True, capture_output=True)

    def signed(self, description, out):
        """A copy of the build signed as scripts/build-windows.sh signs a release."""
        shutil.copyfile(EXE, out)
        env = dict(os.environ, TOCKWELL_SIGN_CERT=self.crt, TOCKWELL_SIGN_KEY=self.key,
                   TOCKWELL_SIGN_NAME=description)
        subprocess.run([SIGN, out], env=env, check=True, capture_output=True)
        return out

    def check_for_updates(self, p):
        """Settings tab, scrolled to its end, then "Check for updates"; yes to the question."""
        wid = p.wait_window(MAIN_TITLE)
        self.assertTrue(wid, "no main window")
        box = wait_for(lambda: window_box(wid[0]), 10)
        clicked = click_check_for_updates(box, os.path.join(p.folder, "settings.png"))
        self.assertTrue(clicked, "no Check for updates button")
        question = p.wait_window("^Update available$", 30)
        if not question:
            screenshot(os.path.join(SHOTS, "update-failed.png"))
        self.assertTrue(question, f"no update question (clicked at {clicked}; see update-failed.png)")
        xdotool("windowactivate", "--sync", question[0])
        xdotool("key", "Return")

    def test_swaps_in_a_signed_newer_version_and_refuses_an_unsigned_one(self):
        share = tempfile.mkdtemp(prefix="share", dir=os.path.join(PREFIX, "drive_c"))
        self.addCleanup(shutil.rmtree, share, True)
        with open(os.path.join(share, "version.txt"), "w", encoding="utf-8") as f:
            f.write("9.9.9\nA test update\n")
        old = self.signed("Tockwell old", os.path.join(self.keys, "old.exe"))
        new = self.signed("Tockwell new", os.path.join(share, "Tockwell.exe"))
        settings = {"startup_done": True, "update_source": "C:\\" + os.path.basename(share)}
        p = self.program({"alarms": [], "notes": [], "settings": settings}, exe=old).start()

        self.check_for_updates(p)
        self.assertTrue(wait_for(lambda: os.path.exists(p.exe) and sha(p.exe) == sha(new), 60),
                        "the new version was not put in place")
        self.assertTrue(wait_for(lambda: p.proc.poll() is not None, 30), "the old copy did not quit")
        # The new copy started by itself; at its start the left-over is removed.
        self.assertTrue(p.wait_window(MAIN_TITLE, 60), "the new version did not start")
        self.assertTrue(wait_for(lambda: not os.path.exists(p.exe + ".old"), 30), ".old stayed")
        wineserver("-k")
        wineserver("-w")

        # An unsigned file is refused: nothing changes.
        shutil.copyfile(EXE, new)
        installed = sha(p.exe)
        p.start()
        self.check_for_updates(p)
        # A refusal shows nothing to wait for: the program must go on running for a while.
        self.assertTrue(stays(lambda: p.proc.poll() is None, 5), "the program quit")
        self.assertEqual(sha(p.exe), installed)
        self.assertFalse(os.path.exists(p.exe + ".new"))
        self.assertFalse(os.path.exists(p.exe + ".old"))


if __name__ == "__main__":
    unittest.main()

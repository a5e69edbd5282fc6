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
import time
import unittest

from PIL import Image

from harness import wait_for, xdotool
from wine_harness import EXE, MAIN_TITLE, PREFIX, WineProgram, WineTest, wineserver


SHOTS = os.path.join(os.path.dirname(EXE) if EXE else ".", "screenshots")


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def teal(c):
    return c[0] < 90 and c[1] > 170 and c[2] > 160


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
        subprocess.run(["osslsigncode", "sign", "-certs", self.crt, "-key", self.key, "-n", description,
                        "-in", EXE, "-out", out], check=True, capture_output=True)
        return out

    def check_for_updates(self, p):
        """Settings tab, scrolled to its end, then the "Check for updates" button."""
        wid = p.wait_window(MAIN_TITLE)
        self.assertTrue(wid, "no main window")
        g = dict(l.split("=", 1) for l in xdotool("getwindowgeometry", "--shell", wid[0]).splitlines() if "=" in l)
        x, y, w, h = (int(g[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        xdotool("mousemove", str(x + w * 9 // 10), str(y + h - 71), "click", "1")  # the Settings tab
        time.sleep(1.5)
        xdotool("mousemove", str(x + w // 2), str(y + h // 2))
        for _ in range(30):
            xdotool("click", "5")
        time.sleep(1.0)
        shot = os.path.join(p.folder, "settings.png")
        subprocess.run(["import", "-window", "root", shot], check=True, capture_output=True, timeout=30)
        img = Image.open(shot).convert("RGB")
        # The lowest teal button in the left part of the page: "Check for updates"
        # (teal shapes at least 18 pixels tall; the version line below is teal text).
        hits = [(i, j) for j in range(y + 250, y + h - 150, 2) for i in range(x + 20, x + 300, 2)
                if teal(img.getpixel((i, j)))]
        clusters = []
        for j in sorted({j for _, j in hits}):
            if clusters and j - clusters[-1][-1] <= 4:
                clusters[-1].append(j)
            else:
                clusters.append([j])
        buttons = [c for c in clusters if c[-1] - c[0] >= 18]
        self.assertTrue(buttons, "no Check for updates button")
        row = [q for q in hits if buttons[-1][0] <= q[1] <= buttons[-1][-1]]
        xdotool("mousemove", str(sum(q[0] for q in row) // len(row)), str(sum(q[1] for q in row) // len(row)),
                "click", "1")
        question = p.wait_window("^Update available$", 30)
        if not question:
            os.makedirs(SHOTS, exist_ok=True)
            subprocess.run(["import", "-window", "root", os.path.join(SHOTS, "update-failed.png")], timeout=30)
        self.assertTrue(question, f"no update question (clicked at {row[0]}; see update-failed.png)")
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
        time.sleep(5)
        self.assertIsNone(p.proc.poll(), "the program quit")
        self.assertEqual(sha(p.exe), installed)
        self.assertFalse(os.path.exists(p.exe + ".new"))
        self.assertFalse(os.path.exists(p.exe + ".old"))


if __name__ == "__main__":
    unittest.main()

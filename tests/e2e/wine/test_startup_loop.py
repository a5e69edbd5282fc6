"""Tockwell.exe started again and again under Wine, a third of the starts on one core
shared with a busy process: every start draws its window, none crashes, hangs or makes
Wine report a heap fault. TOCKWELL_WINE_STARTS sets the number of starts."""
import os
import subprocess
import sys
import unittest

import harness
from harness import wait_for, window_geometry
from wine_harness import MAIN_TITLE, WINE, WineTest, clocks_box, heap_warnings
from test_main_window import SHOTS

STARTS = int(os.environ.get("TOCKWELL_WINE_STARTS", "50"))
EMPTY = {"alarms": [], "notes": [], "settings": {"startup_done": True}}


def drawn(wid):
    g = window_geometry(wid)
    if not g:
        return None
    img = harness.screenshot(os.path.join(SHOTS, "loop.png"), window=wid)
    return clocks_box(img, (0, 0, g[2], g[3]))


class StartupLoop(WineTest):
    def one_start(self, p, core):
        """None when the start was clean, else what went wrong."""
        mark = os.path.getsize(p.log.name)
        cmd = [WINE, p.exe] if core is None else ["taskset", "-c", str(core), WINE, p.exe]
        proc = subprocess.Popen(cmd, env=p.env(), stdout=p.log, stderr=p.log, cwd=p.folder)
        try:
            wid = p.wait_window(MAIN_TITLE, 60)
            fault = None
            if not wid or not wait_for(lambda: drawn(wid[0]), 30, 0.3):
                fault = "crash" if proc.poll() is not None else "hang"
            elif proc.poll() is not None:
                fault = "crash"
        finally:
            proc.kill()
            proc.wait(30)
        # The window goes with its process; the next start must not find it.
        wait_for(lambda: not p.windows(MAIN_TITLE), 20, 0.1)
        p.log.flush()
        with open(p.log.name, errors="replace") as f:
            f.seek(mark)
            text = f.read()
        if heap_warnings(text):
            return fault or "heap"
        if "Unhandled" in text:
            return "crash"
        return fault

    def test_every_start_draws_its_window(self):
        p = self.program(EMPTY)
        core = sorted(os.sched_getaffinity(0))[-1]
        load = subprocess.Popen(["taskset", "-c", str(core), sys.executable, "-c", "while True: pass"])
        faults = {}
        try:
            for i in range(STARTS):
                pinned = core if i % 3 == 2 else None
                fault = self.one_start(p, pinned)
                if fault:
                    faults[i] = (fault, pinned is not None)
        finally:
            load.kill()
            load.wait()
        counts = {k: sum(1 for f, _ in faults.values() if f == k) for k in ("crash", "hang", "heap")}
        print(f"{STARTS} starts ({len(range(2, STARTS, 3))} on one loaded core): {counts}")
        self.assertEqual(faults, {}, "starts that failed: index -> (fault, pinned)")


if __name__ == "__main__":
    unittest.main()

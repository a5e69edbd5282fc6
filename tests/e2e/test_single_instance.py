"""One copy runs; a second launch brings the first forward and ends."""
import os
import shutil
import subprocess
import time
import unittest

from harness import BINARY, ProgramTest, wait_for, xdotool


class SingleInstance(ProgramTest):
    def test_second_launch_brings_the_first_forward_and_ends(self):
        p = self.program({"alarms": [], "notes": [], "settings": {}}).start()
        main = p.wait_window("^Tockwell  -  Vontrellis")
        self.assertTrue(main)
        xdotool("windowminimize", main[0])
        self.assertTrue(wait_for(lambda: not p.windows("^Tockwell  -  Vontrellis")), "could not minimise")
        started = time.monotonic()
        second = p.launch_again()
        self.assertEqual(second.returncode, 0)
        print(f"second launch ended after {time.monotonic() - started:.2f} s")
        self.assertTrue(p.wait_window("^Tockwell  -  Vontrellis"), "the first window did not come back")
        print(f"first window back {time.monotonic() - started:.2f} s after the second launch")
        self.assertFalse(os.path.exists(os.path.join(p.data_dir, ".show")))
        self.assertIsNone(p.proc.poll())

    def test_a_copy_in_another_folder_brings_the_first_forward(self):
        p = self.program({"alarms": [], "notes": [], "settings": {"startup_done": True}}).start()
        main = p.wait_window("^Tockwell  -  Vontrellis")
        self.assertTrue(main)
        xdotool("windowminimize", main[0])
        self.assertTrue(wait_for(lambda: not p.windows("^Tockwell  -  Vontrellis")), "could not minimise")
        # A portable copy: its own data folder beside it.
        other = os.path.join(p.root, "elsewhere")
        os.makedirs(os.path.join(other, "TockwellData"))
        exe = shutil.copy2(BINARY, other)
        second = subprocess.run([exe], env=p.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                timeout=30)
        self.assertEqual(second.returncode, 0)
        self.assertTrue(p.wait_window("^Tockwell  -  Vontrellis"), "the first window did not come back")
        self.assertIsNone(p.proc.poll())
        self.assertNotIn(".show", os.listdir(os.path.join(other, "TockwellData")))

    def test_parallel_starts_never_leave_two_running(self):
        p = self.program({"alarms": [], "notes": [], "settings": {"startup_done": True}})
        env = p.env()
        for round_ in range(50):
            procs = [subprocess.Popen([BINARY], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                     for _ in range(2)]
            # The loser ends by itself; the winner runs until stopped.
            finished = wait_for(lambda: sum(pr.poll() is not None for pr in procs) >= 1, timeout=20)
            running = [pr for pr in procs if pr.poll() is None]
            self.assertTrue(finished, f"round {round_}: neither copy ended")
            self.assertEqual(len(running), 1, f"round {round_}: {len(running)} copies running")
            for pr in running:
                pr.terminate()
                pr.wait(10)


if __name__ == "__main__":
    unittest.main(verbosity=2)

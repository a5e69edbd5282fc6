"""An alarm is heard even when its sound file cannot be written: the real binary
with a read-only sounds folder, recorded on the sound server's null sink."""
import os
import subprocess
import unittest

from harness import ProgramTest, alarm, overdue
from test_sound import listen, rms


class SoundInMemory(ProgramTest):
    def test_a_read_only_sounds_folder_still_rings(self):
        if not os.environ.get("PULSE_SERVER"):
            self.skipTest("needs the session's sound server")
        d, hm = overdue()
        p = self.program({"alarms": [alarm("aaaaaaaaaaaa", d, hm, title="Heard anyway", sound="Bell")],
                          "notes": [], "settings": {"startup_done": True}})
        sounds = os.path.join(p.data_dir, "sounds")
        os.makedirs(sounds, exist_ok=True)
        try:
            subprocess.run(["mount", "--bind", sounds, sounds], check=True, capture_output=True)
        except (OSError, subprocess.CalledProcessError) as e:
            self.skipTest(f"cannot make the sounds folder read-only here (bind mount refused: {e})")
        self.addCleanup(subprocess.run, ["umount", sounds], capture_output=True)
        if subprocess.run(["mount", "-o", "remount,bind,ro", sounds], capture_output=True).returncode != 0:
            self.skipTest("cannot make the sounds folder read-only here (read-only remount refused)")
        p.start()
        self.assertTrue(p.wait_window("^Tockwell - Heard anyway$"), "no popup")
        level = rms(listen(2.0))
        print(f"RMS with a read-only sounds folder: {level:.3f}")
        self.assertGreater(level, 0.05, "the alarm rang silently")
        self.assertEqual(os.listdir(sounds), [], "a file was written into the read-only folder")


if __name__ == "__main__":
    unittest.main(verbosity=2)

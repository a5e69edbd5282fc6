"""The main window at the display scales a user may pick: the whole window, frame
included, inside the screen's work area and centred on it, its minimum size too."""
import subprocess
import unittest

from harness import ProgramTest, wait_for, window_geometry


def root_cardinals(prop):
    out = subprocess.run(["xprop", "-root", prop], capture_output=True, text=True).stdout
    return [int(v) for v in out.split("=", 1)[-1].replace(",", " ").split()] if "=" in out else []


def frame_extents(wid):
    out = subprocess.run(["xprop", "-id", str(wid), "_NET_FRAME_EXTENTS"], capture_output=True,
                         text=True).stdout
    values = [int(v) for v in out.split("=", 1)[-1].replace(",", " ").split()] if "=" in out else []
    return values if len(values) == 4 else None


def min_size(wid):
    out = subprocess.run(["xprop", "-id", str(wid), "WM_NORMAL_HINTS"], capture_output=True,
                         text=True).stdout
    for line in out.splitlines():
        if "minimum size" in line:
            w, h = line.split(":", 1)[1].split("by")
            return int(w), int(h)
    return None


class WindowFit(ProgramTest):
    def test_fits_and_centres_at_every_scale(self):
        for dpi in (96, 120, 144, 192):
            with self.subTest(dpi=dpi):
                p = self.program({"alarms": [], "notes": [], "settings": {"startup_done": True}})
                env = p.env
                p.env = lambda env=env, dpi=dpi: {**env(), "QT_FONT_DPI": str(dpi)}
                p.start()
                wid, _ = self.main_window(p)
                extents = wait_for(lambda: frame_extents(wid), 10)
                work = root_cardinals("_NET_WORKAREA")[:4] or [0, 0, 1920, 1080]
                wx, wy, ww, wh = work
                self.assertTrue(extents, "the window manager framed nothing")
                left, right, top, bottom = extents

                def outer():
                    b = window_geometry(wid)
                    return (b[0] - left, b[1] - top, b[2] + left + right, b[3] + top + bottom) if b else None
                # Placed once the window manager has told the program its frame. The
                # tray dock's strut on the left grows as tray icons come and go, so
                # across, the centre lies between the screen's and the work area's.
                def placed():
                    o = outer()
                    if not o:
                        return None
                    across = abs(2 * o[0] + o[2] - 1920) <= wx + 3
                    down = abs(2 * o[1] + o[3] - (2 * wy + wh)) <= 1 + 2 * dpi // 96  # a logical pixel
                    return o if across and down else None
                box = wait_for(placed, 10)
                print(f"{dpi} dpi: frame {outer()} in work area {work}, minimum {min_size(wid)}")
                self.assertTrue(box, f"not centred: {outer()} in {work}")
                x, y, w, h = box
                self.assertGreaterEqual(x, 0)
                self.assertGreaterEqual(y, wy)
                self.assertLessEqual(x + w, 1920)
                self.assertLessEqual(y + h, wy + wh)
                least = min_size(wid)
                self.assertTrue(least, "no minimum size")
                self.assertLessEqual(least[0] + left + right, ww)
                self.assertLessEqual(least[1] + top + bottom, wh)
                p.stop()
                self.programs.remove(p)


if __name__ == "__main__":
    unittest.main()

"""Tockwell.exe at the display scales Windows offers (Wine's LogPixels 96, 120, 144
and 192): the main window, frame included, and the popup inside the screen, the tab
bar's symbols drawn. Screenshots go to the build's screenshots folder."""
import os
import subprocess
import unittest

import harness
from harness import alarm, overdue, wait_for, window_geometry
from test_main_window import SHOTS
from wine_harness import MAIN_TITLE, WINE, WineTest, clocks_box

DPIS = [int(d) for d in os.environ.get("TOCKWELL_WINE_DPIS", "96 120 144 192").split()]
EMPTY = {"alarms": [], "notes": [], "settings": {"startup_done": True}}
POPUP = "^Tockwell - Board review$"


def set_dpi(dpi):
    subprocess.run([WINE, "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                    "/d", str(dpi), "/f"], capture_output=True, timeout=60, check=True)


def frame_box(wid):
    """The window with the window manager's frame, on the screen."""
    g = window_geometry(wid)
    out = subprocess.run(["xprop", "-id", str(wid), "_NET_FRAME_EXTENTS"], capture_output=True,
                         text=True).stdout
    ext = [int(v) for v in out.split("=", 1)[-1].replace(",", " ").split()] if "=" in out else [0, 0, 0, 0]
    if not g or len(ext) != 4:
        return None
    left, right, top, bottom = ext
    return g[0] - left, g[1] - top, g[2] + left + right, g[3] + top + bottom


def drawn(wid, shot):
    """The window is on the screen, its clocks drawn."""
    g = window_geometry(wid)
    if not g or g[0] < 0 or g[1] < 0 or g[0] + g[2] > 1920 or g[1] + g[3] > 1080:
        return None
    return clocks_box(harness.screenshot(shot), g)


def symbol_columns(img, geometry, scale):
    """How many symbol pixels each of the tab bar's five columns shows: pixels well
    above the dark bar in the band of the symbols, above the labels."""
    x0, y0, w, h = geometry
    top = y0 + h - round(30 * scale) - round(82 * scale)
    lit = []
    for i in range(5):
        cx = x0 + int(w * (i + 0.5) / 5)
        found = 0
        for y in range(top + round(10 * scale), top + round(42 * scale)):
            for x in range(cx - round(30 * scale), cx + round(30 * scale)):
                if max(img.getpixel((x, y))) > 70:
                    found += 1
        lit.append(found)
    return lit


class Dpi(WineTest):
    def tearDown(self):
        super().tearDown()
        set_dpi(96)

    def test_every_scale_fits_and_draws_its_symbols(self):
        for dpi in DPIS:
            with self.subTest(dpi=dpi):
                scale = dpi / 96
                set_dpi(dpi)
                p = self.program(EMPTY).start()
                wid = p.wait_window(MAIN_TITLE)
                self.assertTrue(wid, "no main window")
                shot = os.path.join(SHOTS, f"windows-main-{dpi}dpi.png")
                self.assertTrue(wait_for(lambda: drawn(wid[0], shot), 30, 0.5),
                                f"never drawn inside the screen: {window_geometry(wid[0])}")
                box = frame_box(wid[0])
                print(f"{dpi} dpi: main window {box}")
                self.assertTrue(box and box[0] >= 0 and box[1] >= 0 and box[0] + box[2] <= 1920
                                and box[1] + box[3] <= 1080, f"outside the screen: {box}")
                cols = symbol_columns(harness.screenshot(shot), window_geometry(wid[0]), scale)
                print(f"{dpi} dpi: symbol pixels per tab {cols}")
                self.assertTrue(all(c > 20 for c in cols), f"a tab without its symbol: {cols}")
                p.stop()
                self.programs.remove(p)

                d, hm = overdue()
                a = alarm("aaaaaaaaaaaa", d, hm, title="Board review", location="Room 4")
                p = self.program({"alarms": [a], "notes": [], "settings": {"startup_done": True}}).start()
                pw = p.wait_window(POPUP)
                self.assertTrue(pw, "no popup")
                pg = wait_for(lambda: (lambda b: b if b and b[2] * b[3] >= 0.99 * 1920 * 1080 else None)(
                    window_geometry(pw[0])), 15)
                self.assertTrue(pg, f"the popup does not cover the screen: {window_geometry(pw[0])}")
                shot = os.path.join(SHOTS, f"windows-popup-{dpi}dpi.png")
                # Drawn: text and glass, not the flat colour of a window not painted yet.
                self.assertTrue(wait_for(lambda: harness.screenshot(shot).getcolors(64) is None, 30, 0.5),
                                "the popup was never drawn")
                p.stop()
                self.programs.remove(p)


if __name__ == "__main__":
    unittest.main()

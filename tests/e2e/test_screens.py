"""Each page of the main window as a user sees it on the real X server, saved for
the README (scripts/screenshots.sh). The program sees no system font at all, as on
a fresh machine: everything it draws comes from its own fonts."""
import datetime
import os
import subprocess
import time
import unittest

from PIL import Image, ImageChops

from harness import BINARY, ProgramTest, alarm, wait_for, xdotool

SHOTS = os.path.join(os.path.dirname(BINARY) if BINARY else ".", "screenshots")
TABS = ["alarms", "calendar", "notes", "form", "settings"]


def geometry(wid):
    out = xdotool("getwindowgeometry", "--shell", wid)
    values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return {k: int(v) for k, v in values.items() if k in ("X", "Y", "WIDTH", "HEIGHT")}


def capture(wid, path):
    subprocess.run(["import", "-window", wid, path], check=True, capture_output=True, timeout=20)
    with Image.open(path) as img:
        return img.convert("RGB")


class Screens(ProgramTest):
    def test_every_page(self):
        now = datetime.datetime.now()
        alarms = []
        for i, (hours, title, cat, pri, rep) in enumerate([
                (2, "Dentist appointment", "Personal", "Normal", "Once"),
                (5, "Pay the electricity bill", "Payment", "High", "Monthly"),
                (26, "Physics lecture", "Class", "Critical", "Weekly"),
                (30, "Call the bank", "Call", "Normal", "Daily")]):
            t = now + datetime.timedelta(hours=hours)
            alarms.append(alarm(f"{i:012d}", t.strftime("%Y-%m-%d"), t.strftime("%H:%M"), title=title,
                                category=cat, priority=pri, repeat=rep,
                                location="Clinic, 2nd floor" if i == 0 else ""))
        notes = [{"id": "n000000001", "title": "Car insurance", "body": "Renew before the 20th.",
                  "color": "#4ecdc4", "created": now.strftime("%Y-%m-%d %H:%M:%S")}]
        p = self.program({"alarms": alarms, "notes": notes, "settings": {}})
        conf = os.path.join(p.root, "fonts.conf")
        with open(conf, "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
                    f'<fontconfig><cachedir>{p.root}/fc-cache</cachedir></fontconfig>\n')
        with_system_fonts = p.env
        p.env = lambda: {**with_system_fonts(), "FONTCONFIG_FILE": conf}
        p.start()
        wids = p.wait_window("^Tockwell  -  Vontrellis")
        self.assertTrue(wids)
        wid = wids[0]
        xdotool("windowactivate", "--sync", wid)
        os.makedirs(SHOTS, exist_ok=True)
        g = geometry(wid)
        tmp = os.path.join(SHOTS, ".screens.png")
        before = None
        for i, key in enumerate(TABS):
            # The tab bar's five equal columns, 30 px of footer below it.
            x = g["WIDTH"] * (i + 0.5) / 5
            y = g["HEIGHT"] - 30 - 41
            xdotool("mousemove", "--window", wid, str(int(x)), str(int(y)), "click", "1")
            xdotool("mousemove", "--window", wid, "5", "5")

            def page(img):
                # The page between header and tab bar: the header's clocks tick.
                return img.crop((0, g["HEIGHT"] // 4, g["WIDTH"], g["HEIGHT"] - 30 - 82))

            def settled():
                a = capture(wid, tmp)
                if before is not None and not ImageChops.difference(page(a), page(before)).getbbox():
                    return None
                time.sleep(0.4)
                b = capture(wid, tmp)
                return b if not ImageChops.difference(page(a), page(b)).getbbox() else None

            shot = wait_for(settled, timeout=15)
            self.assertIsNotNone(shot, f"the {key} page never settled")
            shot.save(os.path.join(SHOTS, f"page_{key}.png"))
            before = shot
        os.remove(tmp)


if __name__ == "__main__":
    unittest.main(verbosity=2)

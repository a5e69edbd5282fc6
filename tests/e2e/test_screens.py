"""Each page of the main window as a user sees it on the real X server, saved for
the README (scripts/screenshots.sh). The program sees no system font at all, as on
a fresh machine: everything it draws comes from its own fonts."""
import datetime
import os
import shutil
import unittest

from harness import BINARY, TABS, ProgramTest, alarm, open_tab, page_pixels, wait_steady, xdotool

SHOTS = os.path.join(os.path.dirname(BINARY) if BINARY else ".", "screenshots")
# The file names the README uses, one a tab.
NAMES = {"new": "form"}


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
        wid, box = self.main_window(p)
        xdotool("windowactivate", "--sync", wid)
        tmp = os.path.join(p.root, "screens.png")
        os.makedirs(SHOTS, exist_ok=True)
        before = None
        for tab in TABS:
            self.assertTrue(open_tab(box, tab), f"the {tab} tab did not open")
            xdotool("mousemove", "--window", wid, "5", "5")  # no hover look on the tab bar

            def page():
                # A new page, drawn and no longer changing (the header's clocks tick).
                now = page_pixels(wid, tmp)
                return now if now != before else None

            before = wait_steady(page)
            self.assertIsNotNone(before, f"the {tab} page never settled")
            shutil.copyfile(tmp, os.path.join(SHOTS, f"page_{NAMES.get(tab, tab)}.png"))  # the steady look


if __name__ == "__main__":
    unittest.main(verbosity=2)

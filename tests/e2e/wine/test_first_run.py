"""The first run under Wine: the start-up script in the profile's Startup folder, and
the calendar link stored protected by the account's data protection (DPAPI)."""
import base64
import os
import unittest

from harness import wait_for
from wine_harness import MAIN_TITLE, WineTest, startup_folder

# A Windows DPAPI blob starts with its version and the provider's GUID; Wine's
# CryptProtectData writes its own format, marked "Wine Crypt32 ok".
DPAPI_HEADERS = (bytes.fromhex("01000000d08c9ddf0115d1118c7a00c04fc297eb"),
                 b"\x01\x00\x00\x00Wine Crypt32 ok\x00")
LINK = "http://127.0.0.1:9/calendar/ics/private-0123456789abcdef/basic.ics"


class FirstRun(WineTest):
    def test_writes_the_start_up_script_and_protects_the_link(self):
        folder = startup_folder()
        self.assertTrue(folder, "the prefix has no Startup folder")
        vbs = os.path.join(folder, "Tockwell.vbs")
        if os.path.exists(vbs):
            os.remove(vbs)
        # A link left in clear text by an older version is protected at the first save.
        p = self.program({"alarms": [], "notes": [], "settings": {"gcal_url": LINK}}).start()
        self.assertTrue(p.wait_window(MAIN_TITLE), "no main window")
        self.assertTrue(wait_for(lambda: os.path.exists(vbs), 20), "no Tockwell.vbs")

        with open(vbs, "rb") as f:
            raw = f.read()
        self.assertTrue(raw.startswith(b"\xff\xfe"), raw[:8])
        text = raw[2:].decode("utf-16-le")
        self.assertIn("Tockwell.exe", text)
        self.assertIn(os.path.basename(p.folder), text)
        self.assertTrue(text.endswith("\r\n"), repr(text))

        self.assertTrue(wait_for(lambda: (p.data() or {}).get("settings", {}).get("startup_done"), 10))
        stored = p.data()["settings"]["gcal_url"]
        self.assertTrue(stored.startswith("protected:"), stored)
        blob = base64.b64decode(stored[len("protected:"):])
        self.assertTrue(blob.startswith(DPAPI_HEADERS), blob[:20])
        self.assertNotIn(b"0123456789abcdef", blob)
        with open(p.data_file, encoding="utf-8") as f:
            self.assertNotIn("private-0123456789abcdef", f.read())
        os.remove(vbs)


if __name__ == "__main__":
    unittest.main()

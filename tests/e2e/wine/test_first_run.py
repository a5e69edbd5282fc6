"""The first run under Wine: the start-up shortcut in the profile's Startup folder
(which also replaces a script an earlier version left there), and the calendar link
stored protected by the account's data protection (DPAPI)."""
import base64
import os
import struct
import unittest

from harness import wait_for
from wine_harness import MAIN_TITLE, PREFIX, WineTest, startup_folder

# A Windows DPAPI blob starts with its version and the provider's GUID; Wine's
# CryptProtectData writes its own format, marked "Wine Crypt32 ok".
DPAPI_HEADERS = (bytes.fromhex("01000000d08c9ddf0115d1118c7a00c04fc297eb"),
                 b"\x01\x00\x00\x00Wine Crypt32 ok\x00")
LINK = "http://127.0.0.1:9/calendar/ics/private-0123456789abcdef/basic.ics"


def read_link(path):
    """(target, working folder) of a shell shortcut file (the documented .lnk layout)."""
    with open(path, "rb") as f:
        raw = f.read()
    assert raw[:4] == b"\x4c\x00\x00\x00", raw[:4]
    flags = struct.unpack_from("<I", raw, 20)[0]
    pos = 76
    if flags & 0x1:  # an item list
        pos += 2 + struct.unpack_from("<H", raw, pos)[0]
    target = None
    if flags & 0x2:  # link info: local base path and suffix
        size, header, _, _, base, _, suffix = struct.unpack_from("<7I", raw, pos)
        info = raw[pos:pos + size]
        if header >= 0x24:
            ubase, usuffix = struct.unpack_from("<2I", info, 28)
            def z(o):
                end = o
                while info[end:end + 2] != b"\0\0":
                    end += 2
                return info[o:end]
            target = z(ubase).decode("utf-16-le") + z(usuffix).decode("utf-16-le")
        else:
            def cstr(o):
                return info[o:info.index(b"\0", o)].decode("cp1252")
            target = cstr(base) + cstr(suffix)
        pos += size
    unicode = bool(flags & 0x80)
    strings = []
    for bit in (0x4, 0x8, 0x10):  # name, relative path, working folder
        if flags & bit:
            n = struct.unpack_from("<H", raw, pos)[0]
            width = 2 if unicode else 1
            text = raw[pos + 2:pos + 2 + n * width]
            # Wine counts the string's terminating zero too.
            strings.append(text.decode("utf-16-le" if unicode else "latin-1").rstrip("\0"))
            pos += 2 + n * width
        else:
            strings.append(None)
    return target, strings[2]


def windows_path(folder):
    """The Windows name of a folder inside the prefix's drive C."""
    rel = os.path.relpath(folder, os.path.join(PREFIX, "drive_c"))
    return "C:\\" + rel.replace("/", "\\")


class FirstRun(WineTest):
    def test_writes_the_start_up_shortcut_and_protects_the_link(self):
        folder = startup_folder()
        self.assertTrue(folder, "the prefix has no Startup folder")
        lnk = os.path.join(folder, "Tockwell.lnk")
        if os.path.exists(lnk):
            os.remove(lnk)
        # A link left in clear text by an older version is protected at the first save.
        p = self.program({"alarms": [], "notes": [], "settings": {"gcal_url": LINK}}).start()
        self.assertTrue(p.wait_window(MAIN_TITLE), "no main window")
        self.assertTrue(wait_for(lambda: os.path.exists(lnk) and os.path.getsize(lnk) > 76, 20), "no Tockwell.lnk")
        target, working = read_link(lnk)
        print(f"Startup shortcut: target {target!r}, working folder {working!r}")
        self.assertEqual(target.lower(), (windows_path(p.folder) + "\\Tockwell.exe").lower())
        self.assertEqual(working.lower(), windows_path(p.folder).lower())

        self.assertTrue(wait_for(lambda: (p.data() or {}).get("settings", {}).get("startup_done"), 10))
        stored = p.data()["settings"]["gcal_url"]
        self.assertTrue(stored.startswith("protected:"), stored)
        blob = base64.b64decode(stored[len("protected:"):])
        self.assertTrue(blob.startswith(DPAPI_HEADERS), blob[:20])
        self.assertNotIn(b"0123456789abcdef", blob)
        with open(p.data_file, encoding="utf-8") as f:
            self.assertNotIn("private-0123456789abcdef", f.read())
        os.remove(lnk)

    def test_a_script_of_an_earlier_version_becomes_the_shortcut(self):
        folder = startup_folder()
        lnk, vbs = os.path.join(folder, "Tockwell.lnk"), os.path.join(folder, "Tockwell.vbs")
        for f in (lnk, vbs):
            if os.path.exists(f):
                os.remove(f)
        # Long past its first run: only the script is replaced, nothing else is registered.
        p = self.program({"alarms": [], "notes": [], "settings": {"startup_done": True}})
        line = f'CreateObject("WScript.Shell").Run """{windows_path(p.folder)}\\Tockwell.exe""", 0, False\r\n'
        with open(vbs, "wb") as f:
            f.write(b"\xff\xfe" + line.encode("utf-16-le"))
        p.start()
        self.assertTrue(p.wait_window(MAIN_TITLE), "no main window")
        self.assertTrue(wait_for(lambda: not os.path.exists(vbs) and os.path.exists(lnk), 20),
                        "the script was not replaced")
        self.assertEqual(read_link(lnk)[1].lower(), windows_path(p.folder).lower())
        os.remove(lnk)


if __name__ == "__main__":
    unittest.main()

"""The real binary imports a calendar link from its data file, from a server on loopback."""
import datetime
import http.server
import threading
import time
import unittest

from harness import MAIN_TITLE, ProgramTest, alarm, span, wait_for

SECRET_PATH = "/calendar/ical/me%40example.com/private-e2e5ecret/basic.ics"


class Feed:
    """A calendar server on 127.0.0.1 that records the requests it gets."""

    def __init__(self, body):
        self.body = body.encode("utf-8")
        self.requests = []
        feed = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                feed.requests.append((self.path, self.headers.get("User-Agent"), time.monotonic()))
                self.send_response(200)
                self.send_header("Content-Type", "text/calendar")
                self.send_header("Content-Length", str(len(feed.body)))
                self.end_headers()
                self.wfile.write(feed.body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self):
        return f"http://127.0.0.1:{self.server.server_port}{SECRET_PATH}"

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def ics_time(t):
    return t.strftime("%Y%m%dT%H%M%S")


def utc(t):
    return t.astimezone(datetime.timezone.utc).strftime("%Y%m%dT%H%M%SZ")


def calendar(events):
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//e2e//EN"]
    for e in events:
        lines += ["BEGIN:VEVENT"] + e + ["END:VEVENT"]
    lines.append("END:VCALENDAR")
    return "\r\n".join(lines) + "\r\n"


def settings(link, **extra):
    s = {"gcal_url": link, "gcal_lead": 15, "gcal_days": 60, "gcal_auto": True, "gcal_last": ""}
    s.update(extra)
    return s


class CalendarImport(ProgramTest):
    def setUp(self):
        super().setUp()
        today = datetime.datetime.now().replace(second=0, microsecond=0)
        self.tomorrow = (today + datetime.timedelta(days=1)).replace(hour=14, minute=0)
        self.weekly = (today + datetime.timedelta(days=2)).replace(hour=9, minute=30)
        self.feed = Feed(calendar([
            ["UID:review-1", "SUMMARY:Design review", "DESCRIPTION:Agenda\\, slides",
             "LOCATION:Room 4", f"DTSTART:{ics_time(self.tomorrow)}",
             "BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:This is an event reminder", "END:VALARM"],
            ["UID:standup", "SUMMARY:Standup", f"DTSTART:{utc(self.weekly)}", "RRULE:FREQ=WEEKLY;COUNT=2"],
        ]))

    def tearDown(self):
        super().tearDown()
        self.feed.stop()

    def test_imported_alarms_appear_about_four_seconds_after_start(self):
        own = alarm("aaaaaaaaaaaa", "2030-01-01", "08:00", title="My own")
        p = self.program({"alarms": [own], "notes": [], "settings": settings(self.feed.url())}).start()
        started = time.monotonic()

        def imported():
            d = p.data()
            return d and [a for a in d["alarms"] if a.get("gcal_key")]

        alarms = wait_for(lambda: (lambda a: a if a and len(a) == 3 else None)(imported()), timeout=20)
        self.assertTrue(alarms, "no imported alarms in data.json")
        elapsed = time.monotonic() - started
        print(f"imported alarms written {elapsed:.2f} s after start")
        self.assertGreaterEqual(elapsed, 3.5)
        self.assertEqual(len(self.feed.requests), 1)
        self.assertEqual(self.feed.requests[0][:2], (SECRET_PATH, "Tockwell"))

        by_key = {a["gcal_key"]: a for a in alarms}
        review = by_key[f"review-1@{self.tomorrow:%Y%m%dT%H%M}"]
        ring = self.tomorrow - datetime.timedelta(minutes=15)
        self.assertEqual((review["date"], review["time"]), (f"{ring:%Y-%m-%d}", f"{ring:%H:%M}"))
        self.assertEqual(review["title"], "Design review")
        self.assertEqual(review["details"],
                         f"Agenda, slides\n\nFrom Google Calendar  \u2022  starts {self.tomorrow:%d %b, %I:%M %p}")
        self.assertEqual(review["location"], "Room 4")
        self.assertEqual((review["category"], review["priority"], review["repeat"]), ("Meeting", "High", "Once"))
        first = self.weekly.astimezone(datetime.timezone.utc)
        for week in range(2):
            # A UTC series: each week converted on its own, across a clock change too.
            start = (first + datetime.timedelta(weeks=week)).astimezone().replace(tzinfo=None)
            standup = by_key[f"standup@{start:%Y%m%dT%H%M}"]
            ring = start - datetime.timedelta(minutes=15)
            self.assertEqual((standup["date"], standup["time"]), (f"{ring:%Y-%m-%d}", f"{ring:%H:%M}"))

        d = p.data()
        self.assertEqual(p.alarm("aaaaaaaaaaaa")["title"], "My own")
        self.assertTrue(d["settings"]["gcal_last"])
        self.assertTrue(d["settings"]["gcal_url"].startswith("protected:"), "the link is stored in clear")
        with open(p.data_file, encoding="utf-8") as f:
            self.assertNotIn("e2e5ecret", f.read())

    def test_no_fetch_when_the_sync_is_off(self):
        p = self.program({"alarms": [], "notes": [],
                          "settings": settings(self.feed.url(), gcal_auto=False)}).start()
        self.assertTrue(p.wait_window("^" + MAIN_TITLE))
        span(6)  # past the 4 s after start at which an automatic import fetches
        self.assertEqual(self.feed.requests, [])
        self.assertIsNone(p.proc.poll())


if __name__ == "__main__":
    unittest.main(verbosity=2)

#!/usr/bin/env python3
"""The anchors' feed with its times in a named zone: every DTSTART, DTEND and EXDATE
given in UTC becomes a local Europe/Berlin time with TZID, and the calendar carries
that zone's VTIMEZONE, as calendars exported from a desktop client do.

Usage: tzid_feed.py IN.ics OUT.ics
"""
import datetime as dt
import re
import sys
import zoneinfo

ZONE = "Europe/Berlin"
VTIMEZONE = [
    "BEGIN:VTIMEZONE", f"TZID:{ZONE}",
    "BEGIN:DAYLIGHT", "TZOFFSETFROM:+0100", "TZOFFSETTO:+0200", "TZNAME:CEST",
    "DTSTART:19700329T020000", "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", "END:DAYLIGHT",
    "BEGIN:STANDARD", "TZOFFSETFROM:+0200", "TZOFFSETTO:+0100", "TZNAME:CET",
    "DTSTART:19701025T030000", "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU", "END:STANDARD",
    "END:VTIMEZONE",
]
TIME = re.compile(r"^(DTSTART|DTEND|EXDATE):(\d{8}T\d{6})Z$")


def local(stamp, zone):
    t = dt.datetime.strptime(stamp, "%Y%m%dT%H%M%S").replace(tzinfo=dt.timezone.utc)
    return t.astimezone(zone).strftime("%Y%m%dT%H%M%S")


def main():
    src, out = sys.argv[1:3]
    zone = zoneinfo.ZoneInfo(ZONE)
    lines = open(src, encoding="utf-8", newline="").read().split("\r\n")
    result, events = [], 0
    for line in lines:
        m = TIME.match(line)
        if m:
            line = f"{m.group(1)};TZID={ZONE}:{local(m.group(2), zone)}"
        result.append(line)
        if line == "CALSCALE:GREGORIAN":
            result += VTIMEZONE
        events += line == "BEGIN:VEVENT"
    with open(out, "w", encoding="utf-8", newline="") as f:
        f.write("\r\n".join(result))
    print(f"# tzid feed {out}: {events} VEVENTs in {ZONE}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Compares the reader's occurrences with python-dateutil's on random recurrence
rules, starts and time zones. Usage: recur_vs_dateutil.py <ics_instants> [cases] [seed]

Both sides give instants: the reader through its zone code, dateutil through
rrulestr over zoneinfo-aware starts (wall-clock recurrence; a wall time skipped by
a clock change takes the offset before it, a repeated one the first instant).
"""
import os
import random
import signal
import subprocess
import sys
from datetime import datetime, timedelta, timezone
from zoneinfo import ZoneInfo

from dateutil.rrule import rrulestr

ZONES = ["America/New_York", "Europe/Berlin", "Australia/Sydney", "Asia/Kolkata", "UTC",
         "America/Sao_Paulo", "Pacific/Auckland", "Europe/London", "America/Los_Angeles"]
DAYS = ["MO", "TU", "WE", "TH", "FR", "SA", "SU"]
WINDOW = {"YEARLY": 1500, "MONTHLY": 500, "WEEKLY": 150, "DAILY": 60, "HOURLY": 6, "MINUTELY": 1}


def pick(rng, values, lo, hi):
    return ",".join(str(v) for v in sorted(set(rng.sample(values, rng.randint(lo, hi)))))


def signed(rng, top, k):
    return pick(rng, [v for v in range(-top, top + 1) if v], 1, k)


def random_case(rng):
    zone = rng.choice(ZONES)
    freq = rng.choices(list(WINDOW), weights=[5, 5, 4, 3, 2, 1])[0]
    start = datetime(rng.randint(1998, 2030), rng.randint(1, 12), rng.randint(1, 28),
                     rng.choice([0, 1, 2, 3, 9, 10, 14, 23]), rng.choice([0, 15, 30, 45]))
    parts = ["FREQ=" + freq]
    if rng.random() < 0.5:
        parts.append("INTERVAL=%d" % rng.choice([1, 2, 3, 4, 7, 13]))
    if rng.random() < 0.3:
        parts.append("WKST=" + rng.choice(DAYS))
    by_weekno = freq == "YEARLY" and rng.random() < 0.25
    if by_weekno:
        parts.append("BYWEEKNO=" + signed(rng, 53, 3))
    if rng.random() < 0.3:
        parts.append("BYMONTH=" + pick(rng, list(range(1, 13)), 1, 4))
    if freq in ("YEARLY",) and rng.random() < 0.15:
        parts.append("BYYEARDAY=" + signed(rng, 366, 3))
    if freq != "WEEKLY" and rng.random() < 0.3:
        parts.append("BYMONTHDAY=" + signed(rng, 31, 4))
    if rng.random() < 0.45:
        ordinals = freq in ("MONTHLY", "YEARLY") and not by_weekno and rng.random() < 0.5
        days = []
        for d in rng.sample(DAYS, rng.randint(1, 3)):
            n = rng.choice([v for v in range(-5, 6) if v]) if ordinals else 0
            days.append(("%d" % n if n else "") + d)
        parts.append("BYDAY=" + ",".join(days))
    if freq in ("YEARLY", "MONTHLY", "WEEKLY", "DAILY") and rng.random() < 0.2:
        parts.append("BYHOUR=" + pick(rng, list(range(24)), 1, 3))
    if freq != "MINUTELY" and rng.random() < 0.15:
        parts.append("BYMINUTE=" + pick(rng, [0, 15, 30, 45], 1, 2))
    if rng.random() < 0.15:
        parts.append("BYSETPOS=" + signed(rng, 5, 2))
    end = rng.random()
    if end < 0.4:
        parts.append("COUNT=%d" % rng.randint(1, 40))
    elif end < 0.7:
        until = start + timedelta(days=rng.randint(0, WINDOW[freq]), hours=rng.randint(0, 23))
        until = until.replace(tzinfo=ZoneInfo(zone)).astimezone(timezone.utc)
        parts.append("UNTIL=" + until.strftime("%Y%m%dT%H%M%SZ"))
    rng.shuffle(parts)
    return zone, start, ";".join(parts), WINDOW[freq]


class Slow(Exception):
    pass


def on_alarm(signum, frame):
    raise Slow()


def dateutil_instants(zone, start, rule, lo, hi):
    """dateutil's instants in [lo, hi]; None when it cannot tell within a second
    (a rule that matches no date makes it walk every day up to the year 9999)."""
    dtstart = start.replace(tzinfo=ZoneInfo(zone))
    out = []
    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(1)
    try:
        for t in rrulestr(rule, dtstart=dtstart):
            if t > hi:
                break
            if t >= lo:
                out.append(int(t.timestamp()))
    except Slow:
        return None
    finally:
        signal.alarm(0)
    return out


def weekly_setpos_from_week_start(zone, start, rule, lo, hi):
    """A known dateutil fault: for FREQ=WEEKLY with BYSETPOS it builds the first
    week from DTSTART on, so the positions count only the days after the start,
    where RFC 5545 counts them within the whole week. The same rule walked from
    the start of that week (by WKST), with the earlier instants dropped and COUNT
    taken from the start, gives the RFC's answer."""
    parts = dict(p.split("=", 1) for p in rule.split(";"))
    if parts.get("FREQ") != "WEEKLY" or "BYSETPOS" not in parts:
        return None
    wkst = DAYS.index(parts.get("WKST", "MO"))
    count = int(parts.pop("COUNT")) if "COUNT" in parts else None
    week_start = start - timedelta(days=(start.weekday() - wkst) % 7)
    first = start.replace(tzinfo=ZoneInfo(zone))
    out = []
    for t in rrulestr(";".join("%s=%s" % kv for kv in parts.items()),
                      dtstart=week_start.replace(tzinfo=ZoneInfo(zone))):
        if t > hi or (count is not None and len(out) >= count):
            break
        if t >= first:
            out.append(t)
    return [int(t.timestamp()) for t in out if t >= lo]


def main():
    exe = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1300
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 19
    rng = random.Random(seed)
    cases, feed = [], []
    for _ in range(count):
        zone, start, rule, days = random_case(rng)
        # The reader's window, in UTC (the process runs in UTC), from the start's instant.
        lo = start.replace(tzinfo=ZoneInfo(zone)).astimezone(timezone.utc)
        now = lo + timedelta(minutes=2)
        cases.append((zone, start, rule, days, lo))
        feed.append("%s %d\nBEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:x\nDTSTART;TZID=%s:%s\nRRULE:%s\nEND:VEVENT\n"
                    "END:VCALENDAR\n" % (now.strftime("%Y%m%dT%H%M%S"), days, zone,
                                         start.strftime("%Y%m%dT%H%M%S"), rule))
    env = dict(os.environ, TZ="UTC")
    got = subprocess.run([exe], input="".join(feed), capture_output=True, text=True, env=env, check=True)
    answers = got.stdout.splitlines()
    assert len(answers) == len(cases), "one answer per case"
    bad = compared = known = 0
    for (zone, start, rule, days, lo), answer in zip(cases, answers):
        # A day's margin inside the window keeps its ends out of the comparison.
        inner_lo, inner_hi = lo, lo + timedelta(days=days - 1)
        expected = dateutil_instants(zone, start, rule, inner_lo, inner_hi)
        if expected is None:
            continue
        compared += 1
        if answer.startswith("ERROR"):
            mine = answer
        else:
            mine = [int(v) for v in answer.split() if inner_lo.timestamp() <= int(v) <= inner_hi.timestamp()]
        if mine != expected and mine == weekly_setpos_from_week_start(zone, start, rule, inner_lo, inner_hi):
            known += 1
            continue
        if mine != expected:
            bad += 1
            if bad <= 10:
                print("DIFFERENT: DTSTART;TZID=%s:%s RRULE:%s" % (zone, start.strftime("%Y%m%dT%H%M%S"), rule))
                print("  reader:  ", mine if isinstance(mine, str) else mine[:12])
                print("  dateutil:", expected[:12])
    print("%d cases compared (%d too slow for dateutil), %d different, %d of dateutil's known fault"
          % (compared, len(cases) - compared, bad, known))
    return 1 if bad or compared < 1000 else 0


if __name__ == "__main__":
    sys.exit(main())

"""Weeks of use in minutes: the real binary under an accelerated clock (libfaketime,
monotonic clock included) across the daylight-saving changes of 2027, every popup
answered by real input as it comes (a click on MARK AS DONE and Return on its
question, or a click on "Snooze 5 min"). Checks the complete list of firings
against the rules (every slot and every snooze rang, never twice, never off its
slot) and that memory and open descriptors did not grow; every firing is logged
(build/soak/firings-*.jsonl).

Run inside a session (scripts/soak.sh starts one for each stretch):
  soak.py [--days 20] [--speed 720] [--scale 1] [--stretch 0|1] [--log build/soak]
"""
import argparse
import datetime as dt
import json
import os
import subprocess
import sys
import time
from zoneinfo import ZoneInfo

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
from harness import Program, alarm, wait_for, xdotool  # noqa: E402

FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1"
# Two stretches, each around a change of the clocks and across a month's end.
STRETCHES = [dt.datetime(2027, 3, 20, 12, 0), dt.datetime(2027, 10, 22, 12, 0)]
SNOOZE_EVERY = 4  # every 4th popup is snoozed, the others marked done
# A ring comes at the first tick at or after its time; the ticks, the harness and the
# faked clock together may lag this many real seconds (measured: under 0.05).
TICK_LAG = 1


class FakedProgram(Program):
    def __init__(self, data, start, speed):
        super().__init__(data)
        self.start_at, self.speed = start, speed

    def start(self):
        self.real_start = dt.datetime.now()
        return super().start()

    def env(self):
        env = super().env()
        env.update({"LD_PRELOAD": FAKETIME_LIB, "TZ": "Europe/Berlin",
                    "FAKETIME": "@" + self.start_at.strftime("%Y-%m-%d %H:%M:%S") + f" x{self.speed}"})
        return env


# How many alarms of each kind: enough for 30 firings or more of each in 13 days.
COUNTS = {"eom": 30, "note": 30, "snoozed": 30, "night": 3, "daily": 3, "weekday": 4}


def rules(start, scale):
    """The alarms of a stretch, each at its own time of day: (kind, record)."""
    day0 = start.date() + dt.timedelta(days=1)
    out = []

    def add(kind, i, date, hm, repeat, **extra):
        out.append((kind, alarm(f"{kind:_<8.8}{i:04d}", date.isoformat(), hm, title=f"{kind} {i}", repeat=repeat,
                                **extra)))

    def hm(minutes):
        return f"{minutes // 60 % 24:02d}:{minutes % 60:02d}"

    n = {k: max(1, round(v * scale)) for k, v in COUNTS.items()}
    for i in range(n["eom"]):  # the 31st, every 41 minutes from 00:20
        add("eom", i, dt.date(start.year, start.month, 31), hm(20 + 41 * i), "Monthly")
    for i in range(n["night"]):
        add("night", i, day0, "02:30", "Daily")
    for i in range(n["weekday"]):
        add("weekday", i, day0, hm(9 * 60 + 67 * i), "Weekdays")
    for i in range(n["daily"]):
        add("daily", i, day0, hm(19 * 60 + 53 * i), "Daily")
    for i in range(n["snoozed"]):  # snoozed before the start, due every 7 hours from 06:10
        at = dt.datetime.combine(day0, dt.time(6, 10)) + dt.timedelta(hours=7 * i)
        add("snoozed", i, start.date(), "06:00", "Once", last_fired=(at - dt.timedelta(minutes=5)).isoformat(),
            snooze_until=at.isoformat())
    for i in range(n["note"]):  # the note alarms of one note each, one a day at a few times
        add("note", i, day0 + dt.timedelta(days=i % 10), hm(11 * 60 + 15 + 97 * (i // 10)), "Once",
            note_id=f"note{i:06d}")
    return out, n["note"]


def last_day_or(day, anchor):
    nxt = (day.replace(day=28) + dt.timedelta(days=4)).replace(day=1)
    return day.replace(day=min(anchor, (nxt - dt.timedelta(days=1)).day))


def slots(kind, a, start, end):
    """The local date-times at which the alarm should ring in [start, end)."""
    d0 = dt.date.fromisoformat(a["date"])
    hh, mm = map(int, a["time"].split(":"))
    if kind == "snoozed":
        t = dt.datetime.fromisoformat(a["snooze_until"])
        return [t] if start <= t < end else []
    if a["repeat"] == "Once":
        t = dt.datetime.combine(d0, dt.time(hh, mm))
        return [t] if start <= t < end else []
    out, day = [], d0
    while True:
        t = dt.datetime.combine(day, dt.time(hh, mm))
        if t >= end:
            return out
        # This program's working week runs Sunday to Thursday; a monthly alarm on the
        # 31st rings on the last day of a shorter month.
        weekday_ok = a["repeat"] != "Weekdays" or day == d0 or day.weekday() not in (4, 5)
        monthly_ok = a["repeat"] != "Monthly" or day == d0 or day == last_day_or(day, d0.day)
        if t >= start and weekday_ok and monthly_ok:
            out.append(t)
        day += dt.timedelta(days=1)


def proc_figures(pid):
    with open(f"/proc/{pid}/status") as f:
        rss = next(int(line.split()[1]) for line in f if line.startswith("VmRSS"))
    return rss, len(os.listdir(f"/proc/{pid}/fd"))


def popups(p):
    out = []
    for w in p.windows("^Tockwell - "):
        name = harness.window_name(w)
        if name and name.startswith("Tockwell - ") and not name.startswith(harness.MAIN_TITLE):
            out.append((w, name[len("Tockwell - "):]))
    return out


def find_done(img, x, y, w, h):
    """Centre and right edge of the MARK AS DONE body, by its teal rows."""
    rows = {}
    for yy in range(y + h * 78 // 100, min(y + h, img.height), 2):
        xs = [xx for xx in range(x + 20, min(x + w * 47 // 100, img.width), 2)
              if (lambda c: c[0] < 140 and c[1] > 90 and c[2] > 180)(img.getpixel((xx, yy)))]
        if len(xs) > 40:
            rows[yy] = xs
    if not rows:
        return None
    ys = sorted(rows)
    xs = [xx for yy in ys for xx in rows[yy]]
    return (min(xs) + max(xs)) // 2, (ys[0] + ys[-1]) // 2, max(xs)


def answer(p, wid, snooze, watch):
    def until(predicate, timeout=5):
        return wait_for(lambda: watch() or predicate(), timeout)

    open_count = len(p.windows("^Tockwell - "))
    box = until(lambda: harness.window_box(wid))
    if not box:
        return False
    shot = os.path.join(p.root, "popup.png")
    button = until(lambda: find_done(harness.screenshot(shot), *box))
    if not button:
        return False
    cx, cy, right = button
    # A popup that opened meanwhile is on top now and would take the click.
    if len(p.windows("^Tockwell - ")) != open_count or harness.active_window() != wid:
        return False
    xdotool("mousemove", str(right + 58 if snooze else cx), str(cy), "click", "1")
    if not snooze:
        confirm = until(lambda: p.windows("^Confirm$"))
        if not confirm:
            return False
        subprocess.run(["xdotool", "windowactivate", confirm[0]], capture_output=True, timeout=5)
        xdotool("key", "Return")
    return until(lambda: wid not in p.windows("^Tockwell - "))


def stretch(start, days, speed, scale, log_path):
    kinds, notes = rules(start, scale)
    data = {"alarms": [a for _, a in kinds],
            "notes": [{"id": f"note{i:06d}", "title": f"Note {i}", "body": "Soak", "color": "#fef3a0",
                       "created": "2027-01-01 08:00:00"} for i in range(notes)],
            "settings": {"startup_done": True, "close_to_tray": False}}
    p = FakedProgram(data, start, speed).start()
    end = start + dt.timedelta(days=days)
    answered = retries = 0
    first = last = log = None
    try:
        if not p.wait_window("^" + harness.MAIN_TITLE, timeout=30):
            raise RuntimeError("no main window")
        log = FiringLog(p, {a["id"]: a["title"] for _, a in kinds}, log_path)
        while fake_now(p) < end:
            # Measured once the program has settled: a day in, popups and sound opened.
            if first is None and answered and fake_now(p) > start + dt.timedelta(days=1):
                first = proc_figures(p.proc.pid)
            if p.proc.poll() is not None:
                raise RuntimeError("the program ended")
            log.watch()
            open_now = popups(p)
            if not open_now:
                time.sleep(0.02)
                continue
            # Clicks land on the window on top: answer the active popup, or bring one
            # forward and wait until it is active.
            active = harness.active_window()
            pick = [wt for wt in open_now if wt[0] == active]
            if not pick:
                wid = open_now[0][0]
                subprocess.run(["xdotool", "windowactivate", wid], capture_output=True, timeout=5)
                wait_for(lambda: log.watch() or harness.active_window() == wid, 1)
                continue
            snooze = answered % SNOOZE_EVERY == SNOOZE_EVERY - 1
            # An answer that did not land (another window came first) is tried again.
            try:
                ok = answer(p, pick[0][0], snooze, log.watch)
            except subprocess.TimeoutExpired:
                ok = False
            if ok:
                answered += 1
            else:
                retries += 1
                xdotool("key", "Escape")
        last = proc_figures(p.proc.pid)
        log.watch()
    finally:
        p.stop()
        if log:
            log.close()
    tol = dt.timedelta(seconds=TICK_LAG * speed)
    return check(kinds, log.entries, start, end, tol), answered, retries, first, last


def fake_now(p):
    """The program's local wall time: the faked clock runs in real seconds, so the
    change of the clocks moves the wall time by an hour."""
    t = instant(p.start_at) + (dt.datetime.now() - p.real_start) * p.speed
    return t.astimezone(ZONE).replace(tzinfo=None)


def iso(t):
    return t.strftime("%Y-%m-%dT%H:%M:%S")


class FiringLog:
    """Every ring, read from the data file as it changes, one JSON line each: the
    alarm, the slot its record held, the faked time it rang (last_fired), when its
    popup was answered (last_fired again) and how. Read from the file and not from
    the windows, so a click that lands on a popup opened a moment before still
    counts for that popup."""

    KEYS = ("last_fired", "snooze_until", "date", "time", "done", "enabled")

    def __init__(self, program, titles, path):
        self.p, self.titles, self.path = program, titles, path
        self.entries, self.open, self.seen = [], {}, {}
        self.watch()

    def watch(self):
        d = self.p.data()
        for rec in (d or {}).get("alarms", []):
            now = tuple(rec.get(k) for k in self.KEYS)
            was = self.seen.get(rec["id"])
            self.seen[rec["id"]] = now
            if was and now != was:
                self.change(rec, was, now)

    def change(self, rec, was, now):
        fired, snoozed = now[0] != was[0], bool(now[1]) and now[1] != was[1]
        entry = self.open.get(rec["id"])
        if fired and not now[1] and now[2:] == was[2:]:  # a ring: last_fired set, nothing else moved
            self.open[rec["id"]] = entry = dict(id=rec["id"], title=self.titles[rec["id"]],
                                                 slot=f"{rec['date']} {rec['time']}", ring=now[0],
                                                 seen=iso(fake_now(self.p)))
            self.entries.append(entry)
        elif entry and (snoozed or now[2:] != was[2:]):
            entry.update(how="snooze" if snoozed else "done", answered=now[0], snooze_until=now[1])
            del self.open[rec["id"]]
        elif fired:
            # Rang and answered between two looks (a click meant for another popup
            # met this one as it opened): judged by the answer time, the latest
            # moment it can have rung.
            self.entries.append(dict(id=rec["id"], title=self.titles[rec["id"]], slot=f"{was[2]} {was[3]}",
                                     ring=now[0], seen=iso(fake_now(self.p)), how="snooze" if snoozed else "done",
                                     answered=now[0], snooze_until=now[1], at_once=True))

    def close(self):
        if self.path:
            with open(self.path, "w", encoding="utf-8") as f:
                for e in self.entries:
                    f.write(json.dumps(e) + "\n")


ZONE = ZoneInfo("Europe/Berlin")


def exists(t):
    return t.replace(tzinfo=ZONE).astimezone(dt.timezone.utc).astimezone(ZONE).replace(tzinfo=None) == t


def instant(t, fold=0):
    """The moment a local wall time names; a time the clocks skip is reached when they jump."""
    while not exists(t):
        t = t.replace(second=0) + dt.timedelta(minutes=1)
    return t.replace(tzinfo=ZONE, fold=fold).astimezone(dt.timezone.utc)


def late(slot, ring):
    """How long after the slot's moment the ring came; in the repeated hour of the
    fall-back night a ring's wall time names two moments: the nearer one after."""
    gaps = [instant(ring, f) - instant(slot) for f in (0, 1)]
    after = [g for g in gaps if g >= dt.timedelta(0)]
    return min(after) if after else None


def check(kinds, entries, start, end, tol):
    """Firings, misses, duplicates and off-slot rings, by the rules: a slot rings at the
    first tick at or after it, within tol; a slot that falls while the same alarm
    rings or is snoozed (from a ring until its popup is marked done) is skipped; a
    snooze rings at its snooze time; nothing else rings."""
    figures = {"firings": 0, "misses": 0, "duplicates": 0, "off-slot": 0, "answered at once": 0, "snooze rings": 0,
               "skipped while ringing": 0, "late max s": 0}
    by_id = {}
    for e in entries:
        if e.get("ring"):
            by_id.setdefault(e["id"], []).append(e)
        if e.get("at_once"):
            figures["answered at once"] += 1
    for kind, a in kinds:
        rings = sorted(by_id.get(a["id"], []), key=lambda e: e["ring"])
        check_alarm(kind, a, rings, start, end, tol, figures)
    return figures


def busy_spans(rings, end):
    """From each ring that is not a snooze's until the answer marked done."""
    spans, opened = [], None
    for e in rings:
        r = dt.datetime.fromisoformat(e["ring"])
        opened = opened or r
        if e.get("how") != "snooze":
            spans.append((opened, dt.datetime.fromisoformat(e["answered"]) if e.get("answered") else end))
            opened = None
    if opened:
        spans.append((opened, end))
    return spans


def check_alarm(kind, a, rings, start, end, tol, figures):
    figures["firings"] += len(rings)
    spans = busy_spans(rings, end)
    want = [s for s in slots(kind, a, start, end)
            if not any(instant(b) < instant(s) <= instant(e, 1) for b, e in spans)]
    figures["skipped while ringing"] += len(slots(kind, a, start, end)) - len(want)
    hits = {}
    snoozes = [dt.datetime.fromisoformat(e["snooze_until"]) for e in rings if e.get("snooze_until")]
    for e in rings:
        r = dt.datetime.fromisoformat(e["ring"])
        if any(late(u, r) is not None and late(u, r) <= tol for u in snoozes):
            figures["snooze rings"] += 1
            continue
        slot = next((s for s in reversed(want) if late(s, r) is not None and late(s, r) <= tol), None)
        if slot is None:
            figures["off-slot"] += 1
            print(f"OFF-SLOT {a['title']} at {r} (record's slot {e['slot']})")
            continue
        figures["late max s"] = max(figures["late max s"], late(slot, r).total_seconds())
        if slot in hits:
            figures["duplicates"] += 1
            print(f"TWICE {a['title']} for {slot} at {hits[slot]} and {r}")
        hits[slot] = r
    # A slot or snooze whose tick may lie past the end of the run is not counted.
    for s in want:
        if s not in hits and instant(s) < instant(end) - tol:
            figures["misses"] += 1
            print(f"MISSED {a['title']} at {s}")
    for u in snoozes:
        rang = any(late(u, dt.datetime.fromisoformat(e["ring"])) is not None and
                   late(u, dt.datetime.fromisoformat(e["ring"])) <= tol for e in rings)
        if not rang and instant(u) < instant(end) - tol:
            figures["misses"] += 1
            print(f"MISSED {a['title']} snoozed until {u}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--days", type=float, default=20)
    ap.add_argument("--speed", type=int, default=720)
    ap.add_argument("--scale", type=float, default=1.0, help="fraction of the alarms of each kind")
    ap.add_argument("--stretch", type=int, choices=range(len(STRETCHES)), help="only this stretch (0 or 1)")
    ap.add_argument("--log", default="build/soak", help="folder for the log of firings, one file per stretch")
    args = ap.parse_args()
    os.makedirs(args.log, exist_ok=True)
    bad = False
    for n, start in enumerate(STRETCHES):
        if args.stretch is not None and n != args.stretch:
            continue
        log = os.path.join(args.log, f"firings-{start:%Y%m%d}.jsonl")
        t0 = time.monotonic()
        fig, answered, retries, f0, f1 = stretch(start, args.days, args.speed, args.scale, log)
        print(f"stretch from {start:%Y-%m-%d %H:%M}: {args.days:g} days at x{args.speed} in "
              f"{(time.monotonic() - t0) / 60:.1f} min, {answered} popups answered "
              f"({retries} answers tried again); " + ", ".join(f"{k} {v:g}" for k, v in fig.items()) +
              f"; RSS {f0[0]} -> {f1[0]} KiB, fds {f0[1]} -> {f1[1]}; log {log}", flush=True)
        bad |= bool(fig["misses"] or fig["duplicates"] or fig["off-slot"])
        bad |= f1[1] > f0[1] or f1[0] > f0[0] * 1.2 + 4096
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()

"""Weeks of use in minutes: the real binary under an accelerated clock (libfaketime,
monotonic clock included) across the daylight-saving changes of 2027, every popup
answered by real input as it comes (a click on MARK AS DONE and Return on its
question, or a click on "Snooze 5 min"). Checks the complete list of firings
against the rules (every slot rang, never twice, never off its slot) and that
memory and open descriptors did not grow.

Run inside a session (scripts/soak.sh starts one):
  soak.py [--days 20] [--speed 1440] [--scale 1]
"""
import argparse
import datetime as dt
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
from harness import Program, alarm, wait_for, xdotool  # noqa: E402

FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1"
# Two stretches, each around a change of the clocks and across a month's end.
STRETCHES = [dt.datetime(2027, 3, 20, 12, 0), dt.datetime(2027, 10, 22, 12, 0)]
SNOOZE_EVERY = 4  # every 4th popup is snoozed, the others marked done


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


def answer(p, wid, snooze):
    box = wait_for(lambda: harness.window_box(wid), 5)
    if not box:
        return False
    shot = os.path.join(p.root, "popup.png")
    button = wait_for(lambda: find_done(harness.screenshot(shot), *box), 5)
    if not button:
        return False
    cx, cy, right = button
    xdotool("mousemove", str(right + 58 if snooze else cx), str(cy), "click", "1")
    if not snooze:
        confirm = p.wait_window("^Confirm$", timeout=5)
        if not confirm:
            return False
        subprocess.run(["xdotool", "windowactivate", confirm[0]], capture_output=True, timeout=5)
        xdotool("key", "Return")
    return wait_for(lambda: wid not in p.windows("^Tockwell - "), 5)


def stretch(start, days, speed, scale):
    kinds, notes = rules(start, scale)
    data = {"alarms": [a for _, a in kinds],
            "notes": [{"id": f"note{i:06d}", "title": f"Note {i}", "body": "Soak", "color": "#fef3a0",
                       "created": "2027-01-01 08:00:00"} for i in range(notes)],
            "settings": {"startup_done": True, "close_to_tray": False}}
    p = FakedProgram(data, start, speed).start()
    end = start + dt.timedelta(days=days)
    fired = {}  # alarm id -> the ring times (last_fired as each popup came)
    answered = retries = 0
    first = last = None
    try:
        if not p.wait_window("^" + harness.MAIN_TITLE, timeout=30):
            raise RuntimeError("no main window")
        while fake_now(p) < end:
            # Measured once the program has settled: a day in, popups and sound opened.
            if first is None and answered and fake_now(p) > start + dt.timedelta(days=1):
                first = proc_figures(p.proc.pid)
            if p.proc.poll() is not None:
                raise RuntimeError("the program ended")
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
                wait_for(lambda: harness.active_window() == wid, 1)
                continue
            wid, title = pick[0]
            a = next(a for _, a in kinds if a["title"] == title)
            rec = p.alarm(a["id"]) or {}
            snooze = answered % SNOOZE_EVERY == SNOOZE_EVERY - 1 and not rec.get("snooze_until")
            rings = fired.setdefault(a["id"], [])
            if not rings or rings[-1] != rec.get("last_fired"):
                rings.append(rec.get("last_fired"))
            # An answer that did not land (another window came first) is tried again.
            try:
                ok = answer(p, wid, snooze)
            except subprocess.TimeoutExpired:
                ok = False
            if ok:
                answered += 1
            else:
                retries += 1
                xdotool("key", "Escape")
        last = proc_figures(p.proc.pid)
    finally:
        p.stop()
    return check(kinds, fired, start, end, speed), answered, retries, first, last


def fake_now(p):
    return p.start_at + (dt.datetime.now() - p.real_start) * p.speed


def check(kinds, fired, start, end, speed):
    """Firings, misses, duplicates and off-slot rings; a snooze's ring is no extra slot."""
    misses = dups = off = 0
    slack = dt.timedelta(seconds=3 * speed)  # a few real seconds of answering, in simulated time
    for kind, a in kinds:
        want = slots(kind, a, start, end - slack)
        rings = sorted(dt.datetime.fromisoformat(t) for t in fired.get(a["id"], []) if t)
        used = set()
        for s in want:
            # The first ring at or after the slot (03:00 for 02:30 on the night the clocks go forward).
            hit = next((i for i, r in enumerate(rings) if i not in used and s <= r <= s + slack + dt.timedelta(hours=1)),
                       None)
            if hit is None:
                misses += 1
                print(f"MISSED {a['title']} at {s}")
            else:
                used.add(hit)
        for i, r in enumerate(rings):
            if r >= end - slack:  # its slot may lie past the checked span
                continue
            if i in used or any(rings[j] + dt.timedelta(minutes=5) <= r <= rings[j] + dt.timedelta(minutes=5) + slack
                                for j in range(i)):
                continue
            if any(s <= r <= s + slack for s in want):
                dups += 1
                print(f"TWICE {a['title']} at {r}")
            else:
                off += 1
                print(f"OFF-SLOT {a['title']} at {r}")
    return sum(len(v) for v in fired.values()), misses, dups, off


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--days", type=float, default=20)
    ap.add_argument("--speed", type=int, default=1440)
    ap.add_argument("--scale", type=float, default=1.0, help="fraction of the alarms of each kind")
    args = ap.parse_args()
    bad = False
    for start in STRETCHES:
        (total, misses, dups, off), answered, retries, f0, f1 = stretch(start, args.days, args.speed, args.scale)
        print(f"stretch from {start:%Y-%m-%d %H:%M}: {args.days:g} days at x{args.speed}, {total} firings "
              f"({answered} popups answered, {retries} answers tried again), misses {misses}, "
              f"duplicates {dups}, off-slot {off}; "
              f"RSS {f0[0]} -> {f1[0]} KiB, fds {f0[1]} -> {f1[1]}", flush=True)
        bad |= bool(misses or dups or off) or f1[1] > f0[1] or f1[0] > f0[0] * 1.2 + 4096
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()

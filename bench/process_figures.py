#!/usr/bin/env python3
"""Whole-process figures of the real program, in the desktop session of $DISPLAY:

- start to first paint with 1,000 alarms in data.json, beside the anchors' minimal Qt
  and Tk windows, all measured the same way (the anchors' footprint runner, time -v);
  then with 1k, 10k and 100k alarms and a tenth as many notes, with the peak RSS;
- idle cost over a window of seconds with the main window shown, then hidden in the
  tray: CPU %, wake-ups per second (context switches of all threads), resident memory.

Usage: process_figures.py BINARY ANCHORS_DIR FOOTPRINT_QT [--runs N] [--idle-seconds S]
       [--only start|idle]
Prints "name  value  (n runs)" lines like the anchors.
"""
import argparse
import datetime
import glob
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))


def alarms(n):
    import harness
    base = datetime.datetime(2031, 1, 6, 7, 0)  # all in the future: nothing rings
    out = []
    for i in range(n):
        when = base + datetime.timedelta(minutes=53 * i)
        out.append(harness.alarm(f"a{i:04d}", when.strftime("%Y-%m-%d"), when.strftime("%H:%M"),
                                 title=f"Réunion équipe #{i}", repeat=("Once", "Daily", "Weekly")[i % 3],
                                 details="Bring the slides\nand the coffee"))
    return out


def notes(n):
    return [{"id": f"n{i:05d}", "title": f"Note {i}", "body": "Milk, eggs and bread.\nSecond line.",
             "color": "#ffd166", "created": "2031-01-01 08:00:00"} for i in range(n)]


def data(n, n_notes=0):
    return {"alarms": alarms(n), "notes": notes(n_notes),
            "settings": {"startup_done": True, "auto_update": False, "gcal_auto": False}}


def start_figures(binary, anchors, qt, runs):
    sys.path.insert(0, anchors)
    import footprint
    import harness
    time_bin = os.environ.get("GNU_TIME") or shutil.which("time")
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    footprint.measure("tk_window", ["/usr/bin/python3", os.path.join(anchors, "footprint_tk.py")], env, runs,
                      time_bin)
    footprint.measure("qt6_widgets_window", [qt], env, runs, time_bin)
    p = harness.Program(data(1000))
    try:
        ours = p.env()
        ours["TOCKWELL_QUIT_AFTER_FIRST_PAINT"] = "1"
        footprint.measure("tockwell_1000_alarms", [binary], ours, runs, time_bin)
    finally:
        p.stop()
    # As the data grows: a tenth as many notes as alarms.
    for n in (1000, 10000, 100000):
        p = harness.Program(data(n, n // 10))
        try:
            ours = p.env()
            ours["TOCKWELL_QUIT_AFTER_FIRST_PAINT"] = "1"
            footprint.measure(f"tockwell_{n}_alarms_{n // 10}_notes", [binary], ours,
                              runs if n < 100000 else max(3, runs // 3), time_bin)
        finally:
            p.stop()


def proc_counters(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime + stime, every thread
    switches = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
        except OSError:
            pass  # a thread that ended meanwhile
    with open(f"/proc/{pid}/status") as f:
        rss_kb = next(int(line.split()[1]) for line in f if line.startswith("VmRSS"))
    return ticks, switches, rss_kb


def idle_window(name, pid, seconds):
    hz = os.sysconf("SC_CLK_TCK")
    t0, (c0, s0, _) = time.monotonic(), proc_counters(pid)
    time.sleep(seconds)
    t1, (c1, s1, rss) = time.monotonic(), proc_counters(pid)
    span = t1 - t0
    print(f"idle.{name}.cpu_pct  {100.0 * (c1 - c0) / hz / span:.3f}  (1 runs, {span:.0f} s)", flush=True)
    print(f"idle.{name}.wakeups_per_s  {(s1 - s0) / span:.2f}  (1 runs)", flush=True)
    print(f"idle.{name}.rss_mb  {rss / 1024:.1f}  (1 runs)", flush=True)


def idle_figures(binary, seconds):
    import harness
    harness.BINARY = binary
    p = harness.Program(data(1000)).start()
    try:
        wids = p.wait_window("Tockwell")
        if not wids:
            sys.exit("the main window never showed")
        time.sleep(5)  # start-up work and first paints are over
        idle_window("shown", p.proc.pid, seconds)
        subprocess.run(["wmctrl", "-i", "-c", wids[0]], check=True)
        if not harness.wait_for(lambda: not p.windows("Tockwell"), timeout=15):
            sys.exit("the main window did not go to the tray (is a tray host running?)")
        time.sleep(5)
        idle_window("hidden", p.proc.pid, seconds)
    finally:
        p.stop()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("anchors")
    ap.add_argument("footprint_qt")
    ap.add_argument("--runs", type=int, default=15)
    ap.add_argument("--idle-seconds", type=float, default=60)
    ap.add_argument("--only", choices=("start", "idle"))
    a = ap.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("needs a desktop session (DISPLAY)")
    if a.only != "idle":
        start_figures(os.path.abspath(a.binary), os.path.abspath(a.anchors), a.footprint_qt, a.runs)
    if a.only != "start":
        idle_figures(os.path.abspath(a.binary), a.idle_seconds)


if __name__ == "__main__":
    main()

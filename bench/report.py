#!/usr/bin/env python3
"""The benchmark table: our figures beside their anchors, with the ratio and the goal.

  report.py gbench OUT.json      Google Benchmark JSON -> "ours.<name>  median_ms" lines
  report.py table RESULTS.txt    results (ours and anchors, "name  value ...") -> table

Every figure is the median of its runs, in milliseconds unless its name says otherwise.
"""
import json
import sys


def gbench(path):
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    for b in doc.get("benchmarks", []):
        if b.get("error_occurred"):
            print(f"# {b['name']}: {b.get('error_message', 'error')}")
            continue
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        # BM_x/min_time:2.000/real_time -> BM_x; arguments stay: BM_y/8 -> BM_y_8
        parts = b.get("run_name", b["name"]).split("/")
        name = "_".join(x for x in parts if ":" not in x and x != "real_time")
        ms = b["real_time"] * scale[b.get("time_unit", "ns")]
        reps = b.get("repetitions", 1)
        print(f"ours.{name}  {ms:.6g}  ({reps} runs)")
        print(f"ours_cpu.{name}  {b['cpu_time'] * scale[b.get('time_unit', 'ns')]:.6g}  ({reps} runs)")


def read_results(path):
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) < 2 or line.startswith("#"):
                continue
            try:
                values[parts[0]] = float(parts[1])
            except ValueError:
                pass
    # libical's fast-forward variant as one figure: parse + expansion with set_start.
    for feed in ("ical", "ical_tzid"):
        if f"{feed}.libical.parse" in values and f"{feed}.libical.expand60d_set_start" in values:
            values[f"{feed}.libical.total_set_start"] = (values[f"{feed}.libical.parse"] +
                                                         values[f"{feed}.libical.expand60d_set_start"])
    return values


# (what, ours, anchor or None, goal: ("ratio", max) against the anchor, ("abs", max, unit)
#  on our figure, or None for a figure shown for information)
ROWS = [
    ("Glass tile 120x40, glow 8", "ours.BM_tile_120x40_glow8", "tile.pillow.120x40_g8_x3", ("ratio", 0.15)),
    ("Glass tile 120x40, glow 8, first of its size", "ours.BM_tile_120x40_glow8_first_of_size",
     "tile.pillow.120x40_g8_x3", None),
    ("Photo backdrop, reduced decode", "ours.BM_backdrop_photo", "backdrop.pillow.photo_draft", ("ratio", 0.33)),
    ("Photo backdrop, reduced decode", "ours.BM_backdrop_photo", "backdrop.vips_t1.photo_thumbnail", ("ratio", 0.7)),
    ("Photo backdrop, full decode", "ours.BM_backdrop_photo_full_decode", "backdrop.pillow.photo", ("ratio", 1 / 3)),
    ("Photo backdrop, full decode", "ours.BM_backdrop_photo_full_decode", "backdrop.vips_t1.photo", ("ratio", 0.7)),
    ("Gradient backdrop", "ours.BM_backdrop_gradient", "backdrop.pillow.gradient", ("ratio", 1 / 3)),
    # CPU time of both sides, for a machine too busy for wall times to compare.
    ("CPU time: glass tile", "ours_cpu.BM_tile_120x40_glow8", "cpu.tile.pillow.120x40_g8_x3", ("ratio", 1 / 5)),
    ("CPU time: photo backdrop, reduced decode", "ours_cpu.BM_backdrop_photo", "cpu.backdrop.pillow.photo_draft",
     ("ratio", 1 / 3)),
    ("CPU time: photo backdrop, full decode", "ours_cpu.BM_backdrop_photo_full_decode", "cpu.backdrop.pillow.photo",
     ("ratio", 1 / 3)),
    ("CPU time: gradient backdrop", "ours_cpu.BM_backdrop_gradient", "cpu.backdrop.pillow.gradient",
     ("ratio", 1 / 3)),
    ("Store save + flush, 10k alarms + 1k notes", "ours.BM_StoreSave", "json.python.save_dump", ("ratio", 1 / 4)),
    ("Store load, 10k alarms + 1k notes", "ours.BM_StoreLoad", "json.python.load", ("ratio", 0.35)),
    ("iCalendar 5 MB: parse + 60 days", "ours.BM_IcsTotal", "ical.libical.total_set_start", ("ratio", 1 / 2)),
    ("iCalendar 5 MB: parse + 60 days", "ours.BM_IcsTotal", "ical.libical.total", None),
    ("iCalendar 5 MB: parse + 60 days", "ours.BM_IcsTotal", "ical.python.total", ("ratio", 1 / 20)),
    ("iCalendar 5 MB, TZID times: parse + 60 days", "ours.BM_IcsTotalTzid", "ical_tzid.libical.total_set_start",
     ("ratio", 1 / 2)),
    ("iCalendar 5 MB, TZID times: parse + 60 days", "ours.BM_IcsTotalTzid", "ical_tzid.python.total",
     ("ratio", 1 / 20)),
    ("Scheduler tick, 10k alarms", "ours.BM_SchedulerTickIndexed", None, ("abs", 2.0, "ms")),
    ("Scheduler tick after a change, 10k alarms", "ours.BM_ScheduleIndexRebuild", None, ("abs", 2.0, "ms")),
    ("Clock tick (next-alarm line), 10k alarms", "ours.BM_ClockTick", None, ("abs", 2.0, "ms")),
    ("Alarms page, 200 alarms: show to painted", "ours.BM_AlarmsPage200", None, ("abs", 100.0, "ms")),
    ("CPU time: Alarms page, 200 alarms", "ours_cpu.BM_AlarmsPage200", None, ("abs", 100.0, "ms")),
    ("Calendar page, 300 alarms in the month", "ours.BM_CalendarPage300", None, None),
    ("Alarms page at start, 1k alarms", "ours.BM_AlarmsPageAtScale_1000", None, None),
    ("Alarms page at start, 10k alarms", "ours.BM_AlarmsPageAtScale_10000", None, None),
    ("Alarms page at start, 100k alarms", "ours.BM_AlarmsPageAtScale_100000", None, ("abs", 50.0, "ms")),
    ("Calendar page, 1k alarms", "ours.BM_CalendarPageAtScale_1000", None, None),
    ("Calendar page, 10k alarms", "ours.BM_CalendarPageAtScale_10000", None, None),
    ("Calendar page, 100k alarms", "ours.BM_CalendarPageAtScale_100000", None, ("abs", 50.0, "ms")),
    ("Notes page, 100 notes, 1k alarms", "ours.BM_NotesPage_100_1000", None, None),
    ("Notes page, 1,000 notes, 10k alarms", "ours.BM_NotesPage_1000_10000", None, ("abs", 100.0, "ms")),
    ("Notes page, 100 notes, 100k alarms", "ours.BM_NotesPage_100_100000", None, ("abs", 100.0, "ms")),
    ("Notes page, 10k notes, 100k alarms", "ours.BM_NotesPage_10000_100000", None, None),
    ("Due to popup painted (sound made first)", "ours.BM_DueToPopup", None, ("abs", 150.0, "ms")),
    ("Start to first paint, 1,000 alarms", "footprint.tockwell_1000_alarms.wall_ms",
     "footprint.qt6_widgets_window.wall_ms", ("ratio", 1.4)),
    ("Start to first paint, 1,000 alarms", "footprint.tockwell_1000_alarms.wall_ms", "footprint.tk_window.wall_ms",
     None),
    ("Peak RSS at first paint (kB)", "footprint.tockwell_1000_alarms.maxrss_kb",
     "footprint.qt6_widgets_window.maxrss_kb", None),
    ("Start to first paint, 1k alarms, 100 notes", "footprint.tockwell_1000_alarms_100_notes.wall_ms",
     "footprint.qt6_widgets_window.wall_ms", None),
    ("Start to first paint, 10k alarms, 1k notes", "footprint.tockwell_10000_alarms_1000_notes.wall_ms",
     "footprint.qt6_widgets_window.wall_ms", ("ratio", 2.0)),
    ("Peak RSS, 10k alarms, 1k notes (kB)", "footprint.tockwell_10000_alarms_1000_notes.maxrss_kb", None,
     ("abs", 60 * 1024, "kB")),
    ("Start to first paint, 100k alarms, 10k notes", "footprint.tockwell_100000_alarms_10000_notes.wall_ms",
     None, ("abs", 500.0, "ms")),
    ("Peak RSS, 100k alarms, 10k notes (kB)", "footprint.tockwell_100000_alarms_10000_notes.maxrss_kb", None,
     ("abs", 250 * 1024, "kB")),
    ("Idle, window shown: CPU %", "idle.shown.cpu_pct", None, ("abs", 0.3, "%")),
    ("Idle, window shown: wake-ups/s", "idle.shown.wakeups_per_s", None, None),
    ("Idle, window shown: RSS (MB)", "idle.shown.rss_mb", None, ("abs", 60.0, "MB")),
    ("Idle, hidden in the tray: CPU %", "idle.hidden.cpu_pct", None, ("abs", 0.3, "%")),
    ("Idle, hidden in the tray: wake-ups/s", "idle.hidden.wakeups_per_s", None, None),
    ("Idle, hidden in the tray: RSS (MB)", "idle.hidden.rss_mb", None, ("abs", 60.0, "MB")),
]


def fmt(v):
    if v is None:
        return "-"
    if v >= 100:
        return f"{v:.0f}"
    if v >= 10:
        return f"{v:.1f}"
    if v >= 0.1:
        return f"{v:.2f}"
    if v >= 0.001:
        return f"{v:.3f}"
    return f"{v:.2g}"


def table(path):
    values = read_results(path)
    print("| figure | ours | anchor | anchor value | ratio | goal | met |")
    print("|---|---|---|---|---|---|---|")
    missed = 0
    for what, ours_key, anchor_key, goal in ROWS:
        ours = values.get(ours_key)
        anchor = values.get(anchor_key) if anchor_key else None
        ratio = ours / anchor if ours is not None and anchor else None
        goal_text, met = "-", "-"
        if goal and goal[0] == "ratio":
            goal_text = f"ratio <= {goal[1]:.3g}"
            if ratio is not None:
                met = "yes" if ratio <= goal[1] else "NO"
        elif goal and goal[0] == "abs":
            goal_text = f"<= {goal[1]:g} {goal[2]}"
            if ours is not None:
                met = "yes" if ours <= goal[1] else "NO"
        if ours is None:
            met = "missing" if goal else "-"
        missed += met in ("NO", "missing")
        anchor_name = anchor_key.replace("footprint.", "").replace(".wall_ms", "") if anchor_key else "-"
        print(f"| {what} | {fmt(ours)} | {anchor_name} | {fmt(anchor)} | "
              f"{fmt(ratio) if ratio is not None else '-'} | {goal_text} | {met} |")
    print(f"\nGoals missed or not measured: {missed}")


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("gbench", "table"):
        sys.exit(__doc__)
    gbench(sys.argv[2]) if sys.argv[1] == "gbench" else table(sys.argv[2])

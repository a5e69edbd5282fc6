"""The program as a screen reader meets it: the real binary with its accessibility
bridge on a private AT-SPI bus, read and driven through pyatspi (what Orca uses)."""
import collections
import datetime
import subprocess
import sys
import unittest

from a11y import (AccessibilityBus, AccessibleProgram, actions, application, do, editable, find,
                  labelled_by, shown_controls, states, value, walk)
from harness import MAIN_TITLE, ProgramTest, active_window, alarm, overdue, wait_for, xdotool

PRESSES = {"Press", "Click", "Toggle"}
NOT_CONTROLS = {"filler", "panel", "frame", "unknown", "invalid", "redundant object"}


def problem(node):
    """Why a focusable node is no use to a screen-reader user, or None."""
    role, name = node.getRoleName(), node.name
    if role in NOT_CONTROLS:
        return f"{name!r} reads as {role}"
    if not name:
        return f"a {role} without a name"
    if PRESSES & set(actions(node)) or value(node) or editable(node):
        return None
    if role == "page tab list":
        tabs = [node.getChildAtIndex(i) for i in range(node.childCount)]
        if tabs and all("Press" in actions(t) for t in tabs):
            return None
    return f"{name!r} ({role}) can be neither pressed nor set"


# One bus for every test here: pyatspi stays with the first bus it found.
BUS = None


def setUpModule():
    global BUS
    if not AccessibilityBus.missing():
        BUS = AccessibilityBus().start()
        AccessibleProgram.bus_address = BUS.address


def tearDownModule():
    if BUS:
        BUS.stop()


class OnTheBus(ProgramTest):
    """The program started on a private accessibility bus."""

    program_class = AccessibleProgram

    def missing(self):
        return super().missing() or AccessibilityBus.missing() or (None if BUS else "no accessibility bus")

    def started(self, data):
        p = self.program(data).start()
        self.main_window(p)
        app = application(p.proc.pid)
        self.assertTrue(app, "the program is not on the accessibility bus")
        self.assertTrue(wait_for(lambda: find(app, "page tab list"), 20), "no tab list")
        return p, app

    def open(self, app, tab):
        t = find(app, "page tab", tab)
        self.assertTrue(t, f"no {tab} tab")
        do(t, "Press")
        self.assertTrue(wait_for(lambda: "selected" in states(find(app, "page tab", tab)), 10),
                        f"{tab} is not the selected tab")

    def audit(self, app, page, least=5):
        controls = wait_for(lambda: (lambda c: c if len(c) >= least else None)(shown_controls(app)), 10) or []
        roles = collections.Counter(n.getRoleName() for n in controls)
        print(f"{page}: {len(controls)} focusable, {dict(roles)}, "
              f"{sum(1 for n in controls if labelled_by(n))} labelled by a caption", file=sys.stderr)
        self.assertEqual([p for p in map(problem, controls) if p], [], page)
        return controls


class ScreenReader(OnTheBus):
    def test_every_control_on_every_page_has_a_role_a_name_and_an_action_or_a_value(self):
        today = datetime.date.today()
        p, app = self.started({
            "alarms": [alarm("a1", today.isoformat(), "23:59", title="Dentist")],
            "notes": [{"id": "n1", "title": "Milk", "body": "Buy milk", "color": "#ff77b7",
                       "created": "2026-01-01 08:00:00"}],
            "settings": {"startup_done": True, "force_volume": False}})

        controls = self.audit(app, "Alarms")
        switch = next(n for n in controls if n.getRoleName() == "check box")
        self.assertEqual(switch.name, "Dentist")
        self.assertIn("checked", states(switch))

        self.open(app, "Settings")
        controls = self.audit(app, "Settings")
        volume = next(n for n in controls if n.name == "Force maximum volume")
        self.assertEqual(volume.getRoleName(), "check box")
        self.assertNotIn("checked", states(volume))
        do(volume, "Toggle")
        self.assertTrue(wait_for(lambda: (p.data() or {}).get("settings", {}).get("force_volume") is True, 10))

        self.open(app, "New")
        controls = self.audit(app, "the editor")
        once = find(app, "radio button", "Once")
        self.assertIn("checked", states(once))
        do(find(app, "radio button", "Daily"), "Toggle")
        self.assertTrue(wait_for(lambda: "checked" in states(find(app, "radio button", "Daily")), 10))
        self.assertNotIn("checked", states(find(app, "radio button", "Once")))
        for n in controls:
            if n.getRoleName() in ("text", "password text"):
                self.assertTrue(labelled_by(n), f"{n.name} has no caption as its label")
        # The wheel's three values are the time the page shows.
        hour, minute, half = (find(app, "spin button", c) for c in ("Hour", "Minute", "AM or PM"))
        hour.queryValue().currentValue = 9

        def echo_matches():
            h, m, pm = (int(value(n)[0]) for n in (hour, minute, half))
            shown = f"{h % 12 + 12 * pm:02d}:{m:02d}"
            return h == 9 and any(shown in (n.name or "") for n in walk(app) if n.getRoleName() == "label")
        self.assertTrue(wait_for(echo_matches, 10), "the wheel's value is not the time shown")

        self.open(app, "Calendar")
        self.audit(app, "Calendar")
        day = f"{today:%A} {today.day} {today:%B}, 1 alarm"
        self.assertTrue(find(app, "push button", day), f"no day button {day!r}")

        self.open(app, "Notes")
        controls = self.audit(app, "Notes")
        self.assertIn("Delete note", [n.name for n in controls])
        do(next(n for n in controls if n.name == "Edit"), "Press")
        editor = wait_for(lambda: find(app, "dialog", "Sticky Note"), 10)
        self.assertTrue(editor, "no note editor")
        controls = self.audit(editor, "the note editor")
        self.assertEqual([n.name for n in controls if n.getRoleName() == "text"], ["Title", "Note"])
        self.assertIn("Remind me about this note", [n.name for n in controls])
        self.assertEqual([n.name for n in controls if "checked" in states(n) and n.getRoleName() == "radio button"],
                         ["Pink"])

    def test_a_ringing_alarm_is_read_and_finished_through_actions_alone(self):
        date, time_ = overdue()
        p, app = self.started({"alarms": [alarm("r1", date, time_, title="Take pills",
                                                details="The blue ones")],
                               "notes": [], "settings": {"startup_done": True}})
        popup = wait_for(lambda: find(app, "frame", "Tockwell - Take pills"), 20)
        self.assertTrue(popup, "no popup window named after the alarm: " +
                        repr([(c.getRoleName(), c.name) for c in (app.getChildAtIndex(i) for i in range(app.childCount))]))
        controls = wait_for(lambda: (lambda c: c if len(c) >= 3 else None)(shown_controls(popup)), 10)
        self.assertEqual([x for x in map(problem, controls) if x], [], "the popup")
        # Title, details and the pending line read in that order.
        texts = [n.name for n in walk(popup) if n.getRoleName() == "label"]
        at = [next((i for i, t in enumerate(texts) if t.startswith(s)), -1)
              for s in ("Take pills", "The blue ones", "Set on")]
        self.assertTrue(-1 not in at and at == sorted(at), texts)

        # A refused close says why, on the line the screen reader is told about.
        subprocess.run(["wmctrl", "-c", "Tockwell - Take pills"], check=False)
        self.assertTrue(wait_for(lambda: find(popup, "label", "Nope \u2014 press MARK AS DONE, or snooze."), 10),
                        "the refusal was not said")

        do(find(popup, "push button", "MARK AS DONE"), "Press")
        yes = wait_for(lambda: find(app, "push button", "Yes"), 10)
        self.assertTrue(yes, "no question after MARK AS DONE")
        do(yes, "Press")
        self.assertTrue(wait_for(lambda: (p.alarm("r1") or {}).get("done") is True, 10), p.alarm("r1"))




def focused(app):
    """The control that has the keyboard focus now, as the screen reader hears it."""
    return next((n for n in shown_controls(app) if "focused" in states(n) and n.getRoleName() != "page tab"),
                None)


def keys(*names):
    xdotool("key", "--delay", "40", *names)


class KeyboardAlone(OnTheBus):
    """Real key presses (xdotool) on the real binary; the accessibility bus only tells
    where the focus went."""

    def tab_to(self, app, name, limit=40):
        """Presses Tab until name has the focus; the node, or None."""
        for _ in range(limit):
            f = focused(app)
            if f is not None and f.name == name:
                return f
            before = f.name if f is not None else None
            keys("Tab")
            wait_for(lambda: (lambda g: g is not None and g.name != before)(focused(app)), 3)
        return None

    def ready(self, data, tab=None):
        p, app = self.started(data)
        wid = p.wait_window("^" + MAIN_TITLE)[0]
        self.assertTrue(wait_for(lambda: active_window() == wid, 10), "the main window is not active")
        if tab:
            keys(tab)
            self.assertTrue(wait_for(lambda: find(app, "push button", "Save alarm"), 10), "no editor")
            self.assertTrue(self.tab_to(app, "Label"), "Tab never reached the label")
            xdotool("type", "--delay", "20", "Typed alarm")
        return p, app

    def test_tab_leaves_the_details_box_for_save_alarm(self):
        p, app = self.ready({"alarms": [], "notes": [], "settings": {"startup_done": True}}, "ctrl+n")
        self.assertTrue(self.tab_to(app, "Full details: why is this alarm set?"), "Tab never reached the details")
        xdotool("type", "--delay", "20", "why")
        keys("Tab")
        self.assertTrue(wait_for(lambda: (focused(app) or app).name == "Save alarm", 5),
                        f"after the details: {(focused(app) or app).name!r}")
        keys("space")
        saved = wait_for(lambda: (p.data() or {}).get("alarms"), 10)
        self.assertTrue(saved, "Space on Save alarm saved nothing")
        self.assertEqual(saved[0]["details"], "why")

    def test_after_space_on_a_switch_tab_moves_on_from_it(self):
        p, app = self.ready({"alarms": [alarm("s1", "2030-03-17", "09:00", title="Dentist")], "notes": [],
                             "settings": {"startup_done": True}})
        self.assertTrue(self.tab_to(app, "Dentist"), "Tab never reached the switch")
        keys("space")
        self.assertTrue(wait_for(lambda: (p.alarm("s1") or {}).get("enabled") is False, 10))
        # The page was built anew; the focus is on the same alarm's new switch.
        self.assertTrue(wait_for(lambda: (focused(app) or app).name == "Dentist", 5), (focused(app) or app).name)
        keys("Tab")
        self.assertTrue(wait_for(lambda: (focused(app) or app).name == "Edit", 5), (focused(app) or app).name)

    def test_typing_0930_on_the_wheel_and_ctrl_s_saves_an_alarm_at_0930(self):
        # A new form opens on the day ten minutes from now: tomorrow, shortly before midnight.
        def form_day():
            return (datetime.datetime.now() + datetime.timedelta(minutes=10)).date()
        opened_between = [form_day()]
        p, app = self.ready({"alarms": [], "notes": [], "settings": {"startup_done": True}}, "ctrl+n")
        opened_between.append(form_day())
        self.assertTrue(self.tab_to(app, "Time, Hour"), "Tab never reached the time wheel")
        keys("0", "9", "3", "0")
        self.assertTrue(wait_for(lambda: value(find(app, "spin button", "Minute"))[0] == 30, 5))
        keys("Page_Down")  # a week on, so 09:30 is still to come
        keys("ctrl+s")
        saved = wait_for(lambda: (p.data() or {}).get("alarms"), 10)
        self.assertTrue(saved, "Ctrl+S saved nothing")
        week_on = {(d + datetime.timedelta(days=7)).isoformat() for d in opened_between}
        self.assertIn(saved[0]["date"], week_on)
        self.assertEqual(saved[0]["time"], "09:30")


if __name__ == "__main__":
    unittest.main(verbosity=2)

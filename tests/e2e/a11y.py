"""A private accessibility bus for the end-to-end tests, and what a screen reader sees
of the program through it (pyatspi, as Orca reads it)."""
import os
import signal
import subprocess

from harness import Program, wait_for

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


class AccessibilityBus:
    """A D-Bus session bus of its own with the AT-SPI bus launcher on it; started in
    this order and stopped by process id in reverse order."""

    def __init__(self):
        self.procs = []
        self.address = None

    @staticmethod
    def missing():
        if not os.path.exists(LAUNCHER):
            return "needs at-spi2-core"
        try:
            import gi  # noqa: F401
            gi.require_version("Atspi", "2.0")
        except (ImportError, ValueError):
            return "needs python3-pyatspi"
        return None

    def start(self):
        read, write = os.pipe()
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", f"--print-address={write}"],
                               pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        self.procs.append(bus)
        with os.fdopen(read) as f:
            self.address = f.readline().strip()
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address)
        self.procs.append(subprocess.Popen([LAUNCHER, "--launch-immediately"], env=env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        ask = ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
               "org.a11y.Bus.GetAddress"]
        ok = wait_for(lambda: subprocess.run(ask, env=env, capture_output=True).returncode == 0, 15)
        if not ok:
            self.stop()
            raise RuntimeError("the AT-SPI bus did not start")
        # pyatspi finds the accessibility bus through this session bus.
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.address
        return self

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.procs = []


class AccessibleProgram(Program):
    """The program with its accessibility bridge on, on the private bus."""

    bus_address = None

    def env(self):
        env = super().env()
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_ACCESSIBILITY"] = "1"
        return env


# ---- what the screen reader sees -------------------------------------------

def pyatspi():
    import pyatspi as p
    return p


def application(pid):
    """The program's application node on the bus, found by its process id."""
    p = pyatspi()

    def find():
        desktop = p.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app and app.get_process_id() == pid:
                    return app
            except Exception:
                continue
        return None
    return wait_for(find, 20)


def walk(node, depth=0, limit=60):
    """Every node under node (itself first), visible or not."""
    if node is None or depth > limit:
        return
    yield node
    try:
        n = node.childCount
    except Exception:
        return
    for i in range(n):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1, limit)


def states(node):
    p = pyatspi()
    try:
        s = node.getState()
    except Exception:
        return set()
    names = {"focusable": p.STATE_FOCUSABLE, "showing": p.STATE_SHOWING, "checked": p.STATE_CHECKED,
             "selected": p.STATE_SELECTED, "focused": p.STATE_FOCUSED, "visible": p.STATE_VISIBLE,
             "enabled": p.STATE_ENABLED}
    return {k for k, v in names.items() if s.contains(v)}


def actions(node):
    try:
        a = node.queryAction()
    except NotImplementedError:
        return []
    return [a.getName(i) for i in range(a.nActions)]


def value(node):
    """(current, minimum, maximum), or None without a value."""
    try:
        v = node.queryValue()
    except NotImplementedError:
        return None
    return v.currentValue, v.minimumValue, v.maximumValue


def editable(node):
    try:
        node.queryEditableText()
        return True
    except NotImplementedError:
        return False


def labelled_by(node):
    p = pyatspi()
    try:
        rels = node.getRelationSet()
    except Exception:
        return []
    out = []
    for r in rels:
        if r.getRelationType() == p.RELATION_LABELLED_BY:
            out += [r.getTarget(i).name for i in range(r.getNTargets())]
    return out


def describe(node):
    return {"role": node.getRoleName(), "name": node.name, "states": sorted(states(node)),
            "actions": actions(node), "value": value(node)}


def shown_controls(root):
    """The focusable nodes on screen under root: what Tab can reach."""
    return [n for n in walk(root) if {"focusable", "showing"} <= states(n)]


def do(node, *names):
    """Runs the node's first action of those names; False when it has none of them."""
    a = node.queryAction()
    for i in range(a.nActions):
        if a.getName(i) in names:
            return a.doAction(i)
    return False


def find(root, role=None, name=None, showing=True):
    for n in walk(root):
        try:
            if role and n.getRoleName() != role:
                continue
            if name is not None and n.name != name:
                continue
            if showing and "showing" not in states(n):
                continue
            return n
        except Exception:
            continue
    return None

"""The ringer heard for real: what the sound server's null sink plays, and what
ringing does to the sink's volume. Drives the real RINGER through ringer_probe,
and the real program for one ringing alarm."""
import array
import cmath
import datetime
import math
import os
import signal
import subprocess
import tempfile
import threading
import time
import unittest
import wave

from harness import ProgramTest, alarm, span, stays, wait_for

PROBE = os.environ.get("TOCKWELL_RINGER_PROBE", "")
SINK = "test_sink"
RATE = 48000
SOUNDS = ("Siren", "Beeps", "Bell", "Chime")


def pactl(*args):
    return subprocess.run(["pactl", *args], capture_output=True, text=True, timeout=10).stdout


def sink_state():
    """(lowest channel volume in %, muted)"""
    vol = pactl("get-sink-volume", SINK)
    percents = [int(w[:-1]) for w in vol.split() if w.endswith("%")]
    return min(percents) if percents else None, "yes" in pactl("get-sink-mute", SINK)


def set_sink(percent, muted):
    pactl("set-sink-volume", SINK, f"{percent}%")
    pactl("set-sink-mute", SINK, "1" if muted else "0")


# ---- signal analysis (plain Python: Debian's python3 has no numpy) ----------

def fft(a):
    n = len(a)
    j = 0
    a = list(a)
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            a[i], a[j] = a[j], a[i]
    size = 2
    while size <= n:
        step = cmath.exp(-2j * math.pi / size)
        half = size // 2
        for start in range(0, n, size):
            w = 1
            for k in range(start, start + half):
                t = w * a[k + half]
                a[k + half] = a[k] - t
                a[k] += t
                w *= step
        size *= 2
    return a


def power_spectrum(samples, rate, n=2048):
    """Averaged power per FFT bin (Welch, Hann window) and the bin width in Hz."""
    window = [0.5 - 0.5 * math.cos(2 * math.pi * i / n) for i in range(n)]
    total = [0.0] * (n // 2)
    frames = 0
    for start in range(0, len(samples) - n + 1, n // 2):
        spectrum = fft([samples[start + i] * window[i] for i in range(n)])
        for k in range(n // 2):
            total[k] += abs(spectrum[k]) ** 2
        frames += 1
    return [p / max(frames, 1) for p in total], rate / n


def bands(samples, rate, width=50, top=8000):
    """Energy in bands of `width` Hz, normalised: comparable across sample rates."""
    power, hz = power_spectrum(samples, rate)
    out = [0.0] * (top // width)
    for k, p in enumerate(power):
        b = int(k * hz // width)
        if b < len(out):
            out[b] += p
    norm = math.sqrt(sum(x * x for x in out)) or 1.0
    return [x / norm for x in out]


def dominant(samples, rate):
    power, hz = power_spectrum(samples, rate)
    k = max(range(1, len(power)), key=lambda i: power[i])
    return k * hz


def rms(samples):
    return math.sqrt(sum(x * x for x in samples) / len(samples)) if samples else 0.0


def read_wav(path):
    with wave.open(path) as w:
        data = array.array("h")
        data.frombytes(w.readframes(w.getnframes()))
        return [x / 32768 for x in data], w.getframerate()


class Recording:
    """parec on the sink's monitor. Stopped with SIGINT so that the tail is kept."""

    def __init__(self):
        self.file = tempfile.NamedTemporaryFile(prefix="tockwell-rec-", suffix=".raw")
        self.proc = subprocess.Popen(
            ["parec", "--latency-msec=50", "-d", SINK + ".monitor", "--format=s16le",
             f"--rate={RATE}", "--channels=2", "--raw"], stdout=self.file, stderr=subprocess.DEVNULL)
        # Ready when it is writing.
        wait_for(lambda: os.path.getsize(self.file.name) > 0, timeout=5)

    def stop(self):
        """Mono samples, and the monotonic time of the last one."""
        self.proc.send_signal(signal.SIGINT)
        self.proc.wait(10)
        end = time.monotonic()
        with open(self.file.name, "rb") as f:
            raw = array.array("h")
            data = f.read()
            raw.frombytes(data[: len(data) // 4 * 4])
        self.file.close()
        return [(raw[i] + raw[i + 1]) / 65536 for i in range(0, len(raw), 2)], end


def listen(seconds):
    """What the sink plays over a span of seconds: the span is the measurement."""
    rec = Recording()
    span(seconds)
    samples, _ = rec.stop()
    return samples


def window(samples, end, t_from, t_to):
    """The samples heard between two monotonic times (the recording ends at end)."""
    n = len(samples)
    a = max(0, n - int((end - t_from) * RATE))
    b = max(0, n - int((end - t_to) * RATE))
    return samples[a:b]


class Probe:
    def __init__(self, sounds_dir, env=None):
        self.proc = subprocess.Popen([PROBE, sounds_dir], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, env=env)

    def __call__(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        return self.proc.stdout.readline().strip()

    def close(self):
        if self.proc.poll() is None:
            self("quit")
        _, err = self.proc.communicate(timeout=10)
        return self.proc.returncode, err


class SinkInputEvents:
    """Counts the playback streams the server sees created and removed."""

    def __init__(self):
        self.proc = subprocess.Popen(["pactl", "subscribe"], stdout=subprocess.PIPE, text=True)
        self.new = 0
        self.removed = 0
        self.clients_gone = 0
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        # Listening once a pactl of ours is seen to come and go.
        if not wait_for(lambda: self._mark(), timeout=10, interval=0):
            raise RuntimeError("pactl subscribe reports nothing")

    def _read(self):
        for line in self.proc.stdout:
            if "'new' on sink-input" in line:
                self.new += 1
            elif "'remove' on sink-input" in line:
                self.removed += 1
            elif "'remove' on client" in line:
                self.clients_gone += 1

    def _mark(self):
        seen = self.clients_gone
        pactl("info")
        return wait_for(lambda: self.clients_gone > seen, timeout=1, interval=0.01)

    def sync(self):
        """Returns once every event the server sent before now has been counted: the
        server's events come in order, and a pactl's own client ends after them."""
        if not wait_for(self._mark, timeout=10, interval=0):
            raise RuntimeError("the server's events stopped")

    def stop(self):
        self.sync()
        self.proc.terminate()
        self.proc.wait(5)
        self.thread.join(5)
        self.proc.stdout.close()
        return self.new


class SoundTest(unittest.TestCase):
    def setUp(self):
        if not PROBE or not os.environ.get("PULSE_SERVER"):
            self.skipTest("needs TOCKWELL_RINGER_PROBE and the session's sound server")
        self.dir = tempfile.TemporaryDirectory(prefix="tockwell-sounds-")
        set_sink(100, False)
        self.probe = Probe(self.dir.name)
        self.refs = {}

    def tearDown(self):
        code, err = self.probe.close()
        self.assertEqual(code, 0)
        self.assertEqual(err, "", "the ringer must not write anything")
        set_sink(100, False)
        self.dir.cleanup()

    def reference(self, name):
        if name not in self.refs:
            samples, rate = read_wav(os.path.join(self.dir.name, name.lower() + ".wav"))
            self.refs[name] = bands(samples, rate)
        return self.refs[name]

    def heard(self, samples):
        """The alarm sound whose spectrum the recording matches best, with the scores."""
        got = bands(samples, RATE)
        scores = {n: sum(a * b for a, b in zip(got, self.reference(n))) for n in SOUNDS}
        return max(scores, key=scores.get), scores

    def ring_all_once(self):
        # Every reference file exists after one start of each sound.
        for name in SOUNDS:
            self.assertEqual(self.probe(f"start {name} 0"), "ok")
        self.probe("stop")

    def test_siren_plays_on_the_sink_and_stop_silences_it(self):
        self.ring_all_once()
        rec = Recording()
        self.probe("start Siren 1")
        span(2.2)  # rings, recorded
        t_stop = time.monotonic()
        self.assertEqual(self.probe("stop"), "ok")
        span(1.0)  # the silence after stop, recorded
        samples, end = rec.stop()

        ringing = window(samples, end, t_stop - 1.8, t_stop - 0.1)
        level = rms(ringing)
        print(f"siren RMS {level:.3f} (full scale 1.0)")
        self.assertGreater(level, 0.2)
        name, scores = self.heard(ringing)
        print("spectrum match:", {k: round(v, 3) for k, v in scores.items()})
        self.assertEqual(name, "Siren")
        print(f"siren dominant frequency over 1.7 s: {dominant(ringing, RATE):.0f} Hz")

        # Silence after stop: where the last loud 10 ms block lies, counted back
        # from the end of the recording (parec adds up to 50 ms of latency).
        blocks = [rms(samples[i:i + 480]) for i in range(0, len(samples) - 479, 480)]
        loud = [i for i, r in enumerate(blocks) if r > 1e-3]
        ended = end - (len(samples) - (loud[-1] + 1) * 480) / RATE
        print(f"sound ended {(ended - t_stop) * 1000:.0f} ms after stop (capture latency not counted)")
        self.assertLess(ended - t_stop, 0.6)
        self.assertEqual(rms(samples[-RATE // 2:]), 0.0)

    def test_ringing_forces_the_sink_up_and_only_while_asked(self):
        # Without volume forcing the sink is left alone.
        set_sink(20, True)
        self.probe("start Siren 0")
        # A forced ring pushes the volume within a second of its start (checked below).
        self.assertTrue(stays(lambda: sink_state() == (20, True), 1.5), sink_state())
        self.assertEqual(self.probe("loops"), "loops 0")

        started = time.monotonic()
        self.probe("start Siren 1")
        self.assertTrue(wait_for(lambda: sink_state() == (100, False), timeout=5), sink_state())
        took = time.monotonic() - started
        print(f"sink 100 % and unmuted {took * 1000:.0f} ms after start")
        self.assertLess(took, 1.0)

        # The user turns it down again: the next push (every 4 s) undoes it.
        set_sink(20, True)
        turned = time.monotonic()
        self.assertTrue(wait_for(lambda: sink_state() == (100, False), timeout=8), sink_state())
        print(f"forced back {time.monotonic() - turned:.1f} s after being turned down")

        # After stop the loop is gone: nothing touches the sink for a whole period.
        self.probe("stop")
        self.assertTrue(wait_for(lambda: self.probe("loops") == "loops 0", timeout=5))
        set_sink(30, True)
        self.assertTrue(stays(lambda: sink_state() == (30, True), 4.5), sink_state())  # a whole 4 s period

    def test_another_sound_while_ringing_replaces_it_with_one_volume_loop(self):
        self.ring_all_once()
        self.probe("start Siren 1")
        self.assertTrue(wait_for(lambda: self.probe("loops") == "loops 1", timeout=5))
        threads = self.probe("threads")
        rec = Recording()
        t_switch = time.monotonic()
        self.probe("start Beeps 1")
        counts = set()
        for _ in range(10):  # sampled through the switch-over
            span(0.15)
            counts.add(self.probe("loops"))
        # Threads: the program's own, the sound server connection's and one loop.
        self.assertTrue(wait_for(lambda: self.probe("threads") == threads, timeout=5))
        # Never two at once; the new loop takes over once the old one has ended.
        self.assertLessEqual(counts, {"loops 0", "loops 1"})
        self.assertEqual(self.probe("wait_loops 1"), "loops 1")
        span(0.5)  # the new sound, recorded
        samples, end = rec.stop()
        beeps = window(samples, end, t_switch + 0.3, end - 0.1)
        name, scores = self.heard(beeps)
        self.assertEqual(name, "Beeps", scores)
        f = dominant(beeps, RATE)
        print(f"after the switch: {threads}, dominant {f:.0f} Hz")
        self.assertLess(abs(f - 1100), 50)

    def test_a_preview_never_silences_an_alarm(self):
        self.ring_all_once()
        # Refused while an alarm rings.
        self.probe("start Siren 1")
        self.assertEqual(self.probe("preview Bell"), "token 0")
        samples = listen(1.8)
        self.assertEqual(self.heard(samples[RATE // 10:])[0], "Siren")
        self.assertEqual(self.probe("busy"), "busy 1")

        # An alarm that starts during a preview outlives the preview's end.
        self.probe("stop")
        token = self.probe("preview Chime").split()[1]
        self.assertNotEqual(token, "0")
        self.probe("start Bell 1")
        self.probe(f"end_preview {token}")
        samples = listen(1.9)
        self.assertGreater(rms(samples), 0.05)
        self.assertEqual(self.heard(samples[RATE // 10:])[0], "Bell")

        # Idle: the preview plays, and its end stops it.
        self.probe("stop")
        token = self.probe("preview Chime").split()[1]
        self.probe(f"end_preview {token}")
        self.assertEqual(self.probe("busy"), "busy 0")

    def test_the_click_plays_once_only_when_idle_and_switched_on(self):
        # Idle, switched on: one short stream that ends by itself. (The null
        # sink's monitor loses the first few tens of milliseconds of every new
        # stream, all of a 45 ms click, so the stream is what is checked here.)
        events = SinkInputEvents()
        self.probe("click")
        self.assertTrue(wait_for(lambda: events.removed == 1, timeout=5), "the click did not end by itself")
        self.assertEqual(events.stop(), 1)

        # Switched off: no stream at all, in the time a click's stream takes to come.
        self.probe("click_sound off")
        events = SinkInputEvents()
        self.probe("click")
        span(0.3)
        self.assertEqual(events.stop(), 0)

        # Switched on but ringing: only the alarm's own stream, which goes on.
        self.probe("click_sound on")
        events = SinkInputEvents()
        self.probe("start Siren 0")
        self.assertTrue(wait_for(lambda: events.new == 1, timeout=5), "the alarm made no stream")
        self.probe("click")
        self.probe("click")
        span(0.3)  # the time a click's stream would take to come
        self.assertEqual(events.stop(), 1)
        self.assertEqual(events.removed, 0)
        self.assertGreater(rms(listen(0.5)), 0.2)
        self.probe("stop")


class WithoutSound(unittest.TestCase):
    def setUp(self):
        if not PROBE or not os.environ.get("PULSE_SERVER"):
            self.skipTest("needs TOCKWELL_RINGER_PROBE and the session's sound server")
        self.dir = tempfile.TemporaryDirectory(prefix="tockwell-sounds-")

    def tearDown(self):
        self.dir.cleanup()
        set_sink(100, False)

    def run_probe(self, env, commands):
        probe = Probe(self.dir.name, env)
        answers = [probe(c) for c in commands]
        code, err = probe.close()
        return answers, code, err

    def test_no_sound_server_is_silent_and_harmless(self):
        env = dict(os.environ, PULSE_SERVER="unix:" + os.path.join(self.dir.name, "no-such-socket"))
        answers, code, err = self.run_probe(
            env, ["start Siren 1", "wait_loops 1", "click", "preview Bell", "start Beeps 1", "stop", "click"])
        self.assertEqual(answers, ["ok", "loops 1", "ok", "token 0", "ok", "ok", "ok"])
        self.assertEqual((code, err), (0, ""))

    def test_a_damaged_file_rings_silently_with_the_volume_push(self):
        with open(os.path.join(self.dir.name, "siren.wav"), "wb") as f:
            f.write(b"RIFF\x10\x00\x00\x00WAVEjunkjunk")
        set_sink(20, True)
        probe = Probe(self.dir.name)
        rec = Recording()
        self.assertEqual(probe("start Siren 1"), "ok")
        self.assertTrue(wait_for(lambda: sink_state() == (100, False), timeout=5))
        self.assertEqual(probe("loops"), "loops 1")
        span(0.5)  # what the damaged file plays, recorded
        samples, _ = rec.stop()
        self.assertEqual(rms(samples), 0.0)
        code, err = probe.close()
        self.assertEqual((code, err), (0, ""))
        # Never replaced.
        with open(os.path.join(self.dir.name, "siren.wav"), "rb") as f:
            self.assertEqual(f.read(), b"RIFF\x10\x00\x00\x00WAVEjunkjunk")


class ProgramRings(ProgramTest):
    def test_a_due_alarm_rings_its_sound_and_forces_the_volume(self):
        if not os.environ.get("PULSE_SERVER"):
            self.skipTest("needs the session's sound server")
        set_sink(20, True)
        t = datetime.datetime.now() - datetime.timedelta(minutes=5)
        p = self.program({"alarms": [alarm("dddddddddddd", t.strftime("%Y-%m-%d"), t.strftime("%H:%M"),
                                           title="Kettle", sound="Chime")],
                          "notes": [], "settings": {}}).start()
        try:
            self.assertTrue(p.wait_window("^Tockwell - Kettle$"), "no popup")
            self.assertTrue(wait_for(lambda: sink_state() == (100, False), timeout=5), sink_state())
            samples = listen(2.2)
            self.assertGreater(rms(samples), 0.05)
            chime, rate = read_wav(os.path.join(p.data_dir, "sounds", "chime.wav"))
            got = bands(samples, RATE)
            ref = bands(chime, rate)
            score = sum(a * b for a, b in zip(got, ref))
            print(f"program's chime matches its file: {score:.3f}")
            self.assertGreater(score, 0.9)
            self.assertEqual(sorted(os.listdir(os.path.join(p.data_dir, "sounds"))), ["chime.wav"])
        finally:
            set_sink(100, False)


if __name__ == "__main__":
    unittest.main(verbosity=2)

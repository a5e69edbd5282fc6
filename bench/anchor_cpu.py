#!/usr/bin/env python3
"""CPU time (not wall time) of the Pillow anchors' tile and backdrop work, for a
machine too busy for wall times to compare: the same functions, timed with
process_time. Usage: anchor_cpu.py ANCHORS_DIR PHOTO"""
import statistics
import sys
import time

sys.path.insert(0, sys.argv[1])
import backdrop_pillow  # noqa: E402
import tile_pillow  # noqa: E402


def cpu_ms(fn, runs):
    fn(0)
    samples = []
    for i in range(runs):
        t = time.process_time()
        fn(i)
        samples.append((time.process_time() - t) * 1000.0)
    return statistics.median(samples)


photo = sys.argv[2]
print(f"cpu.tile.pillow.120x40_g8_x3  {cpu_ms(lambda i: tile_pillow.render_tile(i, 200), 200):.3f}")
print(f"cpu.backdrop.pillow.photo  {cpu_ms(lambda i: backdrop_pillow.photo_path(photo), 9):.1f}")
print(f"cpu.backdrop.pillow.photo_draft  {cpu_ms(lambda i: backdrop_pillow.photo_path(photo, draft=True), 9):.1f}")
print(f"cpu.backdrop.pillow.gradient  {cpu_ms(lambda i: backdrop_pillow.gradient_path(), 27):.2f}")

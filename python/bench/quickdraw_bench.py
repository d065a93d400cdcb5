#!/usr/bin/python3
"""Drawings per second: ink_renderer.render_many against cv2.polylines, in the same run.

    PYTHONPATH=build/release/python python3 python/bench/quickdraw_bench.py [--count N]
        [--rounds R] [--records FILE]

The drawings are generated with Quick, Draw!'s stroke and point counts (2 to 9 strokes of 5 to
40 points, pen walks in the simplified form's 0..255 square; fixed seed), or the records of a
Quick, Draw! file with --records (such as tests/data/real/quickdraw_ptslab_angel.json, 20 real
records), repeated up to --count. Both sides draw the same drawings into a preallocated,
already touched N x S x S uint8 array, at S = 64 and 256:
- cv2: a Python loop, per drawing: fill the image white, cv2.polylines(image, strokes, False, 0,
  thickness=2, lineType=cv2.LINE_AA) with the points scaled by S / 256 (cv2 on one thread);
- ink_renderer: render_many(records, S, out=..., threads=T, smooth=...) with T = 1, 2 and every
  core, along the smoothed curve (the default) and along straight segments, framed by the
  strokes drawn (fit=True, the default), by the points and pens (fit="points"), and as the
  simplified form's 256 x 256 canvas (canvas=(0, 0, 256, 256), what cv2's loop does), the
  drawings given as Documents made once (the form quickdraw() yields).
The measurements alternate (cv2, then each thread count, round after round) and the median of
the rounds is reported, with the load average before and after: the machine may be shared.
"""

import argparse
import os
import statistics
import time

import numpy as np

import ink_renderer as ink


# The simplified form's square: drawn as that canvas, every drawing keeps its place and size,
# as cv2's loop draws them (the points times S / 256), with nothing to frame.
QUICKDRAW_CANVAS = (0, 0, 256, 256)


def generated(count, seed=2024):
    """Drawings of 2 to 9 strokes of 5 to 40 points: pen walks that turn by some 30 degrees a
    point (the simplified form keeps the points where a stroke turns), 4 to 24 units a step,
    in whole units of the 0..255 square."""
    rng = np.random.default_rng(seed)
    drawings = []
    for _ in range(count):
        strokes = []
        for _ in range(rng.integers(2, 10)):
            points = int(rng.integers(5, 41))
            heading = rng.uniform(0, 2 * np.pi) + np.cumsum(rng.normal(0, 0.5, points))
            step = rng.uniform(4, 24, points)[:, None]
            walk = np.cumsum(step * np.column_stack([np.cos(heading), np.sin(heading)]), axis=0)
            strokes.append(np.clip(rng.uniform(0, 255, 2) + walk, 0, 255).round())
        drawings.append(strokes)
    return drawings


def from_records(path, count):
    """The records of a Quick, Draw! file (ndjson or a JSON array), repeated up to `count`."""
    records = [[s[:, :2].astype(np.float64) for s in r.strokes] for r in ink.quickdraw(path)]
    return [records[i % len(records)] for i in range(count)]


def timed(function):
    started = time.perf_counter()
    function()
    return time.perf_counter() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--count", type=int, default=5000, help="drawings per measurement")
    parser.add_argument("--rounds", type=int, default=5, help="alternating rounds")
    parser.add_argument("--records", help="Quick, Draw! file (ndjson or JSON) to take the "
                        "drawings from, repeated up to --count")
    args = parser.parse_args()

    import cv2

    cv2.setNumThreads(1)
    drawings = from_records(args.records, args.count) if args.records else generated(args.count)
    count = len(drawings)
    documents = [ink.Document(d) for d in drawings]
    cores = ink.available_threads()
    thread_counts = [1, 2, cores] if cores > 2 else [1, cores]
    print(f"{count} drawings ({'from ' + args.records if args.records else 'generated'}), "
          f"{sum(len(d) for d in drawings) / count:.1f} strokes and "
          f"{sum(len(s) for d in drawings for s in d) / count:.1f} points a drawing; "
          f"{cores} cores; load average {os.getloadavg()[0]:.1f}")
    for side in (64, 256):
        scaled = [[(s * side / 256).round().astype(np.int32).reshape(-1, 1, 2) for s in d]
                  for d in drawings]
        out = np.full((count, side, side), 255, dtype=np.uint8)

        def cv2_loop():
            for i, strokes in enumerate(scaled):
                image = out[i]
                image.fill(255)
                cv2.polylines(image, strokes, False, 0, thickness=2, lineType=cv2.LINE_AA)

        framings = (True, "points", "canvas")
        cases = [(smooth, fit, threads) for smooth in (True, False) for fit in framings
                 for threads in thread_counts]
        rates = {"cv2": []}
        rates.update({case: [] for case in cases})
        for _ in range(args.rounds):
            rates["cv2"].append(count / timed(cv2_loop))
            for smooth, fit, threads in cases:
                framing = {"canvas": QUICKDRAW_CANVAS} if fit == "canvas" else {"fit": fit}
                rates[smooth, fit, threads].append(count / timed(
                    lambda: ink.render_many(documents, side, threads=threads, smooth=smooth,
                                            out=out, **framing)))
        base = statistics.median(rates["cv2"])
        print(f"\n{side} x {side}: cv2.polylines {base:,.0f} drawings/s; render_many, drawings/s "
              f"(times cv2's):\n")
        print("| | " + " | ".join(f"threads={t}" for t in thread_counts) + " |")
        print("|---" * (len(thread_counts) + 1) + "|")
        for smooth in (True, False):
            for fit in framings:
                cells = []
                for threads in thread_counts:
                    rate = statistics.median(rates[smooth, fit, threads])
                    cells.append(f"{rate:,.0f} ({rate / base:.2f} x)")
                print(f"| smooth={smooth}, fit={fit!r} | " + " | ".join(cells) + " |")
    print(f"\nload average after: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()

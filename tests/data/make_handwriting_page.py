#!/usr/bin/env python3
"""Writes handwriting_page.json: a page of short handwriting-like strokes at pressure 1.

Rows of "words" made of loops and hooks drawn as smooth random walks, half widths 1 to 3 pixels,
from a fixed seed, so the file never changes. The page is what the ink mass of our engines is
held against (handwriting_page_skia.png, the same strokes drawn by Skia with
../shared/peers/render_skia.js).

    python3 tests/data/make_handwriting_page.py > tests/data/handwriting_page.json
"""
import json
import math
import random

WIDTH, HEIGHT = 512, 384


def word(rng, x, y, letters, half_width):
    points = []
    heading = rng.uniform(-0.3, 0.3)
    turn = 0.0
    step = 2.4
    px, py = x, y
    for _ in range(letters * rng.randint(10, 16)):
        turn = 0.85 * turn + rng.uniform(-0.25, 0.25)
        heading += turn + 0.13  # letters curl
        # pull back towards the line of writing so the word stays on its row
        py += 0.06 * (y - py)
        px += step * math.cos(heading) + 0.8
        py += step * math.sin(heading)
        points.append([round(px, 2), round(py, 2), 1.0])
    return {"width": half_width, "points": points}


def main():
    rng = random.Random(20261223)
    strokes = []
    y = 40.0
    while y < HEIGHT - 30:
        x = 24.0
        while x < WIDTH - 70:
            stroke = word(rng, x, y, rng.randint(2, 4), rng.choice([1, 1.5, 2, 2.5, 3]))
            stroke["id"] = len(strokes)
            strokes.append(stroke)
            x = max(p[0] for p in stroke["points"]) + rng.uniform(14, 26)
        y += 48.0
    page = {"canvas": {"width": WIDTH, "height": HEIGHT}, "strokes": strokes}
    print(json.dumps(page, separators=(",", ":")))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes pages of synthetic handwriting in inkr's JSON form, for measuring inkr render.

  bench/make_handwriting.py page OUT.json [--strokes 3000] [--seed 1]
      one 2048 x 2048 page of lines of writing: strokes of 5 to 90 points, pen pressure
      varying along each stroke, about the size and speed of handwriting at 96 dpi
  bench/make_handwriting.py folder OUT_DIR [--files 500] [--strokes 40] [--seed 1]
      that many small pages (512 x 512) of a few words each, for batch runs
  bench/make_handwriting.py long OUT.json [--strokes 12] [--points 10000] [--seed 1]
      a 2048 x 2048 page of a few very long strokes, each writing line after line without
      lifting the pen, for how cost grows with a stroke's length

The output is made anew from the seed each time, so it is never committed.
"""
import argparse
import json
import math
import os
import random


def stroke(rng, x, y, points):
    """A letter-like stroke starting near (x, y): loops of a few pixels moving to the right."""
    result = []
    phase = rng.uniform(0, 2 * math.pi)
    height = rng.uniform(6, 14)
    advance = rng.uniform(0.8, 2.2)
    wobble = rng.uniform(0.15, 0.45)
    pressure = rng.uniform(0.4, 0.8)
    for i in range(points):
        t = i * wobble
        px = x + i * advance + 0.5 * height * math.cos(phase + t)
        py = y + height * math.sin(phase + t) * 0.8
        pressure = min(1.0, max(0.05, pressure + rng.uniform(-0.05, 0.05)))
        result.append([round(px, 2), round(py, 2), round(pressure, 3)])
    return result, x + points * advance + rng.uniform(2, 10)


def page(rng, strokes, side):
    items = []
    x, y = 40.0, 50.0
    line_height = 44.0
    while len(items) < strokes:
        points = rng.randint(5, 90)
        path, x = stroke(rng, x, y, points)
        if rng.random() < 0.2:
            x += rng.uniform(10, 30)  # between words
        if x > side - 120:
            x = 40.0 + rng.uniform(0, 20)
            y += line_height
            if y > side - 40:
                y = 50.0 + rng.uniform(0, 10)  # a second layer of writing over the first
        items.append({"id": len(items), "width": round(rng.uniform(0.8, 1.6), 2), "points": path})
    return {"canvas": {"width": side, "height": side}, "strokes": items}


def long_stroke(rng, points, side):
    """One stroke of letter-like loops that writes along a line, turns at the page's edge and
    writes back along the next line, its loops changing size and pace as it goes."""
    result = []
    x, y = rng.uniform(40, side - 40), rng.uniform(50, side - 50)
    direction = 1.0
    line_height = rng.uniform(30, 50)
    phase, t = rng.uniform(0, 2 * math.pi), 0.0
    height, advance, wobble = 10.0, 1.5, 0.3
    pressure = rng.uniform(0.4, 0.8)
    for i in range(points):
        if i % 40 == 0:  # a new letter: its size, width and pace
            height = rng.uniform(6, 14)
            advance = rng.uniform(0.8, 2.2)
            wobble = rng.uniform(0.15, 0.45)
        t += wobble
        x += direction * advance
        if not 40 <= x <= side - 40:
            direction = -direction
            x = min(max(x, 40.0), side - 40.0)
            y += line_height
            if y > side - 50:
                y = 50.0 + rng.uniform(0, 20)
        px = x + 0.5 * height * math.cos(phase + t)
        py = y + height * math.sin(phase + t) * 0.8
        pressure = min(1.0, max(0.05, pressure + rng.uniform(-0.05, 0.05)))
        result.append([round(px, 2), round(py, 2), round(pressure, 3)])
    return result


def long_page(rng, strokes, points, side):
    items = [{"id": i, "width": round(rng.uniform(0.8, 2.4), 2),
              "points": long_stroke(rng, points, side)} for i in range(strokes)]
    return {"canvas": {"width": side, "height": side}, "strokes": items}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("kind", choices=["page", "folder", "long"])
    parser.add_argument("out")
    parser.add_argument("--strokes", type=int)
    parser.add_argument("--files", type=int, default=500)
    parser.add_argument("--points", type=int, default=10000)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    if args.kind == "page":
        with open(args.out, "w") as out:
            json.dump(page(rng, args.strokes or 3000, 2048), out, separators=(",", ":"))
        return
    if args.kind == "long":
        with open(args.out, "w") as out:
            json.dump(long_page(rng, args.strokes or 12, args.points, 2048), out,
                      separators=(",", ":"))
        return
    os.makedirs(args.out, exist_ok=True)
    for i in range(args.files):
        with open(os.path.join(args.out, "page%03d.json" % i), "w") as out:
            json.dump(page(rng, args.strokes or 40, 512), out, separators=(",", ":"))


if __name__ == "__main__":
    main()

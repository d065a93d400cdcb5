#!/usr/bin/env python3
"""Measures inkr against its peers, whole processes as users run them, and prints the figures.

  bench/peer_figures.py [--inkr PATH] [--pairs 7]

scripts/figures runs it for its block in docs/benchmarks.md (with the release build's inkr first
on PATH) and writes what it prints there.

- inkr render against Skia (../shared/peers/render_skia.js) on scribble.json, a 3,000-stroke
  handwriting page and the same page as InkML without a canvas: on every core, and with both
  pinned to the same 2 cores (taskset);
- inkr stats --threads 1 (one-shot) against perfect-freehand's warmed getStroke
  (../shared/peers/pf_rate.js), points/s, smoothed and --simple;
- inkr stats on every core against --threads 1.

Each comparison runs the two commands in turn, A B A B ..., and takes the median of the ratios
pair by pair, so that a shared machine's drift moves both alike. The peers need node and their
npm packages: they are copied from ../shared/peers into a scratch folder and installed there
(npm install), once.
"""
import argparse
import os
import pathlib
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
SHARED = ROOT.parent / "shared"


def run(command, pin=None):
    """Wall, user and system seconds of one whole process; its standard output."""
    if pin:
        command = ["taskset", "-c", pin] + command
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.exit(f"failed ({done.returncode}): {' '.join(command)}\n{done.stderr}")
    return wall, after.ru_utime - before.ru_utime, after.ru_stime - before.ru_stime, done.stdout


def pairs(a, b, count, pin=None):
    """The commands in turn after one warm-up each: per pair (a's run, b's run)."""
    run(a, pin)
    run(b, pin)
    return [(run(a, pin), run(b, pin)) for _ in range(count)]


def median(values):
    return statistics.median(values)


def points_per_second(stats_output):
    found = re.search(r"\(([0-9.e+]+) points/s", stats_output)
    if not found:
        sys.exit("inkr stats printed no rate:\n" + stats_output)
    return float(found.group(1))


def workloads(scratch):
    page = scratch / "page.json"
    subprocess.run([sys.executable, str(ROOT / "bench/make_handwriting.py"), "page", str(page),
                    "--strokes", "3000"], check=True)
    # The page as InkML traces without a canvas: inkr frames it by its drawing.
    import json
    strokes = json.loads(page.read_text())["strokes"]
    traces = "\n".join("<trace>" + ", ".join(f"{p[0]:g} {p[1]:g}" for p in s["points"]) +
                       "</trace>" for s in strokes)
    inkml = scratch / "page.inkml"
    inkml.write_text('<ink xmlns="http://www.w3.org/2003/InkML">\n' + traces + "\n</ink>\n")
    return {"scribble": SHARED / "data/scribble.json", "page": page, "page.inkml": inkml}


def peers(scratch):
    folder = scratch / "peers"
    shutil.copytree(SHARED / "peers", folder)
    subprocess.run(["npm", "install", "--silent"], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL)
    return folder


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--inkr", default=shutil.which("inkr") or str(ROOT / "build/rel/tools/inkr/inkr"))
    parser.add_argument("--pairs", type=int, default=7)
    options = parser.parse_args()
    inkr = options.inkr
    two = "0,1"
    cores = len(os.sched_getaffinity(0))
    lines = []
    with tempfile.TemporaryDirectory() as name:
        scratch = pathlib.Path(name)
        files = workloads(scratch)
        peer = peers(scratch)
        skia = ["node", str(peer / "render_skia.js")]
        pf = ["node", str(peer / "pf_rate.js")]
        out = str(scratch / "out.png")

        lines.append("| render, whole process | Skia's time / inkr's, "
                     f"{cores} cores | same, both on 2 cores | inkr's kernel share of its CPU |")
        lines.append("|---|---|---|---|")
        for label, path in files.items():
            skia_input = files["page"] if label == "page.inkml" else path
            row = []
            kernel = []
            for pin in (None, two):
                measured = pairs([inkr, "render", str(path), "-o", out],
                                 skia + [str(skia_input), out], options.pairs, pin)
                row.append(median([b[0] / a[0] for a, b in measured]))
                kernel += [a[2] / (a[1] + a[2]) for a, _ in measured]
            lines.append(f"| `{label}` | {row[0]:.2f} | {row[1]:.2f} | {median(kernel):.0%} |")

        lines.append("")
        lines.append("| `inkr stats --threads 1`, one-shot | points/s smoothed | "
                     "times perfect-freehand's | points/s `--simple` | times perfect-freehand's |")
        lines.append("|---|---|---|---|---|")
        for label in ("scribble", "page"):
            path = str(files[label])
            cells = []
            for extra in ([], ["--simple"]):
                measured = pairs([inkr, "stats", "--threads", "1", *extra, path], pf + [path],
                                 options.pairs)
                ours = [points_per_second(a[3]) for a, _ in measured]
                theirs = [float(b[3].split()[0]) for _, b in measured]
                cells.append(f"{median(ours) / 1e6:.1f} M")
                cells.append(f"{median([o / t for o, t in zip(ours, theirs)]):.2f}")
            lines.append(f"| `{label}` | " + " | ".join(cells) + " |")

        path = str(files["scribble"])
        measured = pairs([inkr, "stats", path], [inkr, "stats", "--threads", "1", path],
                         options.pairs)
        gain = median([points_per_second(a[3]) / points_per_second(b[3]) for a, b in measured])
        lines.append("")
        lines.append(f"`inkr stats scribble.json` on its default {cores} threads tessellates at "
                     f"{gain:.2f} times its `--threads 1` rate (points/s, medians of pairs).")

    print(f"{options.pairs} pairs a figure, medians of the pairs' ratios.")
    print("\n".join(lines))

if __name__ == "__main__":
    main()

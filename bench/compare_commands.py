#!/usr/bin/env python3
"""Whole-process times of two or more commands, run in turn so that the machine's load falls on
each alike; prints each command's median and each one's ratio to the first.

  bench/compare_commands.py RUNS COMMAND COMMAND...

Each COMMAND is a shell command; its output is discarded and it must succeed.
"""
import statistics
import subprocess
import sys
import time


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    runs, commands = int(sys.argv[1]), sys.argv[2:]
    times = [[] for _ in commands]
    for _ in range(runs):
        for i, command in enumerate(commands):
            start = time.perf_counter()
            subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            times[i].append(time.perf_counter() - start)
    medians = [statistics.median(t) for t in times]
    print("%d runs of each, in turn; medians:" % runs)
    for command, median in zip(commands, medians):
        print("  %8.1f ms  %.2f of the first  %s" % (median * 1000, median / medians[0], command))


if __name__ == "__main__":
    main()

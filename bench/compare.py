#!/usr/bin/env python3
"""Two builds of the benchmark side by side: each round runs BEFORE and then
AFTER (the order turning every round, so that a drift in the machine's load
meets both alike), and the table gives each case's median over the rounds,
AFTER / BEFORE, and each draw's fast / _x87 ratio in each build.

Usage: python3 bench/compare.py BEFORE AFTER [--filter REGEX] [--rounds N]
           [--min-time SECONDS]
BEFORE and AFTER are kestrune_bench binaries (docs/performance.md says how
to build the one of an earlier commit). Load averages are printed before
and after: figures from a busy machine move by tens of per cent.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def run(binary, pattern, min_time):
    out = subprocess.run(
        [binary, "--benchmark_filter=" + pattern, "--benchmark_format=json", f"--benchmark_min_time={min_time}"],
        check=True, capture_output=True, text=True).stdout
    return {b["name"]: b["real_time"] * UNIT_MS[b["time_unit"]] for b in json.loads(out)["benchmarks"]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--filter", default="BM_(K|P|Phi)Draw|BM_Sampled")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--min-time", type=float, default=0.5)
    args = parser.parse_args()
    for binary in (args.before, args.after):
        if not os.access(binary, os.X_OK):
            sys.exit(f"compare: {binary} is not an executable benchmark")
    print("load average before:", " ".join(f"{x:.2f}" for x in os.getloadavg()))
    times = {"before": {}, "after": {}}
    for r in range(args.rounds):
        order = [("before", args.before), ("after", args.after)]
        for name, binary in order if r % 2 == 0 else reversed(order):
            for case, ms in run(binary, args.filter, args.min_time).items():
                times[name].setdefault(case, []).append(ms)
    print("load average after: ", " ".join(f"{x:.2f}" for x in os.getloadavg()))
    median = {name: {case: statistics.median(v) for case, v in t.items()} for name, t in times.items()}
    if not median["before"]:
        sys.exit(f"compare: no case matches {args.filter}")
    print(f"{'case':44s} {'before ms':>10s} {'after ms':>10s} {'after/before':>13s} "
          f"{'fast/_x87 before':>17s} {'after':>7s}")
    for case, before in median["before"].items():
        after = median["after"].get(case, float("nan"))
        line = f"{case:44s} {before:10.3f} {after:10.3f} {after / before:13.3f}"
        twin = case + "_x87"
        if twin in median["before"] and twin in median["after"]:
            line += f" {before / median['before'][twin]:17.3f} {after / median['after'][twin]:7.3f}"
        print(line)


if __name__ == "__main__":
    main()

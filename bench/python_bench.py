"""Speed of kestrune.render() against the C++ benchmark's k draw and the
NumPy float64 version of the same figure, measured in one run.

    /usr/bin/python3 bench/python_bench.py [BUILD_FOLDER]     (default: build)

Needs a build with the module and the benchmark (the default configuration).
Prints medians of warm repetitions in five rounds and the least of each;
the machine should be otherwise idle.
"""

import json
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
from statistics import median

import numpy as np

here = Path(__file__).resolve().parent
build = Path(sys.argv[1] if len(sys.argv) > 1 else "build").resolve()
sys.path.insert(0, str(build / "src" / "python"))
sys.path.insert(0, str(here))

import kestrune  # noqa: E402
from numpy_k_figure import k_figure  # noqa: E402


def cpp_median_ms():
    out = subprocess.run([str(build / "bench" / "kestrune_bench"), "--benchmark_filter=BM_KDraw/type0_default$",
                          "--benchmark_repetitions=10", "--benchmark_report_aggregates_only=true",
                          "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    rows = json.loads(out)["benchmarks"]
    row = next(b for b in rows if b.get("aggregate_name") == "median")
    return row["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6}[row["time_unit"]]


def median_ms(work, repetitions, warmup=3):
    for _ in range(warmup):
        work()
    times = []
    for _ in range(repetitions):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return median(times) * 1000


def figures_per_second(threads, folder, count=24):
    """k figures over k1 = 500, 510, ... rendered and saved as PNG."""
    def one(i):
        kestrune.render(k1=500 + 10 * i).save(Path(folder) / f"k{i}.png")

    start = time.perf_counter()
    if threads == 1:
        for i in range(count):
            one(i)
    else:
        with ThreadPoolExecutor(threads) as pool:
            list(pool.map(one, range(count)))
    return count / (time.perf_counter() - start)


def main():
    # Rounds of the three, back to back: other load on the machine shows as a
    # round slower in all three; the least of each is the quiet machine's.
    rounds = []
    for _ in range(5):
        rounds.append((cpp_median_ms(), median_ms(kestrune.render, 50), median_ms(k_figure, 20)))
        cpp, module, numpy = rounds[-1]
        print(f"round: C++ {cpp:6.2f} ms, kestrune.render() {module:6.2f} ms, NumPy {numpy:6.2f} ms")
    cpp, module, numpy = (min(r[i] for r in rounds) for i in range(3))
    print(f"C++ benchmark, BM_KDraw/type0_default:  {cpp:6.2f} ms")
    print(f"kestrune.render(), default k figure:   {module:6.2f} ms = {module / cpp:.2f} x the C++ draw")
    print(f"NumPy float64 version (numpy_k_figure): {numpy:6.2f} ms = {numpy / module:.1f} x kestrune.render()")
    exact = kestrune.render().image
    differing = np.count_nonzero(np.any(k_figure() != exact, axis=2))
    print(f"pixels where the float64 version differs from the exact figure: {differing}")
    with tempfile.TemporaryDirectory() as folder:
        for threads in (1, 2, 4):
            rate = figures_per_second(threads, folder)
            print(f"render + save PNG, {threads} thread(s): {rate:5.1f} figures/s")


if __name__ == "__main__":
    main()

"""Figures and errors cross into worker processes, also forked ones."""

import os
import subprocess
import sys
import textwrap

# Run in a fresh interpreter: a hang fails the test instead of stopping the run.
SCRIPT = textwrap.dedent("""
    import multiprocessing, os, sys
    import numpy as np
    import kestrune

    def image(k1):
        return kestrune.render(k1=k1).image

    def stopped(k1):
        kestrune.render(k1=k1)

    expected = [image(k1) for k1 in (500, 600)]  # the parent's draw pool is running
    with multiprocessing.get_context("fork").Pool(2) as pool:
        assert all(np.array_equal(a, b) for a, b in zip(pool.map(image, (500, 600)), expected))
        try:
            pool.apply(stopped, ("x",))
            raise AssertionError("no error")
        except kestrune.ConversionError as e:
            assert (e.box_text, e.draw, e.figure.panel["k1"]) == ("'x' は整数ではありません.", "k", "x")
    child = os.fork()
    if child == 0:
        sys.exit(0)  # the exit of a forked process
    assert os.waitpid(child, 0)[1] == 0
    print("ok")
""")


def test_forked_workers_draw_and_send_back_figures_and_errors():
    result = subprocess.run([sys.executable, "-c", SCRIPT], capture_output=True, text=True, timeout=120,
                            env=os.environ)
    assert result.returncode == 0, result.stderr
    assert result.stdout == "ok\n"

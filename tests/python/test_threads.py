"""Renders from several threads at once give what they give one by one,
under whatever control words the calling thread holds."""

import ctypes
import ctypes.util
import threading
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import kestrune

JOBS = [({"k1": 400 + 50 * i, "type": i % 2}, ("k",) if i % 3 else ("phi", "k")) for i in range(10)]
JOBS += [({"w": 0, "n1": 31, "radius": -1, "mask": 0}, ("phi",)), ({"k1": "?"}, ("k",))]


def outcome(job):
    settings, draws = job
    try:
        figure = kestrune.render(settings, draws)
    except kestrune.DrawError as e:
        figure = e.figure
    return figure.image.tobytes(), figure.panel.to_dict(), figure.error and figure.error.box_text


def test_threads_give_the_serial_results():
    serial = [outcome(job) for job in JOBS]
    with ThreadPoolExecutor(max_workers=4) as pool:
        for _ in range(2):
            assert list(pool.map(outcome, JOBS)) == serial


def test_other_threads_run_python_while_a_draw_runs():
    marks = []
    stop = threading.Event()

    def count():
        while not stop.is_set():
            marks.append(len(marks))

    counter = threading.Thread(target=count)
    counter.start()
    try:
        before = len(marks)
        kestrune.render(draws=("k",) * 10)
        during = len(marks) - before
    finally:
        stop.set()
        counter.join()
    # Holding the GIL, the render would let the counter run only at switch
    # intervals (5 ms): a few hundred marks at most.
    assert during > 10_000


class FloatEnvironment:
    """The calling thread's x87 control word and MXCSR, through C's fenv."""

    libm = ctypes.CDLL(ctypes.util.find_library("m"))

    def __init__(self, control_word, mxcsr):
        self.saved = ctypes.create_string_buffer(32)  # glibc's fenv_t on x86-64
        self.libm.fegetenv(self.saved)
        self.wanted = ctypes.create_string_buffer(self.saved.raw, 32)
        self.wanted[0:2] = control_word.to_bytes(2, "little")
        self.wanted[28:32] = mxcsr.to_bytes(4, "little")

    def __enter__(self):
        self.libm.fesetenv(self.wanted)

    def __exit__(self, *exc):
        now = ctypes.create_string_buffer(32)
        self.libm.fegetenv(now)
        self.libm.fesetenv(self.saved)
        assert now.raw[0:2] == self.wanted.raw[0:2] and now.raw[28:32] == self.wanted.raw[28:32]


def test_a_thread_with_double_precision_and_flush_to_zero_draws_the_same():
    jobs = [({}, ("k",)), ({}, ("phi",)), ({"type": 1}, ("p",))]
    expected = [outcome(job) for job in jobs]
    # Precision 53 bits, rounding toward zero; flush-to-zero and denormals-are-zero.
    with FloatEnvironment(0x0E7F, 0x9FC0 | 0x6000):
        drawn = [outcome(job) for job in jobs]
    assert drawn == expected


def in_a_process(code, prefix=()):
    """What a new Python process prints running code with the module, or
    the exception's type and text it ends with."""
    import os
    import subprocess
    import sys
    result = subprocess.run([*prefix, sys.executable, "-c", code], capture_output=True, text=True,
                            env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    return result.stdout.strip() or result.stderr.strip().splitlines()[-1]


# The draw pool's threads follow the CPUs the process may use, and the
# threads keyword: counted once a draw has made them.
TASKS = "import kestrune, os\nkestrune.render({});\nprint(len(os.listdir('/proc/self/task')))"


def test_threads_follow_the_cpus_and_the_keyword():
    assert in_a_process(TASKS.format(""), ["taskset", "-c", "0"]) == "1"
    assert in_a_process(TASKS.format("size=64, threads=3"), ["taskset", "-c", "0"]) == "3"
    assert in_a_process(TASKS.format("threads=0")) == \
        "ValueError: threads takes a whole number from 1 to 1024, not '0'"
    assert in_a_process("import kestrune\nlist(kestrune.sweep(k1=[1, 2], threads=True))") == \
        "TypeError: threads takes an integer, not bool True"


def test_memory_that_cannot_be_had_is_a_memory_error_saying_what_the_figure_needs():
    code = ("import resource, kestrune\nresource.setrlimit(resource.RLIMIT_AS, (700 << 20, 700 << 20))\n"
            "{}\n")
    why = ("MemoryError: not enough memory for the figure: 8192 × 8192 pixels, 16 bits a channel, "
           "{} a pixel, about 1130 MiB at its peak")
    assert in_a_process(code.format("kestrune.render(size=8192, supersample=4, depth=16)")) == \
        why.format("4 × 4 samples")
    # A sweep yields the figures before, then raises it.
    sweep = ("sizes = []\ntry:\n    for f in kestrune.sweep(size=[64, 8192], depth=16): sizes.append(f.image.shape[0])\n"
             "except MemoryError as e:\n    print(sizes, 'MemoryError:', e)")
    assert in_a_process(code.format(sweep)) == "[64] " + why.format("1 sample")

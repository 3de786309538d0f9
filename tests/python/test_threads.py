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

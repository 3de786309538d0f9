"""The renderer's progress lines: on a terminal, redrawn in place and ended
with a line end, cleared before an error; a sweep's with the share of the
figure being drawn; nothing in a pipe; the same picture either way.
Run as: render_progress_tty.py RENDERER"""

import os
import pty
import re
import subprocess
import sys
import tempfile

RENDERER = sys.argv[1]
LINE = re.compile(r"draw \d of \d \((k|phi|p)\)(, pass \d of 2)?, column \d+ of \d+, \d+ %(, \d+:\d\d left)?\s*")


def on_terminal(args):
    """The renderer's status and what it wrote to its terminal."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(RENDERER, [RENDERER, *args])
    out = b""
    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # the terminal closed with the renderer
            break
        if not chunk:
            break
        out += chunk
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), out.decode()


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        figure = ["--draw", "k", "--draw", "phi", "--size", "1024", "--out"]
        status, shown = on_terminal([*figure, os.path.join(folder, "tty.png")])
        if status != 0:
            failures.append(f"status {status} on a terminal: {shown!r}")
        # The terminal turns each line end into \r\n.
        if not re.search(r"\r2 draws done in \d+:\d\d\s*\r\n$", shown):
            failures.append(f"no finished line: {shown!r}")
        for drawn in shown.rstrip().split("\r")[1:-1]:
            if drawn.strip() and not LINE.fullmatch(drawn):
                failures.append(f"line {drawn!r}")

        piped = subprocess.run([RENDERER, *figure, os.path.join(folder, "pipe.png")], capture_output=True)
        if piped.returncode != 0 or piped.stderr:
            failures.append(f"in a pipe: status {piped.returncode}, stderr {piped.stderr!r}")
        with open(os.path.join(folder, "tty.png"), "rb") as a, open(os.path.join(folder, "pipe.png"), "rb") as b:
            if a.read() != b.read():
                failures.append("the picture differs on a terminal")

        # A sweep's line tells the share of the figure being drawn.
        sweep = ["--size", "1024", "--sweep", "k1=400,500", "--out", os.path.join(folder, "s{index}.png")]
        status, shown = on_terminal(sweep)
        segments = shown.rstrip().split("\r")[1:]
        sweep_line = re.compile(r"\d/2 figures(, the next \d+ % drawn)?, \d+\.\d per second, \d+ s left\s*")
        if status != 0 or not segments or not segments[-1].startswith("2/2 figures, "):
            failures.append(f"sweep: status {status}, {shown!r}")
        for drawn in segments:
            if not sweep_line.fullmatch(drawn):
                failures.append(f"sweep line {drawn!r}")

        # The window's figure is not watched: only its end is shown.
        status, shown = on_terminal(["--out", os.path.join(folder, "512.png")])
        if status != 0 or not re.fullmatch(r"\r1 draw done in 0:0\d\r\n", shown):
            failures.append(f"the window's figure: status {status}, {shown!r}")

        # a1 = 0 stops the k draw: the line is gone before the error's two lines.
        status, shown = on_terminal(["--set", "a1=0", "--size", "64", "--out", os.path.join(folder, "x.png")])
        lines = [line.split("\r")[-1] for line in shown.split("\r\n")]
        if status != 1 or lines[:2] != ["0 による浮動小数点数除算.", lines[1]] or not lines[1].startswith(
            "kestrune-render: draw 1 of 1 (k) stopped: "
        ):
            failures.append(f"stopped draw: status {status}, {shown!r}")
        if "done" in shown:
            failures.append(f"a stopped draw finished its line: {shown!r}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


sys.exit(main())

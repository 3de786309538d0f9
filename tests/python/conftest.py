"""What the Python tests share: kestrune-render run on the same panels, and
its BMPs read back with NumPy apart from the code under test."""

import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

RENDER = os.environ.get("KESTRUNE_RENDER", "")


def bmp_pixels(path):
    """The RGB pixels of a 24-bit 512 x 512 BMP, row 0 at the top."""
    data = Path(path).read_bytes()
    assert len(data) == 786486
    rows = np.frombuffer(data, np.uint8, offset=54).reshape(512, 512, 3)
    return rows[::-1, :, ::-1]  # stored bottom-up, blue first


class CliRun:
    def __init__(self, result, out):
        self.status = result.returncode
        self.stderr = result.stderr
        self.error_box = result.stderr.split(b"\n")[0] if result.stderr else None  # its first line
        self.panel_text = result.stdout
        self.out = out

    @property
    def panel(self):
        """The --panel output as key -> text (bytes)."""
        pairs = (line.split(b"=", 1) for line in self.panel_text.split(b"\n") if line)
        return {key.decode(): value for key, value in pairs}


@pytest.fixture
def cli(tmp_path):
    """kestrune-render on a kestrune.Panel (every field set) and draws."""
    if not os.access(RENDER, os.X_OK):
        pytest.fail(f"KESTRUNE_RENDER does not name the renderer: {RENDER!r}")

    def run(panel, draws, out="cli.bmp"):
        args = [RENDER]
        for key, value in panel.items():
            if key in ("type", "mask"):
                args += [f"--{key}", str(value)]
            else:
                args += ["--set", os.fsencode(f"{key}=") + os.fsencode(value)]
        for draw in draws:
            args += ["--draw", draw]
        args += ["--out", str(tmp_path / out), "--keep-partial", "--panel"]
        result = subprocess.run(args, capture_output=True, timeout=60)
        assert result.returncode in (0, 1), result.stderr.decode(errors="replace")
        return CliRun(result, tmp_path / out)

    return run


def engine_panel(panel):
    """A panel as the renderer prints it: key -> text as bytes."""
    return {key: os.fsencode(value) if isinstance(value, str) else str(value).encode()
            for key, value in panel.items()}

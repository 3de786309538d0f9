"""Reading parameter files and the parameters PNGs carry."""

import os

from . import _errors, _kestrune, _text
from ._panel import Panel


def read_params(path):
    """The panel a parameter file (what `kestrune-render --panel` prints) or
    a PNG written by kestrune-render sets: the defaults, changed by every key
    the file holds. Raises ParamsError naming the file and line (or chunk)."""
    name = os.fspath(path)
    with open(name, "rb") as file:
        data = file.read()
    try:
        texts, spiral_type, region_mask = _kestrune.parse_params(data, os.fsencode(name))
    except ValueError as e:
        raise _errors.ParamsError(_text.decode(e.args[0])) from None
    panel = Panel()
    panel._texts = [_text.decode(texts[n]) if n in texts else t for n, t in enumerate(panel._texts, 1)]
    if spiral_type is not None:
        panel["type"] = spiral_type
    if region_mask is not None:
        panel["mask"] = region_mask
    return panel

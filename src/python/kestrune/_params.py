"""Reading parameter files, records and the records PNGs carry."""

import os

from . import _errors, _kestrune, _text
from ._figure import Record
from ._panel import Panel


def read_params(path):
    """The Record a parameter file, a record (`--record`) or a PNG written by
    kestrune-render or Figure.save holds: the defaults changed by every key
    the file sets, and the file's draws (None when it names none; an older
    PNG carries the panel after its draws and no record). render() of it
    makes the figure again. Raises ParamsError naming the file and the line
    or text chunk."""
    name = os.fspath(path)
    with open(name, "rb") as file:
        data = file.read()
    try:
        texts, spiral_type, region_mask, draws = _kestrune.parse_params(data, os.fsencode(name))
    except ValueError as e:
        raise _errors.ParamsError(_text.decode(e.args[0])) from None
    panel = Panel()
    panel._texts = [_text.decode(texts[n]) if n in texts else t for n, t in enumerate(panel._texts, 1)]
    if spiral_type is not None:
        panel["type"] = spiral_type
    if region_mask is not None:
        panel["mask"] = region_mask
    return Record(panel, draws)

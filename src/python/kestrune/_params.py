"""Reading parameter files, records and the records PNGs carry."""

from __future__ import annotations

import os

from . import _errors, _kestrune, _panel, _text
from ._figure import PathName, Record


def read_params(path: PathName) -> Record:
    """The record a parameter file, a record or a PNG holds.

    Parameters
    ----------
    path : str, bytes or path-like
        A parameter file, a record (``--record``) or a PNG written by
        kestrune-render or `Figure.save`.

    Returns
    -------
    Record
        The defaults changed by every key the file sets, and the file's draws
        (None when it names none; an older PNG carries the panel after its
        draws and no record). ``render()`` of it makes the figure again.

    Raises
    ------
    ParamsError
        The file does not read; the message names the file and the line or
        text chunk.
    OSError
        The file cannot be opened.
    """
    name = os.fspath(path)
    with open(name, "rb") as file:
        data = file.read()
    try:
        parsed = _kestrune.parse_params(data, os.fsencode(name))
    except ValueError as e:
        raise _errors.ParamsError(_text.decode(e.args[0])) from None
    return Record(_panel.with_texts(parsed.texts, parsed.spiral_type, parsed.region_mask), parsed.draws)

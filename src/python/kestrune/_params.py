"""Reading parameter files, records and the records PNGs carry."""

from __future__ import annotations

import dataclasses
import os
from typing import Optional

from . import _errors, _kestrune, _panel, _text
from ._record import PathName, Record, made_record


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
        The defaults changed by every key the file sets, the file's draws
        (None when it names none; an older PNG carries the panel after its
        draws and no record), its sampling (size, supersample, average,
        depth; the window's 512 x 512 figure where it sets none), its visual
        angle (ppd, deg) and dpi where it carries them.
        ``render()`` of it makes the figure again, at that sampling.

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
    draws = None if parsed.draws is None else tuple(parsed.draws)
    return made_record(_panel.with_texts(parsed.texts, parsed.spiral_type, parsed.region_mask), draws,
                       parsed.sampling, parsed.dpi or None)


@dataclasses.dataclass(frozen=True)
class Verification:
    """What `verify` found for one file.

    Parameters
    ----------
    ok : bool
        The file is what its record says.
    text : str
        ``"ok"``, ``"differs: …"`` naming which of the three disagree, or
        ``"no checksum"``: the line ``kestrune-render --verify`` prints.
    carried : str or None
        The pixels' SHA-256 the file carries.
    remade : str or None
        The SHA-256 of the pixels the file's record makes again.
    decoded : str or None
        The SHA-256 of a PNG's decoded pixels (None for a record).
    """

    ok: bool
    text: str
    carried: Optional[str]
    remade: Optional[str]
    decoded: Optional[str]


def verify(path: PathName) -> Verification:
    """Checks a record or a PNG against itself, as ``kestrune-render --verify``.

    The figure is made again from the file's record and the SHA-256 of its
    pixels compared with the one the file carries; for a PNG also with the
    SHA-256 of its decoded pixels, so edited pixels are caught as well as an
    edited record.

    Parameters
    ----------
    path : str, bytes or path-like
        A record (``--record``, `Figure.save_record`) or a
        PNG written by kestrune-render or `Figure.save`.

    Returns
    -------
    Verification
        ``ok`` only when all agree; a BMP or a plain parameter file carries
        no checksum.

    Raises
    ------
    ParamsError
        The file carries a checksum but its record does not read.
    OSError
        The file cannot be opened.
    """
    name = os.fspath(path)
    with open(name, "rb"):
        pass
    verdict = _kestrune.verify_file(os.fsencode(name))
    text = _text.decode(verdict.text)
    if verdict.kind == "unreadable":
        raise _errors.ParamsError(f"{os.fsdecode(name)}: {text.removeprefix('cannot be read: ')}")
    return Verification(verdict.kind == "ok", text, verdict.carried or None, verdict.remade or None,
                        verdict.decoded or None)

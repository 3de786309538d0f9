"""Kits: each figure's ladder of sizes for online experiments, written by
the renderer's own kit writer, so kit.json and the rung files are
``kestrune-render --kit``'s to the byte."""

from __future__ import annotations

import json
import os
from typing import Any, Dict, List, Mapping, NamedTuple, Optional, Sequence, Tuple, Union

from . import _errors, _kestrune, _panel, _sampling, _text
from ._figure import run, start
from ._record import Draws, PathName, Record, made_record, state
from ._sampling import Number
from ._sweep import Values, _axis, _sampling_axis

_SWEPT = (list, tuple, range)
_decimal = _sampling.TEXT["deg"]  # a number's decimal text, as deg and ppd take it


class Rung(NamedTuple):
    """One size of a figure: a PNG in the kit's folder.

    Parameters
    ----------
    size : int
        Pixels a side.
    ppd : int or float
        ``size / deg``: the device pixels per degree it is shown at.
    file : str
        The PNG, relative to the kit's folder: ``rungs/<sha256>.png``.
    sha256 : str
        The SHA-256 of its pixels, as its record names them.
    bytes : int
        The file's length.
    """

    size: int
    ppd: Union[int, float]
    file: str
    sha256: str
    bytes: int


class KitFigure(NamedTuple):
    """A figure of the kit and its ladder.

    Parameters
    ----------
    id : str
        What the `ids` pattern made of it (its index by default).
    values : dict of str to str
        The swept values, by the names given.
    deg : int or float
        Its width in degrees.
    record : str
        Its record without a size; with ``size=N`` it is rung N's.
    rungs : tuple of Rung
        By size, smallest first.
    """

    id: str
    values: Dict[str, str]
    deg: Union[int, float]
    record: str
    rungs: Tuple[Rung, ...]


class Kit(NamedTuple):
    """A kit as its kit.json describes it.

    Parameters
    ----------
    path : str
        The kit.json written.
    version : int
        The form of kit.json: 1.
    generator : str
        The program that wrote it, as records name it.
    figures : tuple of KitFigure
        In the sweep's order.
    """

    path: str
    version: int
    generator: str
    figures: Tuple[KitFigure, ...]


def _kit_of(path: str, text: str) -> Kit:
    described: Dict[str, Any] = json.loads(text)
    figures = tuple(KitFigure(f["id"], dict(f["values"]), f["deg"], f["record"],
                              tuple(Rung(**r) for r in f["rungs"])) for f in described["figures"])
    return Kit(path, described["version"], described["generator"], figures)


def _ppd_text(ppd: Union[Number, Tuple[Number, Number]]) -> str:
    if isinstance(ppd, tuple):
        if len(ppd) != 2:
            raise TypeError(f"ppd takes (MIN, MAX) or one number, not {ppd!r}")
        return ":".join(_decimal("ppd", p) for p in ppd)
    return _decimal("ppd", ppd)


def _raise_problem(result: _kestrune.KitResult, draws: Tuple[str, ...]) -> None:
    """The first problem as the error render or save raises for it."""
    for problem in result.problems:
        if problem.file_kind:
            raise _errors.SaveError(_text.decode(problem.box_text), problem.file_kind,
                                    os.fsdecode(problem.path), problem.errno, _text.decode(problem.reason))
    for problem in result.problems:
        if problem.out_of_memory:
            raise MemoryError(_text.decode(problem.reason))
    for problem in result.problems:
        engine = problem.record
        if engine is not None:
            panel = _panel.from_engine(engine.texts, engine.spiral_type, engine.region_mask)
            figure = run(made_record(panel, draws, engine.sampling))  # drawn again for its DrawError
            if figure.error is not None:
                raise figure.error
    raise RuntimeError("the kit was not written")


def write_kit(dir: PathName, deg: Number, ppd: Union[Number, Tuple[Number, Number]] = (20, 130),
              step: Number = 0.03, base: Union[None, Record, _panel.Settings] = None,
              draws: Optional[Draws] = None, *, ids: str = "{index}", size: Optional[int] = None,
              supersample: Union[None, int, Sequence[int]] = None,
              average: Union[None, str, List[str], Tuple[str, ...]] = None, depth: Optional[int] = None,
              threads: Optional[int] = None, **values: Union[Values, Any]) -> Kit:
    """Writes a kit into a folder, as ``kestrune-render --kit`` does, to the byte.

    For each figure (one per combination of the swept values, in `sweep`'s
    order), a ladder of rungs: the sizes from ``floor(ppd[0] * deg)`` to
    ``ceil(ppd[1] * deg)``, each at most ``1 + step`` times the one before,
    so that any pixels per degree within `ppd` is within half a step of a
    rung. Each rung is a PNG in ``dir/rungs`` named by its pixels'
    SHA-256, carrying its record; ``dir/kit.json`` describes them. Rungs
    already there with their record and pixels are not drawn again, and
    kit.json is replaced only once every rung is written.

    Parameters
    ----------
    dir : str, bytes or path-like
        The kit's folder, made where missing.
    deg : int, float, decimal.Decimal or str
        The figure's width in degrees, taken exactly as a decimal.
    ppd : (MIN, MAX) or a number, default (20, 130)
        The pixels per degree the ladder spans; one number P is (P, P).
    step : number, default 0.03
        The largest step from one rung to the next, as a fraction (0.03
        is 3 %).
    base : Panel, mapping, Record or None
        The panel to start from (a record's draws run unless `draws` is
        given, its sampling does not), as for `sweep`.
    draws : str or iterable of str, optional
        The draws, as for `render`.
    ids : str, default "{index}"
        The figures' ids: a pattern of ``{NAME}`` and ``{index}``, as for
        ``kestrune-render --out`` in a sweep.
    size : None
        Refused: the ladder gives the sizes.
    supersample : int or sequence of int, optional
        Samples a pixel side, default 4; a list, tuple or range sweeps it.
    average : {'linear', 'encoded'} or a sequence of them, optional
        Default 'linear'; a list or tuple sweeps it.
    depth : {8}, optional
        A kit's rungs are 8 bits a channel; 16 is refused.
    threads : int, optional
        The most threads the draws spread over, 1 to 1024, as
        ``kestrune-render --threads``; default as many as the CPUs the
        process may use.
    **values
        ``NAME=value`` per field alias, ``EditN``, ``type`` or ``mask``: a
        list, tuple or range sweeps it as in `sweep`; one value sets it as
        in `render`.

    Returns
    -------
    Kit
        What kit.json says: the figures, each with its rungs.

    Raises
    ------
    ValueError
        A ladder that cannot be made, a size, a depth of 16, an id pattern
        or a value as kestrune-render refuses them, with its messages.
    DrawError
        A draw stopped in a rung (the first such, drawn again); kit.json
        was not written.
    SaveError
        A file or folder could not be written; kit.json was not.
    MemoryError
        The memory a rung needed was not there (its message says how much
        the figure takes); kit.json was not written.
    """
    folder = os.fsdecode(dir)
    swept = [_sampling_axis(name, axis) for name, axis in (("supersample", supersample), ("average", average))
             if isinstance(axis, _SWEPT)]
    fixed = {name: value for name, value in values.items() if not isinstance(value, _SWEPT)}
    axes = swept + [_axis(name, value) for name, value in values.items() if name not in fixed]
    panel, draw_names = start(base, draws, fixed, [name for name in values if name not in fixed])
    sampling = _sampling.resolve(_sampling.WINDOW, {
        "supersample": 4 if supersample is None or isinstance(supersample, _SWEPT) else supersample,
        "average": None if isinstance(average, _SWEPT) else average})
    result = _kestrune.write_kit(
        os.fsencode(folder), _decimal("deg", deg), _ppd_text(ppd), _decimal("step", step),
        state(made_record(panel, draw_names, sampling)), axes, ids,
        None if size is None else _sampling.TEXT["size"]("size", size),
        None if depth is None else _sampling.TEXT["depth"]("depth", depth), _sampling.threads(threads))
    if result.json is None:
        _raise_problem(result, draw_names)
    return _kit_of(os.path.join(folder, "kit.json"), result.json or "")

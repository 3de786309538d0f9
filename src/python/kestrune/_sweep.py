"""Sweeps: every combination of a few values, in kestrune-render's order."""

from __future__ import annotations

from typing import Iterable, Iterator, List, Optional, Sequence, Tuple, Union

from . import _fields, _kestrune, _panel, _sampling, _text
from ._figure import Figure, Progress, run, start
from ._record import Draws, Record, made_record, state
from ._sampling import Number

Values = Union[str, Iterable[Union[int, str]]]


_SAMPLING_AXES = ("size", "supersample", "average", "depth")


def _sampling_axis(name: str, values: Iterable[object]) -> Tuple[str, Union[str, List[bytes]]]:
    return name, [_text.encode(_sampling.TEXT[name](name, v)) for v in values]


def _axis(name: str, values: Values) -> Tuple[str, Union[str, List[bytes]]]:
    """One axis: a string as --sweep takes it ("250:1000:250", "V1,V2"), or
    the values themselves (integers or texts, a text may hold a comma),
    each refused as render() refuses it."""
    key = _fields.key(name)
    if isinstance(values, str):
        return name, values
    if not isinstance(values, Iterable):
        raise TypeError(f"{name} takes a list or range of values, or a string as --sweep takes it, "
                        f"not {type(values).__name__} {values!r}")
    texts = [str(_panel.selection(key, v)) if isinstance(key, str) else _panel.field_text(name, v)
             for v in values]
    return name, [_text.encode(t) for t in texts]


def sweep(base: Union[None, Record, _panel.Settings] = None, draws: Optional[Draws] = None, *,
          keep_going: bool = False, size: Union[None, int, Sequence[int]] = None, ppd: Optional[Number] = None,
          deg: Optional[Number] = None, supersample: Union[None, int, Sequence[int]] = None,
          average: Union[None, str, List[str], Tuple[str, ...]] = None,
          depth: Union[None, int, Sequence[int]] = None, progress: Optional[Progress] = None,
          threads: Optional[int] = None, **values: Values) -> Iterator[Figure]:
    """Yields the figures of every combination of the values.

    The order is that of kestrune-render's ``--sweep``: the first name varies
    slowest, as in nested loops written in the order given.

    Parameters
    ----------
    base : Panel, mapping, Record or None
        The panel to start from (a record's draws run unless `draws` is
        given), as for `render`.
    draws : str or iterable of str, optional
        The draws, as for `render`.
    keep_going : bool, default False
        A draw that stops raises its DrawError and ends the sweep; with
        `keep_going` the partial figure is yielded instead, its error in
        ``figure.error``.
    size, ppd, deg, supersample, average, depth : optional
        Every figure's sampling, as for `render`. A list, tuple or range of
        size, supersample, average or depth sweeps it: these axes vary
        slowest, in the order size, supersample, average, depth, before the
        fields'. A swept size cannot go with ppd or deg, which fix the
        figure's width.
    progress : callable, optional
        Told the progress positions of each figure's draws, as for `render`.
    threads : int, optional
        The most threads each figure's draws spread over, as for `render`.
    **values
        ``NAME=values`` per field alias, ``EditN``, ``type`` or ``mask``: a
        list or range of integers or texts, or a string as ``--sweep`` takes
        it (``"250:1000:250"`` from, to (included), step; or ``"V1,V2"``).

    Yields
    ------
    Figure
        One per combination; each record is its own: ``figure.record`` makes
        it again.

    Raises
    ------
    DrawError
        A draw that stopped, unless `keep_going`.
    MemoryError
        The memory a figure needs is not there (the figures before it have
        been yielded); the message names the figure and what it takes.
    """
    given = {"size": size, "ppd": ppd, "deg": deg, "supersample": supersample, "average": average,
             "depth": depth}
    # A list, tuple or range of a sampling keyword is an axis; one value is every figure's.
    swept = []
    for name in _SAMPLING_AXES:
        axis = given[name]
        if isinstance(axis, (list, tuple, range)):
            swept.append(_sampling_axis(name, axis))
            del given[name]
    if swept and swept[0][0] == "size" and (ppd is not None or deg is not None):
        raise ValueError("a swept size gives each figure its size, which ppd and deg would fix; "
                         "sweep the size alone, or give ppd and deg without it")
    order = _kestrune.SweepOrder(swept + [_axis(name, v) for name, v in values.items()])
    panel, draw_names = start(base, draws, {}, values)
    sampling = _sampling.resolve(base._sampling if isinstance(base, Record) else _sampling.WINDOW, given)
    dpi = base.dpi if isinstance(base, Record) else None
    base_state = state(made_record(panel, draw_names, sampling, dpi))
    most = _sampling.threads(threads)
    for index in range(len(order)):
        made = order.render(base_state, index, progress, most)  # the engine's combination, as kestrune-render's
        record = made_record(_panel.from_engine(made.texts, made.spiral_type, made.region_mask), draw_names,
                             made.sampling, dpi)
        figure = run(record, made.result)
        if figure.error is not None and not keep_going:
            raise figure.error
        yield figure

"""Records: what makes a figure again, a panel, its draws and its sampling."""

from __future__ import annotations

import decimal
import os
from typing import TYPE_CHECKING, Any, Iterable, Optional, Tuple, Union

from . import _kestrune, _panel, _sampling
from ._panel import Panel
from ._sampling import Number, Sampling

if TYPE_CHECKING:
    from ._figure import Figure

DRAWS: Tuple[str, ...] = tuple(kind.name for kind in _kestrune.draw_kinds())
_DRAW_NAMES = ", ".join(DRAWS[:-1]) + " and " + DRAWS[-1]  # "k, phi and p"
Draws = Union[str, Iterable[str]]
PathName = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


def _draw_names(draws: Draws) -> Tuple[str, ...]:
    names = tuple(draws.split()) if isinstance(draws, str) else tuple(draws)
    if not names:
        raise ValueError(f"no draw to run (draws are {_DRAW_NAMES})")
    for name in names:
        if name not in DRAWS:
            raise ValueError(f"unknown draw {name!r} (draws are {_DRAW_NAMES})")
    return names


class Record:
    """What makes a figure again: the panel before the first draw (with both
    selections), the draws in order and the figure's sampling.

    A record is a value: its panel is read-only, its attributes cannot be
    set, and it is hashable. ``render(record)`` replays it; ``render(record, k1=600)`` starts
    from it with a field changed.

    Parameters
    ----------
    panel : Panel, mapping or iterable of pairs, optional
        The panel before the draws; None is the default panel.
    draws : str or iterable of str, optional
        Draw names in order (``"k phi"`` or ``("k", "phi")``). None for a
        parameter file that names none (or an older PNG): `render` then runs
        one k-based draw, as kestrune-render does.
    size : int, optional
        Pixels a side, 16 to 8192; 512 (the window's figure) unless given
        or given by `ppd` and `deg`.
    ppd, deg : int, float, decimal.Decimal or str, optional
        Pixels per degree and the figure's width in degrees, as for `render`;
        any two of `size`, `ppd` and `deg` give the third.
    supersample : int, optional
        Samples a pixel side, 1 to 8 (default 1); each pixel is the mean of
        its ``supersample ** 2`` samples.
    average : {'linear', 'encoded'}, optional
        Whether the samples are averaged in linear light (default) or as the
        bytes.
    depth : {8, 16}, optional
        Bits a channel (default 8): 16 keeps the averages unrounded (a
        uint16 image, saved only as a PNG).
    dpi : int, optional
        The pixels per inch a PNG of the figure records (as ``--dpi``).

    Attributes
    ----------
    panel : Panel
        Read-only.
    draws : tuple of str or None
    size, supersample, average, depth
        As given; the defaults are the window's 512 x 512 figure.
    ppd, deg : decimal.Decimal or None
        The visual angle where it was given, exactly as given.
    dpi : int or None
    """

    __slots__ = ("panel", "draws", "dpi", "_sampling")
    panel: Panel
    draws: Optional[Tuple[str, ...]]
    dpi: Optional[int]
    _sampling: _kestrune.Sampling

    def __init__(self, panel: Optional[_panel.Settings] = None, draws: Optional[Draws] = None, *,
                 size: Optional[int] = None, ppd: Optional[Number] = None, deg: Optional[Number] = None,
                 supersample: Optional[int] = None, average: Optional[str] = None, depth: Optional[int] = None,
                 dpi: Optional[int] = None) -> None:
        given = {"size": size, "ppd": ppd, "deg": deg, "supersample": supersample, "average": average,
                 "depth": depth}
        _fill(self, _panel.read_only(panel), None if draws is None else _draw_names(draws),
              _sampling.resolve(_sampling.WINDOW, given), _sampling.dpi(dpi) or None)

    @property
    def size(self) -> int:
        """Pixels a side."""
        return self._sampling.size

    @property
    def supersample(self) -> int:
        """Samples a pixel side."""
        return self._sampling.supersample

    @property
    def average(self) -> str:
        """``'linear'`` or ``'encoded'``."""
        return self._sampling.average

    @property
    def depth(self) -> int:
        """Bits a channel: 8 or 16."""
        return self._sampling.depth

    @property
    def ppd(self) -> Optional[decimal.Decimal]:
        """Pixels per degree where given, exactly as given; None otherwise."""
        return None if self._sampling.ppd is None else decimal.Decimal(self._sampling.ppd)

    @property
    def deg(self) -> Optional[decimal.Decimal]:
        """The figure's width in degrees where given, exactly as given; None otherwise."""
        return None if self._sampling.deg is None else decimal.Decimal(self._sampling.deg)

    @property
    def sampling(self) -> Sampling:
        """The size, supersample, average and depth, as a named tuple."""
        return _sampling.view(self._sampling)

    def __setattr__(self, name: str, value: object) -> None:
        raise AttributeError(f"a Record is read-only: render(record, {name}=...) or Record(...) makes another")

    def __delattr__(self, name: str) -> None:
        raise AttributeError("a Record is read-only")

    def __reduce__(self) -> Tuple[Any, ...]:
        s = self._sampling
        return (make_record, (self.panel, self.draws, tuple(self.sampling), (s.ppd, s.deg), self.dpi))

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Record):
            return NotImplemented
        return ((self.panel, self.draws, self._sampling, self.dpi)
                == (other.panel, other.draws, other._sampling, other.dpi))

    def __hash__(self) -> int:
        return hash((self.panel, self.draws, self._sampling, self.dpi))

    def __repr__(self) -> str:
        window = _sampling.WINDOW
        parts = [(name, getattr(self, name), getattr(window, name)) for name in Sampling._fields]
        parts[1:1] = [("ppd", self._sampling.ppd, None), ("deg", self._sampling.deg, None)]
        parts.append(("dpi", self.dpi, None))
        changed = "".join(f", {name}={value!r}" for name, value, default in parts if value != default)
        return f"kestrune.Record({self.panel!r}, draws={self.draws!r}{changed})"

    def render(self) -> Figure:
        """The figure this record makes: ``render(self)``.

        Returns
        -------
        Figure
        """
        from ._figure import render  # the figure module imports this one

        return render(self)


def _fill(record: Record, panel: Panel, draws: Optional[Tuple[str, ...]], sampling: _kestrune.Sampling,
          dpi: Optional[int]) -> Record:
    for name, value in (("panel", panel), ("draws", draws), ("_sampling", sampling), ("dpi", dpi)):
        object.__setattr__(record, name, value)
    return record


def made_record(panel: Panel, draws: Optional[Tuple[str, ...]], sampling: _kestrune.Sampling,
                dpi: Optional[int] = None) -> Record:
    """The record of a panel and draws at a sampling the engine gave."""
    return _fill(object.__new__(Record), _panel.read_only(panel), draws, sampling, dpi)


def make_record(panel: Panel, draws: Optional[Tuple[str, ...]], sampling: Tuple[int, int, str, int],
                angle: Tuple[Optional[str], Optional[str]] = (None, None), dpi: Optional[int] = None) -> Record:
    """A pickled record made again (pickles of every version name this)."""
    size, supersample, average, depth = sampling
    ppd, deg = angle
    # The size goes with a visual angle of one part only; with both they give it.
    sized = None if ppd is not None and deg is not None else size
    return Record(panel, draws, size=sized, ppd=ppd, deg=deg, supersample=supersample, average=average,
                  depth=depth, dpi=dpi)


def state(record: Record, dpi: Optional[int] = None) -> _kestrune.RecordState:
    """What the engine takes of a record; `dpi` in place of the record's where given."""
    return _kestrune.RecordState(_panel.engine_texts(record.panel), *_panel.selections(record.panel),
                                 list(record.draws or ("k",)), record._sampling,
                                 (record.dpi or 0) if dpi is None else dpi)



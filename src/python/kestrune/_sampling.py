"""A figure's sampling: its size (or its visual angle), the samples a pixel,
how they are averaged and the bits a channel, as `render`, `sweep` and
`Record` take them. The engine reads them once, with kestrune-render's own
rules and messages, and a Record keeps what it gives back
(``_kestrune.Sampling``); its defaults are the engine's."""

from __future__ import annotations

import decimal
import operator
from typing import Any, Callable, Dict, Mapping, NamedTuple, Optional, Union

from . import _kestrune

Number = Union[int, float, str, decimal.Decimal]


class Sampling(NamedTuple):
    """The four parts of a record's sampling, for the reader."""

    size: int
    supersample: int
    average: str
    depth: int


WINDOW = _kestrune.Sampling()  # the window's figure, as the engine defines it


def view(sampling: _kestrune.Sampling) -> Sampling:
    return Sampling(sampling.size, sampling.supersample, sampling.average, sampling.depth)


def _whole_text(name: str, value: object) -> str:
    """An integer's text; a float's as typed, for the engine to refuse by name."""
    if isinstance(value, float):
        return repr(value)
    if not isinstance(value, bool):
        try:
            return str(operator.index(value))  # type: ignore[arg-type]
        except TypeError:
            pass
    raise TypeError(f"{name} takes an integer, not {type(value).__name__} {value!r}")


def _number_text(name: str, value: object) -> str:
    """A number's decimal text: exactly the decimal an int, a str or a
    Decimal gives, and for a float its shortest text (37.5, 0.1), the number
    it was typed as."""
    if isinstance(value, str):
        return value
    if isinstance(value, float):
        return repr(value)  # the shortest text that reads back as the float; inf and nan are refused
    if isinstance(value, decimal.Decimal):
        return str(value)
    if not isinstance(value, (bool, float)):
        try:
            return str(operator.index(value))  # type: ignore[arg-type]
        except TypeError:
            pass
    raise TypeError(f"{name} takes a number (an int, a float, a Decimal or its text), "
                    f"not {type(value).__name__} {value!r}")


def _average_text(name: str, value: object) -> str:
    if not isinstance(value, str):
        raise TypeError(f"average takes 'linear' or 'encoded', not {type(value).__name__} {value!r}")
    return value


TEXT: Dict[str, Callable[[str, object], str]] = {
    "size": _whole_text, "supersample": _whole_text, "depth": _whole_text, "ppd": _number_text,
    "deg": _number_text, "average": _average_text}


def resolve(base: _kestrune.Sampling, given: Mapping[str, Any]) -> _kestrune.Sampling:
    """`base` changed by the options given (None leaves one out): any two
    of size, ppd and deg give the third, and a size that is not a whole
    number of pixels is refused, naming the whole sizes around it. Any of
    the three given replaces all three of the base's.

    ValueError with kestrune-render's message, spelt as keywords
    (``ppd=37.3 × deg=10.1 is not a whole number of pixels …``); TypeError
    for a value of the wrong type.
    """
    texts: Dict[str, str] = {name: TEXT[name](name, value) for name, value in given.items() if value is not None}
    if not texts:
        return base
    return _kestrune.resolve_sampling(base, texts)


def dpi(value: Optional[int]) -> int:
    """The pixels per inch a PNG records, 0 for none."""
    return 0 if value is None else _kestrune.dpi_of(_whole_text("dpi", value))


def threads(value: Optional[int]) -> int:
    """The most threads a draw spreads over, 0 for as many as the CPUs the
    process may use; ValueError with kestrune-render's message otherwise."""
    return 0 if value is None else _kestrune.threads_of(_whole_text("threads", value))

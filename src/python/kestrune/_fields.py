"""The 37 fields of the panel by number, `EditN` name and alias."""

from __future__ import annotations

import difflib
from types import MappingProxyType
from typing import Any, Mapping, NamedTuple, Tuple, Union

from . import _kestrune

COUNT = 37
SELECTIONS = {"type": 1, "mask": 2}  # selection -> its last item

Key = Union[int, str]  # a field's number, or "type" / "mask"


class Field(NamedTuple):
    """One field of the panel, as the window and ``kestrune-render --fields`` show it.

    Parameters
    ----------
    number : int
        1 to 37.
    name : str
        ``"EditN"``, the name parameter files use.
    alias : str
        The short name, e.g. ``"k1"``.
    caption : str
        The window's caption near the field, ``""`` where there is none.
    default : str
        The text the window shows at start.
    unit : str
        The unit of its integer, ``""`` where it has none.
    meanings : Mapping[str, str]
        Draw name -> what that draw makes of the field (``""`` if it ignores it).
    read_by, written_by : tuple of str
        The draws that read the field, and those that write it.
    """

    number: int
    name: str
    alias: str
    caption: str
    default: str
    unit: str
    meanings: Mapping[str, str]
    read_by: Tuple[str, ...]
    written_by: Tuple[str, ...]

    def __reduce__(self) -> Tuple[Any, ...]:  # the table's own row, in another process too
        return (field_number, (self.number,))


def _field(row: _kestrune.FieldRow) -> Field:
    return Field(row.number, f"Edit{row.number}", row.alias, row.caption, row.default, row.unit,
                 MappingProxyType(dict(row.meanings)), tuple(row.read_by), tuple(row.written_by))


FIELDS = tuple(_field(row) for row in _kestrune.fields())
_NUMBERS = {**{f.name: f.number for f in FIELDS}, **{f.alias: f.number for f in FIELDS}}


def field_number(number: int) -> Field:
    """The field ``EditN``."""
    return FIELDS[number - 1]


def fields() -> Tuple[Field, ...]:
    """The field table.

    Returns
    -------
    tuple of Field
        One `Field` per field, in field order: ``fields()[n - 1]`` is ``EditN``.
    """
    return FIELDS


def key(name: object) -> Key:
    """The field number a name stands for, or "type" / "mask"; KeyError
    naming the closest known names otherwise."""
    if isinstance(name, str):
        if name in SELECTIONS:
            return name
        if name in _NUMBERS:
            return _NUMBERS[name]
        close = difflib.get_close_matches(name, [*_NUMBERS, *SELECTIONS], n=3, cutoff=0.5)
        hint = f"; closest: {', '.join(close)}" if close else ""
        raise KeyError(f"no field or selection named {name!r} (names are Edit1 to Edit37, "
                       f"their aliases, type and mask{hint})")
    raise KeyError(f"a field is named by a string such as 'Edit3' or 'k1', not {name!r}")

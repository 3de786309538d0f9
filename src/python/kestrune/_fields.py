"""The 37 fields of the panel by number, `EditN` name and alias."""

import difflib
from typing import NamedTuple

from . import _kestrune

COUNT = 37
SELECTIONS = {"type": 1, "mask": 2}  # selection -> its last item
_DRAW_FLAGS = {"k": 1, "phi": 2, "p": 4}


class Field(NamedTuple):
    """One field of the panel, as the window and `kestrune-render --fields` show it."""

    number: int
    name: str  # "EditN", the name parameter files use
    alias: str
    caption: str
    default: str
    unit: str
    meanings: dict  # draw name -> what it makes of the field ("" if it ignores it)
    read_by: tuple  # draw names
    written_by: tuple


def _draws(flags):
    return tuple(name for name, flag in _DRAW_FLAGS.items() if flags & flag)


def _field(row):
    number, alias, caption, default, unit, k, phi, p, read, written = row
    return Field(number, f"Edit{number}", alias, caption, default, unit,
                 {"k": k, "phi": phi, "p": p}, _draws(read), _draws(written))


FIELDS = tuple(_field(row) for row in _kestrune.fields())
_NUMBERS = {**{f.name: f.number for f in FIELDS}, **{f.alias: f.number for f in FIELDS}}


def fields():
    """The field table: one `Field` per field, in field order."""
    return FIELDS


def key(name):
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

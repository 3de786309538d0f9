"""Sweeps: every combination of a few values, in kestrune-render's order."""

import operator

from . import _fields, _kestrune, _text
from ._figure import _figure, _start


def _axis(name, values):
    """One axis: a string as --sweep takes it ("250:1000:250", "V1,V2"), or
    the values themselves (integers or texts, a text may hold a comma)."""
    if isinstance(values, str):
        return name, values
    return name, [_text.encode(v if isinstance(v, str) else str(operator.index(v))) for v in values]


def sweep(base=None, draws=None, *, keep_going=False, **values):
    """Yields the figures of every combination of the values, in the order of
    kestrune-render's --sweep: the first name varies slowest, as in nested
    loops written in the order given.

    base        a Panel, mapping or Record to start from (its draws run
                unless draws is given), as for render()
    values      NAME=values per field alias, EditN, type or mask: a list or
                range of integers or texts, or a string as --sweep takes it
                ("250:1000:250" from, to (included), step; or "V1,V2")
    keep_going  a draw that stops raises its DrawError and ends the sweep;
                with keep_going the partial figure is yielded instead, its
                error in figure.error

    Every combination's record is its own: figure.record makes it again.
    """
    names = list(values)
    order = _kestrune.SweepOrder([_axis(name, v) for name, v in values.items()])
    start = _start(base, draws, {})
    for index in range(len(order)):
        record = _start(start, None, {})
        for name, value in zip(names, order.values_at(index)):
            key = _fields.key(name)
            record.panel[name] = int(value) if isinstance(key, str) else _text.decode(value)
        figure = _figure(record, _kestrune.render(record._state()))
        if figure.error is not None and not keep_going:
            raise figure.error
        yield figure

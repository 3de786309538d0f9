"""Figures: the draws run on a panel, and what they leave."""

import os

from . import _errors, _kestrune, _text
from ._fields import FIELDS
from ._panel import Panel

DRAWS = ("k", "phi", "p")
SOFTWARE = f"kestrune-render {_kestrune.version}"


def _draw_names(draws):
    names = tuple(draws.split()) if isinstance(draws, str) else tuple(draws)
    if not names:
        raise ValueError("no draw to run (draws are k, phi and p)")
    for name in names:
        if name not in DRAWS:
            raise ValueError(f"unknown draw {name!r} (draws are k, phi and p)")
    return names


class Record:
    """What makes a figure again: the panel before the first draw (with both
    selections) and the draws in order. `render(record)` replays it."""

    __slots__ = ("panel", "draws")

    def __init__(self, panel, draws):
        self.panel = Panel(panel)
        self.draws = _draw_names(draws)

    def __eq__(self, other):
        if not isinstance(other, Record):
            return NotImplemented
        return self.panel == other.panel and self.draws == other.draws

    __hash__ = None

    def __repr__(self):
        return f"kestrune.Record({self.panel!r}, draws={self.draws!r})"

    def render(self):
        return render(self)


def _is_png(name):
    return name[-4:].lower() == b".png"


class Figure:
    """A picture and the panel and record it comes with.

    image   numpy.ndarray, shape (512, 512, 3), uint8 RGB, row 0 at the top;
            read-only, so that it stays the picture its record makes (copy it
            to change it). None when the first draw stopped before it
            touched the picture (the phi draw reads its first fields before)
    panel   the panel after the draws, as the window would show it
    record  the panel before the draws and the draws: render(record) makes
            the same figure again
    error   None, or the DrawError of a draw that stopped (the figure is then
            the partial one the error carries)
    """

    __slots__ = ("image", "panel", "record", "error")

    def __init__(self, image, panel, record, error=None):
        self.image = image
        self.panel = panel
        self.record = record
        self.error = error

    def __repr__(self):
        state = "complete" if self.error is None else f"stopped: {self.error}"
        return f"<kestrune.Figure draws={' '.join(self.record.draws)!r} {state}>"

    def _draws_run(self):
        if self.error is None:
            return " ".join(self.record.draws)
        return " ".join(self.record.draws[: self.error.draw_index + 1]) + " (stopped with an error)"

    def save(self, path):
        """Writes the picture as kestrune-render does: a PNG carrying the
        panel when the name ends in .png (any case), else the 786486-byte
        24-bit BMP. The file is replaced only once every byte is on disk.
        Raises SaveError with the error box's text when it cannot be written."""
        name = os.fsencode(path)
        if self.image is None:
            raise ValueError("the figure has no picture: its first draw stopped before painting")
        chunks = None
        if _is_png(name):
            chunks = [(key, _text.encode(value) if isinstance(value, str) else str(value).encode())
                      for key, value in self.panel.items()]
            for key, data in chunks[:-2]:
                why = _kestrune.uncarriable(data, True)
                if why is not None:
                    raise ValueError(f"{key}'s text {why}: {os.fsdecode(name)} cannot carry it")
            chunks += [("Software", SOFTWARE.encode()), ("draws", self._draws_run().encode())]
        failure = _kestrune.write_picture(self.image, name, chunks)
        if failure is not None:
            kind, text = failure
            raise _errors.SaveError(_text.decode(text), kind, os.fsdecode(name))


def _start(panel, draws, fields):
    """The panel and the draws a render starts from."""
    if isinstance(panel, Record):
        start, default_draws = panel.panel.copy(), panel.draws
    else:
        start, default_draws = Panel(panel or ()), ("k",)
    start.update(fields)
    return start, _draw_names(default_draws if draws is None else draws)


def render(panel=None, draws=None, **fields):
    """Runs the draws on a panel and returns the Figure.

    panel   a Panel, a mapping by `EditN` or alias, or a Record (whose draws
            then run unless draws is given); None is the default panel
    draws   draw names in order ("k", "phi", "p"), as a sequence or one
            space-separated string; default ("k",)
    fields  further settings by name, e.g. k1=500, type=1

    The draws run without the GIL, so renders in several threads overlap.
    A draw that stops raises the DrawError subclass of its kind, carrying the
    partial figure as its `figure`.
    """
    start, names = _start(panel, draws, fields)
    image, texts, stop = _kestrune.render(start._engine_texts(), start["type"], start["mask"], list(names))
    after = Panel._from_engine(texts, start["type"], start["mask"])
    if image is not None:
        image.flags.writeable = False
    figure = Figure(image, after, Record(start, names))
    if stop is None:
        return figure
    index, kind, message, text, field, point = stop
    error = _errors.DRAW_ERRORS[kind](_text.decode(text), _text.decode(message), names[index], index,
                                      None if field is None else FIELDS[field - 1], point)
    error.figure = figure
    figure.error = error
    raise error

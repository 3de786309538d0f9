"""Figures: a record's draws run on its panel, and what they leave."""

import hashlib
import os

from . import _errors, _kestrune, _text
from ._fields import FIELDS
from ._panel import Panel

DRAWS = ("k", "phi", "p")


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
    selections) and the draws in order. `render(record)` replays it.

    `draws` is None for a parameter file that names none (or an older PNG):
    `render` then runs one k-based draw, as kestrune-render does.
    """

    __slots__ = ("panel", "draws")

    def __init__(self, panel=None, draws=None):
        self.panel = Panel(panel or ())
        self.draws = None if draws is None else _draw_names(draws)

    def __eq__(self, other):
        if not isinstance(other, Record):
            return NotImplemented
        return self.panel == other.panel and self.draws == other.draws

    __hash__ = None

    def __repr__(self):
        return f"kestrune.Record({self.panel!r}, draws={self.draws!r})"

    def render(self):
        return render(self)

    def _state(self):
        return (self.panel._engine_texts(), self.panel["type"], self.panel["mask"], list(self.draws))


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

    @property
    def sha256(self):
        """The SHA-256 of the pixels that records and manifests carry: over
        the image's bytes, row by row from the top, red, green, blue."""
        return None if self.image is None else hashlib.sha256(self.image.tobytes()).hexdigest()

    def _state(self):
        stop = None
        if self.error is not None:
            e = self.error
            stop = (e.draw_index, e.draw, len(self.record.draws), _text.encode(e.text))
        return ([_text.encode(t) for t in self.panel._texts], self.image, stop)

    def _carriable(self, png, name):
        why = _kestrune.uncarriable_field(self.record.panel._engine_texts(), png)
        if why is not None:
            raise ValueError(f"{why}: {os.fsdecode(name)} cannot carry it")

    def save(self, path):
        """Writes the picture as kestrune-render --out does, to the byte: a
        PNG carrying the record when the name ends in .png (any case), else
        the 786486-byte 24-bit BMP. The file is replaced only once every byte
        is on disk. Raises SaveError with the error box's text when it
        cannot be written."""
        name = os.fsencode(path)
        if self.image is None:
            raise ValueError("the figure has no picture: its first draw stopped before painting")
        chunks = None
        if _is_png(name):
            self._carriable(True, name)
            chunks = _kestrune.record_chunks(self.record._state(), self._state())
        _raise_failure(_kestrune.write_picture(self.image, name, chunks), name)

    def record_text(self):
        """The record as kestrune-render --record writes it: a parameter file
        with its draws, the fields the draws wrote and the pixels' SHA-256 as
        comments."""
        self._carriable(False, b"a parameter file")
        return _text.decode(_kestrune.record_text(self.record._state(), self._state()))

    def save_record(self, path):
        """Writes record_text() to path through the same safe writer."""
        name = os.fsencode(path)
        self._carriable(False, name)
        data = _kestrune.record_text(self.record._state(), self._state())
        _raise_failure(_kestrune.write_file(name, data), name)


def _raise_failure(failure, name):
    if failure is not None:
        kind, text = failure
        raise _errors.SaveError(_text.decode(text), kind, os.fsdecode(name))


def _start(panel, draws, fields):
    """The record a render runs: the panel with the fields set, and the draws."""
    if isinstance(panel, Record):
        start, default_draws = panel.panel.copy(), panel.draws or ("k",)
    else:
        start, default_draws = Panel(panel or ()), ("k",)
    start.update(fields)
    return Record(start, default_draws if draws is None else draws)


def _figure(record, result):
    image, texts, stop = result
    after = Panel._from_engine(texts, record.panel["type"], record.panel["mask"])
    if image is not None:
        image.flags.writeable = False
    figure = Figure(image, after, record)
    if stop is not None:
        index, kind, message, text, field, point, reason = stop
        figure.error = _errors.DRAW_ERRORS[kind](
            _text.decode(text), _text.decode(message), record.draws[index], index,
            None if field is None else FIELDS[field - 1], point, _text.decode(reason))
        figure.error.figure = figure
    return figure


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
    record = _start(panel, draws, fields)
    figure = _figure(record, _kestrune.render(record._state()))
    if figure.error is not None:
        raise figure.error
    return figure

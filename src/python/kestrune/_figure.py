"""Figures: a record's draws run on its panel, and what they leave."""

from __future__ import annotations

import hashlib
import os
import warnings
from typing import (TYPE_CHECKING, Any, Callable, Iterable, List, Literal, Mapping, Optional, Protocol, Tuple,
                    Union, cast, runtime_checkable)

from . import _errors, _kestrune, _panel, _sampling, _text
from ._fields import FIELDS
from ._panel import Panel
from ._record import Draws, PathName, Record, _draw_names, made_record, state
from ._record import make_record as make_record  # pickles name kestrune._figure.make_record
from ._sampling import Number

if TYPE_CHECKING:
    import numpy as np
    import numpy.typing as npt

    Image = Union[npt.NDArray[np.uint8], npt.NDArray[np.uint16]]

Progress = Callable[[int], object]  # told each progress position the draws set

# The picture formats of the engine's one table: name -> (extension, whether
# the file carries the record).
_FORMAT_TABLE = {name: (extension.encode(), carries) for name, extension, carries in _kestrune.picture_formats()}
FORMATS: Tuple[str, ...] = tuple(_FORMAT_TABLE)
Format = Literal["png", "bmp"]  # the names of FORMATS, for type checkers (the tests hold them alike)

Chunks = List[Tuple[str, bytes]]  # a PNG's text chunks: keyword, text


@runtime_checkable
class BinaryWriter(Protocol):
    """A binary file object open for writing (``open(name, "wb")``, ``io.BytesIO``)."""

    def write(self, data: bytes, /) -> Any: ...


def _format_of(name: Optional[bytes], format: Optional[str]) -> str:
    if format is not None:
        if format.lower() not in FORMATS:
            raise ValueError(f"format={format!r}: the formats are {_listed(repr(f) for f in FORMATS)}")
        return format.lower()
    for candidate, (extension, _) in _FORMAT_TABLE.items():
        if (name or b"").lower().endswith(extension):
            return candidate
    shown = "a file object without a name" if name is None else repr(os.fsdecode(name))
    endings = _listed((e.decode() for e, _ in _FORMAT_TABLE.values()), " or ")
    raise ValueError(f"{shown} names no picture format: end the name in {endings}, "
                     f"or give {_listed((f'format={f!r}' for f in FORMATS), ' or ')}")


def _listed(items: Iterable[str], last: str = " and ") -> str:
    """'a', 'b' and 'c'."""
    words = list(items)
    return ", ".join(words[:-1]) + last + words[-1] if len(words) > 1 else "".join(words)


class Figure:
    """A picture and the panel and record it comes with.

    A figure is a value: none of its attributes can be set, its panel and its
    record's are read-only and so is its image, and `save` refuses pixels
    that are no longer the ones drawn. ``np.asarray(figure)`` is its image; in
    a notebook it shows itself as the PNG `save` writes. Only `render` and
    `sweep` make figures, from the record they draw, so a figure's record
    always makes its pixels.

    Parameters
    ----------
    *args, **kwargs
        Refused: calling ``Figure`` raises TypeError.

    Attributes
    ----------
    image : numpy.ndarray or None
        Shape (N, N, 3) RGB, row 0 at the top, N the record's size (512 by
        default); uint8, or uint16 for a record of depth 16. Read-only, so
        that it stays the picture its record makes (``image.copy()`` to
        change it).
        None when the first draw stopped before it touched the picture (the
        phi draw reads its first fields before). `rgb8` and `rgb16` give it
        typed by its depth.
    panel : Panel
        The panel after the draws, as the window would show it (read-only).
    record : Record
        The panel before the draws and the draws: ``render(record)`` makes
        the same figure again.
    error : DrawError or None
        The error of a draw that stopped (the figure is then the partial one
        the error carries).
    """

    __slots__ = ("image", "panel", "record", "error", "_sha256")
    image: Optional[Image]
    panel: Panel
    record: Record
    error: Optional[_errors.DrawError]
    _sha256: Optional[str]

    def __init__(self, *args: object, **kwargs: object) -> None:
        raise TypeError("figures come from kestrune.render() and kestrune.sweep(), which draw them from "
                        "their records")

    def __setattr__(self, name: str, value: object) -> None:
        raise AttributeError("a Figure is read-only: render() makes another")

    def __delattr__(self, name: str) -> None:
        raise AttributeError("a Figure is read-only")

    def __reduce__(self) -> Tuple[Any, ...]:
        return (_restore, (self.image, self.panel, self.record, self._sha256), self.error)

    def __setstate__(self, error: Optional[_errors.DrawError]) -> None:
        object.__setattr__(self, "error", error)

    def __repr__(self) -> str:
        state = "complete" if self.error is None else f"stopped: {self.error}"
        return f"<kestrune.Figure draws={' '.join(self.record.draws or ())!r} {state}>"

    def __array__(self, dtype: Any = None, copy: Optional[bool] = None) -> Image:
        """The image, for ``np.asarray(figure)`` (read-only unless copied)."""
        if self.image is None:
            raise ValueError("the figure has no picture: its first draw stopped before painting")
        if dtype is not None and self.image.dtype != dtype:
            return self.image.astype(dtype)
        return self.image.copy() if copy else self.image

    def _repr_png_(self) -> Optional[bytes]:
        """The PNG `save` writes, for notebooks; None when there is none."""
        try:
            return self.to_bytes("png", keep_partial=True)
        except ValueError:
            return None

    @property
    def rgb8(self) -> npt.NDArray[np.uint8]:
        """The image of an 8-bit figure, typed as such (ValueError for a
        16-bit figure or one without a picture)."""
        return cast("npt.NDArray[np.uint8]", self._image_of_depth(8))

    @property
    def rgb16(self) -> npt.NDArray[np.uint16]:
        """The image of a 16-bit figure (``depth=16``), typed as such
        (ValueError for an 8-bit figure or one without a picture)."""
        return cast("npt.NDArray[np.uint16]", self._image_of_depth(16))

    def _image_of_depth(self, depth: int) -> Image:
        if self.image is None:
            raise ValueError("the figure has no picture: its first draw stopped before painting")
        if self.record.depth != depth:
            raise ValueError(f"the figure is {self.record.depth}-bit: its image is figure.rgb{self.record.depth}")
        return self.image

    @property
    def sha256(self) -> Optional[str]:
        """The SHA-256 of the pixels that records and manifests carry: over
        the rows as the PNG stores them, from the top, red, green, blue, as
        the figure was drawn: the image's bytes, and for a 16-bit figure
        each sample as two bytes big-endian (``image.astype(">u2")``). None
        without an image."""
        return self._sha256

    def _figure_state(self) -> _kestrune.FigureState:
        e = self.error
        return _kestrune.FigureState(_panel.engine_texts(self.panel), self.image,
                                     None if e is None else e.draw_index,
                                     b"" if e is None else _text.encode(e.box_text))

    def _carriable(self, png: bool, name: bytes) -> None:
        why = _kestrune.uncarriable_field(_panel.engine_texts(self.record.panel), png)
        if why is not None:
            raise ValueError(f"{why}: {os.fsdecode(name)} cannot carry it")

    def _check_savable(self, keep_partial: bool) -> Image:
        if self.image is None:
            raise ValueError("the figure has no picture: its first draw stopped before painting")
        if self.error is not None and not keep_partial:
            e = self.error
            raise ValueError(f"the figure is partial: draw {e.draw_index + 1} of {len(self.record.draws or ())} "
                             f"({e.draw}) stopped ({e.box_text}); "
                             f"keep_partial=True saves it as the draws left it")
        if hashlib.sha256(_stored_rows(self.image)).hexdigest() != self._sha256:
            raise ValueError("the image's pixels are no longer those its record made (its write flag was "
                             "turned back on and it was changed): copy the image to change it")
        return self.image

    @property
    def _srgb(self) -> bool:
        """Whether the pixels are sRGB-encoded colours: unless averaged as bytes."""
        return self.record.average == "linear"

    def _resolution(self, dpi: Optional[int], format: str) -> int:
        """The dpi given, else the record's for a PNG (a BMP records none)."""
        if dpi is not None:
            return _sampling.dpi(dpi)
        return (self.record.dpi or 0) if format == "png" else 0

    def _encoded(self, format: str, name: bytes, keep_partial: bool,
                 resolution: int) -> Tuple[Image, Optional[Chunks]]:
        image = self._check_savable(keep_partial)
        if not _FORMAT_TABLE[format][1]:
            return image, None
        self._carriable(True, name)
        return image, _kestrune.record_chunks(state(self.record, resolution), self._figure_state())

    def to_bytes(self, format: Format = "png", *, keep_partial: bool = False, dpi: Optional[int] = None) -> bytes:
        """The bytes `save` writes in this format.

        Parameters
        ----------
        format : {'png', 'bmp'}
        keep_partial : bool
            Allow a figure whose draws stopped.
        dpi : int, optional
            The PNG's physical size, as for `save`.

        Returns
        -------
        bytes
            A PNG carrying the record, or the BMP.
        """
        chosen = _format_of(None, format)
        resolution = self._resolution(dpi, chosen)
        image, chunks = self._encoded(chosen, b"the PNG", keep_partial, resolution)
        return _kestrune.encode_picture(image, chosen, chunks, resolution, self._srgb)

    def save(self, file: Union[PathName, BinaryWriter], format: Optional[Format] = None, *,
             keep_partial: bool = False, dpi: Optional[int] = None) -> None:
        """Writes the picture as ``kestrune-render --out`` does, to the byte.

        Parameters
        ----------
        file : str, bytes, path-like or binary file object
            A name ending in ``.png`` or ``.bmp`` (any case) chooses the
            format; a named file is replaced only once every byte is on disk,
            through the same safe writer as the window and the renderer. A
            file object (``io.BytesIO``, an open ``"wb"`` file) is written
            with ``write``.
        format : {'png', 'bmp'}, optional
            The format whatever the name: a PNG carrying the record (16 bits
            a channel for a figure of depth 16), or the 24-bit BMP (786486
            bytes at 512 x 512; bottom-up rows padded to 4 bytes at any
            size). Needed for a name with neither ending and for a file
            object without a name.
        keep_partial : bool, default False
            A figure whose draws stopped is refused unless this is True, as
            ``kestrune-render`` wants ``--keep-partial``.
        dpi : int, optional
            Pixels per inch (1 to 1000000) the PNG records as its physical
            size for print (a pHYs chunk) and in its record, as ``--dpi``;
            a PNG only. Default: the record's dpi, if it has one.

        Raises
        ------
        ValueError
            No format, a partial figure without `keep_partial`, a figure
            without a picture, pixels changed since the draw, a record
            field a PNG cannot carry, a figure of depth 16 or a `dpi` for a
            BMP, or a `dpi` out of range.
        SaveError
            The file could not be written.
        """
        if dpi is not None:
            _sampling.dpi(dpi)  # refused before anything else is
        if isinstance(file, BinaryWriter):
            label = getattr(file, "name", None)
            name = os.fsencode(label) if isinstance(label, (str, bytes)) else None
            chosen = _format_of(name, format)
            resolution = self._resolution(dpi, chosen)
            image, chunks = self._encoded(chosen, name or b"the file object", keep_partial, resolution)
            file.write(_kestrune.encode_picture(image, chosen, chunks, resolution, self._srgb))
            return
        path = os.fsencode(file)
        chosen = _format_of(path, format)
        resolution = self._resolution(dpi, chosen)
        image, chunks = self._encoded(chosen, path, keep_partial, resolution)
        _raise_failure(_kestrune.write_picture(image, path, chosen, chunks, resolution, self._srgb), path)

    def record_text(self) -> str:
        """The record as ``kestrune-render --record`` writes it.

        Returns
        -------
        str
            A parameter file with its draws, the fields the draws wrote and
            the pixels' SHA-256 as comments.
        """
        self._carriable(False, b"a parameter file")
        return _text.decode(_kestrune.record_text(state(self.record), self._figure_state()))

    def save_record(self, path: PathName) -> None:
        """Writes `record_text` to a file through the same safe writer.

        Parameters
        ----------
        path : str, bytes or path-like
            The file, replaced only once every byte is on disk.

        Raises
        ------
        SaveError
            The file could not be written.
        """
        name = os.fsencode(path)
        self._carriable(False, name)
        data = _kestrune.record_text(state(self.record), self._figure_state())
        _raise_failure(_kestrune.write_file(name, data), name)


def _stored_rows(image: Image) -> bytes:
    """The image's rows as a PNG stores them: 16-bit samples big-endian."""
    return image.astype(">u2").tobytes() if image.dtype.itemsize == 2 else image.tobytes()


def _made(image: Optional[Image], panel: Panel, record: Record, error: Optional[_errors.DrawError],
          sha256: Optional[str]) -> Figure:
    """The figure of a record's draws: the image made read-only (a copy when
    the array does not own its pixels), and the SHA-256 the engine took of
    the pixels it drew, which save() holds the image to."""
    if image is not None:
        dtype = "uint16" if record.depth == 16 else "uint8"
        if not (image.flags.owndata and image.flags.c_contiguous and image.dtype == dtype):
            image = image.astype(dtype, order="C", copy=True)
        image.flags.writeable = False
    figure = object.__new__(Figure)
    for name, value in (("image", image), ("panel", _panel.read_only(panel)), ("record", record),
                        ("error", error), ("_sha256", sha256)):
        object.__setattr__(figure, name, value)
    return figure


def _restore(image: Optional[Image], panel: Panel, record: Record, sha256: Optional[str]) -> Figure:
    return _made(image, panel, record, None, sha256)  # as drawn, whatever the pixels are now


def _raise_failure(failure: Optional[_kestrune.WriteFailure], name: bytes) -> None:
    if failure is not None:
        raise _errors.SaveError(_text.decode(failure.box_text), failure.kind, os.fsdecode(name), failure.errno,
                                _text.decode(failure.reason))


def start(panel: Union[None, Record, _panel.Settings], draws: Optional[Draws],
          fields: Mapping[str, Any], swept: Iterable[str] = ()) -> Tuple[Panel, Tuple[str, ...]]:
    """The panel a render starts from (the fields set on it) and its draws;
    an AliasWarning for each name typed (in a mapping, as a keyword or
    swept) that one of the draws reads as something else."""
    if isinstance(panel, Record):
        start_panel, default_draws = panel.panel.copy(), panel.draws or ("k",)
    else:
        start_panel, default_draws = Panel(panel or ()), ("k",)
    start_panel.update(fields)
    draw_names = _draw_names(default_draws if draws is None else draws)
    typed = [*(panel if isinstance(panel, Mapping) and not isinstance(panel, Panel) else ()), *fields, *swept]
    for note in dict.fromkeys(_kestrune.alias_note(name, list(draw_names)) for name in typed if isinstance(name, str)):
        if note:
            warnings.warn(note, _errors.AliasWarning, stacklevel=3)
    return start_panel, draw_names


def run(record: Record, result: Optional[_kestrune.RenderResult] = None,
        progress: Optional[Progress] = None, threads: int = 0) -> Figure:
    """Runs a record's draws (on at most `threads` threads, 0 for as many as
    the CPUs the process may use), or takes what the engine's run of them
    left (`result`); the figure, complete or partial (then its error is set
    and carries it)."""
    if result is None:
        result = _kestrune.render(state(record), progress, threads)
    after = _panel.from_engine(result.texts, *_panel.selections(record.panel))
    stop = result.stop
    if stop is None:
        return _made(result.image, after, record, None, result.sha256)
    draws = record.draws or ("k",)
    error = _errors.DRAW_ERRORS[stop.kind](
        _text.decode(stop.box_text), _text.decode(stop.message), draws[stop.draw_index], stop.draw_index,
        None if stop.field is None else FIELDS[stop.field - 1], stop.point, _text.decode(stop.reason))
    figure = _made(result.image, after, record, error, result.sha256)
    error.figure = figure
    return figure


def render(panel: Union[None, Record, _panel.Settings] = None, draws: Optional[Draws] = None, *,
           size: Optional[int] = None, ppd: Optional[Number] = None, deg: Optional[Number] = None,
           supersample: Optional[int] = None, average: Optional[str] = None, depth: Optional[int] = None,
           progress: Optional[Progress] = None, threads: Optional[int] = None, **fields: Any) -> Figure:
    """Runs the draws on a panel.

    Parameters
    ----------
    panel : Panel, mapping, Record or None
        A Panel, a mapping by ``EditN`` or alias, or a Record (whose draws
        and sampling then hold unless given here); None is the default panel.
    draws : str or iterable of str, optional
        Draw names in order (``"k"``, ``"phi"``, ``"p"``), as a sequence or one
        space-separated string; default ``("k",)``, or the record's.
    size : int, optional
        Pixels a side, 16 to 8192; default 512 (the window's figure), or
        the record's.
    ppd, deg : int, float, decimal.Decimal or str, optional
        Pixels per degree at the screen's centre and the figure's width in
        degrees: the size is ``ppd * deg`` taken exactly as decimals (a
        float as its shortest text, ``repr(ppd)``), which must be a whole
        number of pixels (ValueError naming the two whole sizes around it
        otherwise). Any two of `size`, `ppd` and `deg` give the third, and
        all three must agree; the record keeps `ppd` and `deg` as given.
        Given with a Record, any of the three replaces its size, ppd and deg.
    supersample : int, optional
        Samples a pixel side, 1 to 8 (default 1): each pixel the mean of its
        ``supersample ** 2`` samples.
    average : {'linear', 'encoded'}, optional
        The samples averaged in linear light (default), or the bytes
        themselves, for a display linearised by a lookup table.
    depth : {8, 16}, optional
        Bits a channel: 16 keeps the averages in a uint16 image (saved only
        as a PNG); default 8.
    progress : callable, optional
        Called as ``progress(position)`` with each progress position the
        draws set, on the rendering thread: in each pass of a draw, the last
        output column finished (0 to size - 1; 0 to 512 on the window's
        grid), then 0 when the pass ends.
        An exception it raises is raised once the figure is done.
    threads : int, optional
        The most threads the draws spread over, 1 to 1024, as
        ``kestrune-render --threads``; default as many as the CPUs the
        process may use (its affinity mask and CPU quota). The figure is the
        same on any number.
    **fields
        Further settings by name, e.g. ``k1=500, type=1``.

    Returns
    -------
    Figure
        The picture, the panel after the draws and the record that makes it.

    Raises
    ------
    DrawError
        The subclass of the kind of a draw that stopped, carrying the partial
        figure as its `figure`.
    MemoryError
        The memory the figure needs is not there; the message names the
        figure and about how many MiB it takes at its peak.
    KeyError, TypeError, ValueError
        An unknown name, a value of the wrong type, an unknown draw, a
        sampling out of range (with kestrune-render's message).

    Notes
    -----
    The draws run without the GIL, so renders in several threads overlap.
    """
    given = {"size": size, "ppd": ppd, "deg": deg, "supersample": supersample, "average": average,
             "depth": depth}
    base = panel._sampling if isinstance(panel, Record) else _sampling.WINDOW
    dpi = panel.dpi if isinstance(panel, Record) else None
    start_panel, draw_names = start(panel, draws, fields)
    figure = run(made_record(start_panel, draw_names, _sampling.resolve(base, given), dpi), progress=progress,
                 threads=_sampling.threads(threads))
    if figure.error is not None:
        raise figure.error
    return figure

"""The errors a draw stops with, one class per kind, and the file errors."""

from __future__ import annotations

import os
from typing import TYPE_CHECKING, Any, ClassVar, Dict, Optional, Tuple, Type

if TYPE_CHECKING:
    from ._fields import Field
    from ._figure import Figure


class DrawError(Exception):
    """A draw stopped, as the window's error box would report it.

    Each parameter is kept as the attribute of its name; ``figure`` is set
    once the partial figure is made. ``str()`` holds the box text, where the
    draw stopped and the English reason.

    Parameters
    ----------
    box_text : str
        The window's error box text: the engine's message and its final ".".
        Also readable as ``text``, its former name.
    message : str
        The engine's message.
    draw : str
        The draw that stopped: ``"k"``, ``"phi"`` or ``"p"``.
    draw_index : int
        Its place in the figure's draws, from 0.
    field : Field or None
        For a conversion error, the field whose text was rejected
        (``field.name`` ``"Edit3"``, ``field.alias`` ``"k1"``).
    point : tuple of int or None
        For an arithmetic fault met while shading a grid point, its (x, y)
        (column, row; the k and phi grids run to 512; at another size or
        supersampled, the output pixel of the sample that faulted); None for
        a fault met before the walk, in deriving the parameters.
    reason : str or None
        What stopped the draw and where, in English, as the second error line
        of kestrune-render says it.

    Attributes
    ----------
    kind : str
        The engine's name of the kind, e.g. ``"EConvertError"``, one per
        subclass.
    figure : Figure or None
        The figure as the draws left it: the partial picture and the panel
        with the texts written so far.
    """

    kind: ClassVar[Optional[str]] = None

    def __init__(self, box_text: str, message: str, draw: str, draw_index: int, field: Optional[Field] = None,
                 point: Optional[Tuple[int, int]] = None, reason: Optional[str] = None) -> None:
        super().__init__(box_text)
        self.box_text = box_text
        self.message = message
        self.draw = draw
        self.draw_index = draw_index
        self.field = field
        self.point = point
        self.reason = reason
        self.figure: Optional[Figure] = None

    @property
    def text(self) -> str:
        """The window's error box text; the former name of `box_text`."""
        return self.box_text

    def __reduce__(self) -> Tuple[Any, ...]:  # a process pool sends it from its worker
        return (type(self), (self.box_text, self.message, self.draw, self.draw_index, self.field, self.point,
                             self.reason), {"figure": self.figure})

    def __str__(self) -> str:
        """The box text, where the draw stopped, and why in English, so a
        traceback says both: ``'abc' は整数ではありません. (k draw, field
        Edit3 (k1)): Edit3 (k1) holds 'abc', which is not an integer``."""
        where = [f"{self.draw} draw"]
        if self.field is not None:
            where.append(f"field {self.field.name} ({self.field.alias})")
        if self.point is not None:
            where.append(f"point {self.point}")
        why = f": {self.reason}" if self.reason and self.reason != self.box_text else ""
        return f"{self.box_text} ({', '.join(where)}){why}"


class ConversionError(DrawError):
    """A field text that is not an integer (EConvertError)."""

    kind = "EConvertError"


class InvalidOperationError(DrawError):
    """An invalid floating-point operation (EInvalidOp)."""

    kind = "EInvalidOp"


class ZeroDivideError(DrawError):
    """A floating-point division by zero (EZeroDivide)."""

    kind = "EZeroDivide"


class FloatOverflowError(DrawError):
    """A floating-point overflow (EOverflow); named so as not to hide the built-in OverflowError."""

    kind = "EOverflow"


class IntegerDivideError(DrawError):
    """An integer division by zero (EDivByZero)."""

    kind = "EDivByZero"


DRAW_ERRORS: Dict[str, Type[DrawError]] = {c.kind: c for c in DrawError.__subclasses__() if c.kind}


class SaveError(OSError):
    """A file that could not be written.

    ``str()`` is the renderer's English line with the box text after it
    ("cannot create f.png: No such file or directory (ファイル f.png を作成で
    きません.)"). Each parameter is kept as the attribute of its name.

    Parameters
    ----------
    box_text : str
        The window's error box text, e.g. "ファイル f.png を作成できません.";
        also readable as ``text``, its former name.
    kind : str
        The engine's kind: ``"EFCreateError"`` or ``"EWriteError"``.
    filename : str
        The file as it was named.
    errno : int
        The system's error number, 0 where the system gave none (the
        attribute is then None).
    reason : str, optional
        The English line; the error box text when not given.

    Attributes
    ----------
    strerror : str or None
        The error number's text, as ``os.strerror`` gives it.
    """

    def __init__(self, box_text: str, kind: str, filename: str, errno: int = 0,
                 reason: Optional[str] = None) -> None:
        super().__init__(box_text)
        self.errno = errno or None  # type: ignore[assignment]
        self.strerror = os.strerror(errno) if errno else None  # type: ignore[assignment]
        self.filename = filename
        self.box_text = box_text
        self.kind = kind
        self.reason = reason or box_text

    @property
    def text(self) -> str:
        """The window's error box text; the former name of `box_text`."""
        return self.box_text

    def __reduce__(self) -> Tuple[Any, ...]:
        return (type(self), (self.box_text, self.kind, self.filename, self.errno or 0, self.reason))

    def __str__(self) -> str:
        """The English line and the box text: ``cannot create f.png: No
        such file or directory (ファイル f.png を作成できません.)``."""
        return self.reason if self.reason == self.box_text else f"{self.reason} ({self.box_text})"


class ParamsError(ValueError):
    """A parameter file, record or PNG that does not read; the message names
    the file and the line or text chunk."""


class AliasWarning(UserWarning):
    """A field set by an alias that one of the draws reads as something
    else: ``radius``, ``bg_red``, ``bg_green`` and ``bg_blue`` name what the
    phi-based draw reads, and the k-based draw reads the same fields as its
    gray levels. The settings still apply; ``EditN`` names a field without
    the warning, and ``warnings.simplefilter("ignore", AliasWarning)``
    silences it."""

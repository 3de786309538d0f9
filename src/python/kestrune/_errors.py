"""The errors a draw stops with, one class per kind, and the file errors."""


class DrawError(Exception):
    """A draw stopped, as the window's error box would report it.

    text      the error box's text (the message and its final ".")
    message   the engine's message
    kind      the engine's name of the kind, e.g. "EConvertError"
    draw      the draw that stopped ("k", "phi" or "p"); draw_index its place
    field     for a conversion error, the Field whose text was rejected
              (field.name "Edit3", field.alias "k1"), else None
    point     for an arithmetic fault met while shading a grid point, its
              (x, y) (column, row; the k and phi grids run to 512); None for
              a fault met before the walk, in deriving the parameters
    reason    what stopped the draw and where, in English, as the second
              error line of kestrune-render says it
    figure    the figure as the draws left it: the partial picture and the
              panel with the texts written so far
    """

    kind = None

    def __init__(self, text, message, draw, draw_index, field=None, point=None, reason=None):
        super().__init__(text)
        self.text = text
        self.message = message
        self.draw = draw
        self.draw_index = draw_index
        self.field = field
        self.point = point
        self.reason = reason
        self.figure = None

    def __reduce__(self):  # a process pool sends it from its worker
        return (type(self), (self.text, self.message, self.draw, self.draw_index, self.field, self.point,
                             self.reason), {"figure": self.figure})

    def __str__(self):
        where = [f"{self.draw} draw"]
        if self.field is not None:
            where.append(f"field {self.field.name} ({self.field.alias})")
        if self.point is not None:
            where.append(f"point {self.point}")
        return f"{self.text} ({', '.join(where)})"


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


DRAW_ERRORS = {c.kind: c for c in DrawError.__subclasses__()}


class SaveError(OSError):
    """A picture file that could not be written: `text` is the error box's
    text, `kind` the engine's "EFCreateError" or "EWriteError"."""

    def __init__(self, text, kind, filename):
        super().__init__(text)
        self.text = text
        self.kind = kind
        self.filename = filename

    def __reduce__(self):
        return (type(self), (self.text, self.kind, self.filename))

    def __str__(self):
        return self.text


class ParamsError(ValueError):
    """A parameter file, record or PNG that does not read; the message names
    the file and the line or text chunk."""

"""Kestrune's peripheral-drift figures as NumPy arrays, computed in process
by the same engine as the window and kestrune-render, to the same pixels.

    import kestrune
    figure = kestrune.render(k1=500)            # the k-based draw
    figure.image                                # (512, 512, 3) uint8 RGB
    figure.save("k500.png")                     # as kestrune-render writes it
"""

from ._errors import (AliasWarning, ConversionError, DrawError, FloatOverflowError, IntegerDivideError,
                      InvalidOperationError, ParamsError, SaveError, ZeroDivideError)
from ._fields import Field, fields
from ._kit import Kit, KitFigure, Rung, write_kit
from ._figure import Figure, Format, render
from ._record import DRAWS, Record
from ._kestrune import version as __version__
from ._panel import Panel
from ._params import Verification, read_params, verify
from ._sweep import sweep
from ._visual_angle import pixel_width, pixels_per_degree

__all__ = [
    "AliasWarning", "ConversionError", "DRAWS", "DrawError", "Field", "Figure", "FloatOverflowError", "Format",
    "IntegerDivideError", "InvalidOperationError", "Kit", "KitFigure", "Panel", "ParamsError", "Record", "Rung", "SaveError",
    "Verification", "ZeroDivideError", "fields", "pixel_width", "pixels_per_degree", "read_params", "render", "sweep", "verify", "write_kit",
]

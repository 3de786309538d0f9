"""Degrees of visual angle and pixels: what a figure's size is on a screen
seen from a distance."""

import math


def _check(distance: float, screen_width: float, screen_pixels: float) -> None:
    if not (distance > 0 and screen_width > 0 and screen_pixels > 0):
        raise ValueError("distance, screen_width and screen_pixels must be positive")


def pixels_per_degree(distance: float, screen_width: float, screen_pixels: float) -> float:
    """Pixels per degree of visual angle at the screen's centre.

    The pixels that one degree centred on the line of sight covers:
    ``2 * distance * tan(0.5°)`` in the screen's units, times its pixels per
    unit. This is the P of ``--ppd``.

    Parameters
    ----------
    distance : float
        Viewing distance from the eye to the screen's centre.
    screen_width : float
        The screen's visible width, in the same unit as `distance`.
    screen_pixels : float
        The screen's width in pixels.

    Returns
    -------
    float
    """
    _check(distance, screen_width, screen_pixels)
    return 2 * distance * math.tan(math.radians(0.5)) * screen_pixels / screen_width


def pixel_width(degrees: float, distance: float, screen_width: float, screen_pixels: float) -> float:
    """The exact width in pixels of a figure `degrees` wide, centred on the line of sight.

    ``2 * distance * tan(degrees / 2)`` in the screen's units, times its
    pixels per unit: the tangent form, not the small-angle product
    ``degrees * pixels_per_degree(...)``, which falls short of it as the
    angle grows (by about 1 % at 20 degrees, 3 % at 35).

    Parameters
    ----------
    degrees : float
        The figure's width in degrees of visual angle, below 180.
    distance, screen_width, screen_pixels : float
        As for `pixels_per_degree`.

    Returns
    -------
    float
    """
    _check(distance, screen_width, screen_pixels)
    if not 0 < degrees < 180:
        raise ValueError("degrees must lie between 0 and 180")
    return 2 * distance * math.tan(math.radians(degrees) / 2) * screen_pixels / screen_width

"""The default k-based figure as a vision scientist would write it with
NumPy: the same formulas, vectorised over the 512 x 512 pixels in float64.

It is the comparison for the Python module's speed (python_bench.py), which
also counts the pixels where double precision falls on the other side of a
grating's edge than the engine's extended precision.
"""

import numpy as np


def _levels(r, theta, n, a, k):
    """Light (True) where the grating's level Round(((sin + 1) / 2) * 127) >= 64."""
    level = np.rint((np.sin(np.log(r / a) * (1 / k) + n * theta) + 1) / 2 * 127)
    return level >= 64


def k_figure(n1=8, n2=15, a1=10.0, a2=10.0, k1=1.0, k2=0.1, outer=160, inner=240,
             grays=(230, 150, 150, 150)):
    """(512, 512, 3) uint8 RGB, row 0 at the top, spiral type 0."""
    y, x = np.mgrid[0:512, 0:512]
    t, u = x - 256, y - 256
    r = np.hypot(t, u)
    theta = np.arctan2(u, t)
    theta[theta <= -np.pi / 2] += 2 * np.pi  # the grid's angles lie in (-pi/2, 3pi/2]
    centre = r == 0
    r[centre] = 1  # no log(0); the centre is painted black below

    def shade(sign):
        light1 = _levels(r, theta, n1, a1, sign * k1)
        light2 = _levels(r, theta, n2, a2, sign * k2)
        both, first, second, neither = grays
        return np.where(light1, np.where(light2, both, first), np.where(light2, second, neither))

    gray = shade(1)
    ring = (np.hypot(x - 250, y - 250) < outer) & (np.hypot(x - 250, y - 250) > inner)
    if ring.any():  # the second pass repaints only its ring
        gray[ring] = shade(-1)[ring]
    gray[centre] = 0
    return np.repeat(gray.astype(np.uint8)[:, :, None], 3, axis=2)

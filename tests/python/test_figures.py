"""A figure is the renderer's figure: the same pixels, panel and files."""

import numpy as np
import pytest

import kestrune
from conftest import bmp_pixels, engine_panel

# Panels and draw sequences across every draw, both spiral types, the masks
# and the shading rules, and texts the integer read must take as it is.
CASES = [
    ({}, ("k",)),
    ({"type": 1}, ("k",)),
    ({"Edit11": "240", "Edit12": "160"}, ("k",)),
    ({"k1": "$1F4", "a1": "  10000", "k2": "-250"}, ("k",)),
    ({"mask": 0}, ("phi",)),
    ({"phi1": 10, "mask": 2}, ("phi",)),
    ({"type": 1}, ("phi",)),
    ({}, ("p",)),
    ({"k1": 500}, ("k", "phi", "k")),
    ({"phi1": 20, "n1": 5, "mask": 0}, ("phi", "k", "p")),
]


@pytest.mark.parametrize("settings, draws", CASES)
def test_pixels_panel_and_files_are_the_renderers(settings, draws, cli, tmp_path):
    panel = kestrune.Panel(settings)
    figure = kestrune.render(panel, draws)
    run = cli(panel, draws)
    assert run.status == 0
    np.testing.assert_array_equal(figure.image, bmp_pixels(run.out))
    assert engine_panel(figure.panel) == run.panel
    figure.save(tmp_path / "py.bmp")
    assert (tmp_path / "py.bmp").read_bytes() == run.out.read_bytes()
    png = cli(panel, draws, out="cli.png").out
    figure.save(str(tmp_path / "py.png"))
    assert (tmp_path / "py.png").read_bytes() == png.read_bytes()


def test_image_is_an_owned_read_only_rgb_array():
    # The 外抜き mask leaves the corners outside radius 230 in the background colour.
    image = kestrune.render(draws="phi", bg_red=10, bg_green=20, bg_blue=30).image
    assert (image.shape, image.dtype) == ((512, 512, 3), np.uint8)
    assert image.flags.owndata and image.flags.c_contiguous and not image.flags.writeable
    assert image[0, 0].tolist() == image[511, 511].tolist() == [10, 20, 30]
    with pytest.raises(ValueError):
        image[0, 0] = 0


def test_render_leaves_its_panel_alone_and_records_it():
    panel = kestrune.Panel(k1=500, type=1)
    figure = kestrune.render(panel, "k phi", k2=250)
    assert panel == kestrune.Panel(k1=500, type=1)
    assert figure.record.panel == kestrune.Panel(k1=500, k2=250, type=1)
    assert figure.record.draws == ("k", "phi")
    assert figure.panel["phi1"] != panel["phi1"]  # the k draw wrote it
    again = kestrune.render(figure.record)
    np.testing.assert_array_equal(again.image, figure.image)
    assert again.panel == figure.panel


@pytest.mark.parametrize("draws, message", [
    ((), "no draw to run"),
    (("k", "q"), "unknown draw 'q'"),
])
def test_draws_are_checked_before_anything_runs(draws, message):
    with pytest.raises(ValueError, match=message):
        kestrune.render(draws=draws)

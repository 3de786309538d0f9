"""A draw that stops raises its kind with the error box's text, and the
partial figure is the one the renderer leaves."""

import numpy as np
import pytest

import kestrune
from conftest import bmp_pixels, engine_panel

# A mid-picture fault: border width 0 and 31 spirals meet an invalid
# operation at a point a few columns in, with every point before it written.
MID_PICTURE = {"w": 0, "n1": 31, "radius": -1, "mask": 0}

# settings, draw, kind, message, the field or the grid point where it stopped
CASES = [
    ({"k1": "x"}, "k", kestrune.ConversionError, "'x' は整数ではありません", 3),
    ({"bg_blue": " 42 "}, "k", kestrune.ConversionError, "' 42 ' は整数ではありません", 16),
    ({"a1": 0}, "k", kestrune.ZeroDivideError, "0 による浮動小数点数除算", (0, 0)),
    ({"phi1": 180}, "phi", kestrune.InvalidOperationError, "不正な浮動小数点数演算命令", None),
    (MID_PICTURE, "phi", kestrune.InvalidOperationError, "不正な浮動小数点数演算命令", (2, 177)),
    ({"k1": -1806714}, "k", kestrune.FloatOverflowError, "浮動小数点数のオーバーフロー", None),
    ({"n1": 72000}, "phi", kestrune.IntegerDivideError, "ゼロによる除算", (0, 0)),
]


@pytest.mark.parametrize("settings, draw, kind, message, where", CASES)
def test_each_kind_with_its_message_and_partial_figure(settings, draw, kind, message, where, cli):
    panel = kestrune.Panel(settings)
    with pytest.raises(kind) as caught:
        kestrune.render(panel, draw)
    error = caught.value
    assert isinstance(error, kestrune.DrawError)
    assert (error.message, error.box_text, error.kind) == (message, message + ".", kind.kind)
    assert error.text == error.box_text  # its former name
    assert (error.draw, error.draw_index) == (draw, 0)
    assert (error.field and error.field.number, error.point) == (
        (where, None) if isinstance(where, int) else (None, where))
    run = cli(panel, [draw])
    assert run.status == 1
    assert run.error_box.decode() == error.box_text
    assert run.stderr.decode().split("\n")[1] == f"kestrune-render: draw 1 of 1 ({draw}) stopped: {error.reason}"
    figure = error.figure
    assert figure.error is error
    np.testing.assert_array_equal(figure.image, bmp_pixels(run.out))
    assert engine_panel(figure.panel) == run.panel


def test_mid_picture_fault_stops_at_its_point():
    with pytest.raises(kestrune.InvalidOperationError) as caught:
        kestrune.render(MID_PICTURE, "phi")
    x, y = caught.value.point
    image = caught.value.figure.image
    complete = kestrune.render(MID_PICTURE, "phi", w=75).image
    background = np.all(image == [150, 150, 150], axis=2)
    # The walk goes column by column: nothing from (x, y) on is painted.
    assert background[y:, x].all() and background[:, x + 1:].all()
    assert not background[:, :x].all() and not np.array_equal(image, complete)


def test_a_later_draw_stops_after_the_earlier_ones_wrote_the_panel(cli):
    # The k draw derives phi1 = 7; the phi draw then fails on the gap field.
    panel = kestrune.Panel(gap="1O")
    with pytest.raises(kestrune.ConversionError) as caught:
        kestrune.render(panel, ("k", "phi", "k"))
    error = caught.value
    assert (error.draw, error.draw_index, error.box_text) == ("phi", 1, "'1O' は整数ではありません.")
    assert (error.field.name, error.field.alias, error.point) == ("Edit17", "gap", None)
    # A traceback shows the box text, where, and the reason in English.
    assert str(error) == f"'1O' は整数ではありません. (phi draw, field Edit17 (gap)): {error.reason}"
    assert error.reason == "Edit17 (gap) holds '1O', which is not an integer"
    assert error.figure.panel["phi1"] == "7"
    assert error.figure.record.draws == ("k", "phi", "k")
    run = cli(panel, ["k", "phi", "k"], out="cli.png")
    error.figure.save(run.out.with_name("py.png"), keep_partial=True)  # the PNG marks the draw that stopped
    assert run.out.with_name("py.png").read_bytes() == run.out.read_bytes()


def test_a_figure_that_cannot_be_saved_says_why(tmp_path):
    figure = kestrune.render()
    missing = tmp_path / "no such folder" / "f.bmp"
    with pytest.raises(kestrune.SaveError) as caught:
        figure.save(missing)
    error = caught.value
    assert isinstance(error, OSError)
    assert (error.errno, error.strerror, error.filename) == (2, "No such file or directory", str(missing))
    assert error.box_text == error.text == f"ファイル {missing} を作成できません."
    # The renderer's line, and the box text beside it.
    assert str(error) == f"cannot create {missing}: No such file or directory ({error.box_text})"
    assert error.kind == "EFCreateError"
    assert not missing.parent.exists()


def test_a_png_refuses_a_text_it_cannot_carry(tmp_path):
    with pytest.raises(kestrune.ConversionError) as caught:
        kestrune.render(k1="1\n2")
    with pytest.raises(ValueError, match="Edit3's text holds a line break"):
        caught.value.figure.save(tmp_path / "f.png", keep_partial=True)
    assert not (tmp_path / "f.png").exists()

"""A figure and its record are values: nothing changes them after the draw,
and a file written from a figure always carries the record of its pixels."""

import io
import pickle

import numpy as np
import pytest

import kestrune


@pytest.fixture(scope="module")
def figure():
    return kestrune.render(k1=500)


@pytest.mark.parametrize("change", [
    lambda f: setattr(f, "image", np.zeros((512, 512, 3), np.uint8)),
    lambda f: setattr(f, "record", kestrune.Record()),
    lambda f: setattr(f, "error", None),
    lambda f: delattr(f, "panel"),
    lambda f: setattr(f.record, "draws", ("phi",)),
    lambda f: setattr(f.record, "panel", kestrune.Panel()),
    lambda f: f.record.panel.__setitem__("k1", 900),
    lambda f: f.record.panel.update(k1=900),
    lambda f: f.panel.__setitem__("phi1", 1),
    lambda f: f.image.__setitem__((0, 0), 0),
    lambda f: np.asarray(f).__setitem__((0, 0), 0),
])
def test_every_change_is_refused(figure, change):
    before = (figure.record.panel.to_dict(), figure.panel.to_dict(), figure.sha256)
    with pytest.raises((AttributeError, TypeError, ValueError)):
        change(figure)
    assert (figure.record.panel.to_dict(), figure.panel.to_dict(), figure.sha256) == before
    assert figure.record.panel["k1"] == "500"


def test_a_figure_comes_only_from_a_draw():
    with pytest.raises(TypeError, match="figures come from kestrune.render"):
        kestrune.Figure(np.zeros((512, 512, 3), np.uint8), kestrune.Panel(), kestrune.Record())


def test_records_are_hashable_values_and_panels_to_change_are_not(figure):
    assert {figure.record, kestrune.render(k1=500).record} == {figure.record}
    assert hash(kestrune.Record({"k1": 500}, "k")) == hash(figure.record)
    with pytest.raises(TypeError, match="unhashable"):
        hash(kestrune.Panel())


def test_a_copy_of_the_panel_changes_and_renders(figure):
    panel = figure.record.panel.copy()
    panel["k1"] = 900
    assert not panel.read_only and figure.record.panel.read_only
    assert kestrune.render(panel).record.panel["k1"] == "900"
    assert kestrune.render(figure.record, k1=900).record.panel["k1"] == "900"


def test_pixels_changed_behind_the_write_flag_are_not_saved(tmp_path):
    figure = kestrune.render(k1=500)
    drawn = figure.sha256
    figure.image.flags.writeable = True
    figure.image[0, 0] = 255 - figure.image[0, 0]
    for save in (lambda: figure.save(tmp_path / "f.png"), lambda: figure.save(tmp_path / "f.bmp"),
                 lambda: figure.save(io.BytesIO(), format="png")):
        with pytest.raises(ValueError, match="no longer those its record made"):
            save()
    assert figure.sha256 == drawn and not list(tmp_path.iterdir())
    # Pickled, it still knows the pixels it was drawn with.
    with pytest.raises(ValueError, match="no longer those its record made"):
        pickle.loads(pickle.dumps(figure)).save(tmp_path / "f.png")


def test_a_stopped_figure_is_saved_only_with_keep_partial(tmp_path, cli):
    figures = list(kestrune.sweep(k1=[500, "x"], keep_going=True))
    partial = figures[1]
    with pytest.raises(ValueError, match=r"partial: draw 1 of 1 \(k\) stopped .*keep_partial=True"):
        partial.save(tmp_path / "p.png")
    assert not (tmp_path / "p.png").exists()
    partial.save(tmp_path / "p.png", keep_partial=True)
    run = cli(partial.record.panel, ["k"], out="cli.png")  # the renderer's --keep-partial
    assert (tmp_path / "p.png").read_bytes() == run.out.read_bytes()


def test_the_png_carries_the_record_of_its_pixels(tmp_path):
    figure = kestrune.render(kestrune.Panel(k1=500, type=1), "k phi")
    figure.save(tmp_path / "f.png")
    again = kestrune.render(kestrune.read_params(tmp_path / "f.png"))
    assert again.sha256 == figure.sha256
    np.testing.assert_array_equal(again.image, figure.image)


def test_visual_angle_in_pixels():
    # 57.3 cm from a screen 40 cm and 1920 pixels wide: about 48 pixels a degree.
    ppd = kestrune.pixels_per_degree(57.3, 40, 1920)
    assert ppd == pytest.approx(48.0, rel=1e-3)
    # One degree is the same either way; 20 degrees is wider than 20 × ppd.
    assert kestrune.pixel_width(1, 57.3, 40, 1920) == pytest.approx(ppd)
    assert kestrune.pixel_width(20, 57.3, 40, 1920) / (20 * ppd) == pytest.approx(1.0103, abs=1e-4)
    with pytest.raises(ValueError):
        kestrune.pixel_width(180, 57.3, 40, 1920)
    with pytest.raises(ValueError):
        kestrune.pixels_per_degree(0, 40, 1920)

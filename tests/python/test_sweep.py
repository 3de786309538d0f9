"""Sweeps give the figures of every combination, in the renderer's order."""

import csv
import subprocess

import numpy as np
import pytest

import kestrune
from conftest import RENDER


def test_every_combination_first_name_slowest_each_its_own_record():
    figures = list(kestrune.sweep({"a1": 9000}, "phi", k1=[250, 500, 750], mask="0,2"))
    combos = [(f.record.panel["k1"], f.record.panel["mask"]) for f in figures]
    assert combos == [("250", 0), ("250", 2), ("500", 0), ("500", 2), ("750", 0), ("750", 2)]
    for figure in figures:
        assert figure.record.panel["a1"] == "9000" and figure.record.draws == ("phi",)
        again = kestrune.render(figure.record)
        np.testing.assert_array_equal(again.image, figure.image)


def test_a_range_string_is_the_list_it_stands_for():
    listed = [f.sha256 for f in kestrune.sweep(k1=range(1000, 399, -300))]
    assert [f.sha256 for f in kestrune.sweep(k1="1000:400:-300")] == listed
    assert len(listed) == 3 and len(set(listed)) == 3


def test_a_stopped_draw_ends_the_sweep_unless_keep_going():
    sweep = kestrune.sweep(k1=[500, "x", 700])
    assert next(sweep).record.panel["k1"] == "500"
    with pytest.raises(kestrune.ConversionError):
        next(sweep)
    figures = list(kestrune.sweep(k1=[500, "1,2", 700], keep_going=True))
    assert [f.error and f.error.box_text for f in figures] == [None, "'1,2' は整数ではありません.", None]
    assert figures[1].error.figure is figures[1]


@pytest.mark.parametrize("values, error, message", [
    ({"k3": "1,2"}, KeyError, "'k3'.*closest: k2, k1"),
    ({"k1": 5}, TypeError, "k1 takes a list or range of values, or a string"),
    ({"k1": [500], "Edit3": [600]}, ValueError, "Edit3"),
    ({"k1": "1:5:0"}, ValueError, "1:5:0"),
])
def test_a_sweep_it_cannot_make_is_refused_before_any_draw(values, error, message):
    with pytest.raises(error, match=message):
        next(kestrune.sweep(**values))


def test_the_renderers_sweep_makes_the_same_figures_in_the_same_order(tmp_path):
    subprocess.run([RENDER, "--set", "a1=9000", "--draw", "phi", "--sweep", "k1=250:750:250",
                    "--sweep", "mask=0,2", "--out", str(tmp_path / "f{index}.png"),
                    "--manifest", str(tmp_path / "m.csv")], check=True, capture_output=True, timeout=120)
    with open(tmp_path / "m.csv", newline="") as manifest:
        rows = list(csv.DictReader(manifest))
    figures = list(kestrune.sweep({"a1": 9000}, "phi", k1="250:750:250", mask="0,2"))
    assert [(r["k1 (Edit3)"], r["mask"]) for r in rows] == [(f.record.panel["k1"], str(f.record.panel["mask"]))
                                                        for f in figures]
    assert [r["sha256"] for r in rows] == [f.sha256 for f in figures]
    for i, figure in enumerate(figures):
        figure.save(tmp_path / f"py{i}.png")
        assert (tmp_path / f"py{i}.png").read_bytes() == (tmp_path / f"f{i}.png").read_bytes()

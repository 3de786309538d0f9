"""The panel as a mapping: names, defaults, values, and what it refuses."""

import warnings

import numpy as np
import pytest

import kestrune


def test_defaults_are_the_windows_and_keys_are_the_parameter_files():
    panel = kestrune.Panel()
    assert list(panel) == [f"Edit{n}" for n in range(1, 38)] + ["type", "mask"]
    assert len(panel) == 39
    assert [panel[f"Edit{n}"] for n in (1, 3, 13, 37)] == ["10000", "1000", "230", "75"]
    assert (panel["type"], panel["mask"]) == (0, 1)
    assert [f.default for f in kestrune.fields()] == [panel[f"Edit{n}"] for n in range(1, 38)]


def test_an_alias_and_its_edit_name_are_one_field():
    panel = kestrune.Panel(k1=500)
    assert panel["Edit3"] == panel["k1"] == "500"
    panel["Edit3"] = "  $1F4"
    assert panel["k1"] == "  $1F4"
    field = kestrune.fields()[2]
    assert (field.name, field.alias, field.read_by, field.written_by) == ("Edit3", "k1", ("k", "phi"), ("phi", "p"))
    assert "k1" in panel and "Edit3" in panel and "Edit03" not in panel


@pytest.mark.parametrize("value, text", [(500, "500"), (-7, "-7"), (np.int64(2**40), "1099511627776"),
                                         ("4 2", "4 2"), ("", "")])
def test_integers_become_their_decimal_text_and_texts_stay_as_typed(value, text):
    assert kestrune.Panel(k1=value)["k1"] == text


@pytest.mark.parametrize("name, value, error, message", [
    ("k1", 0.5, TypeError, "k1 takes a text or an integer"),
    ("k1", True, TypeError, "k1 takes a text or an integer"),
    ("type", 2, ValueError, "type takes 0 to 1"),
    ("mask", -1, ValueError, "mask takes 0 to 2"),
    ("mask", "1", TypeError, "mask takes an integer"),
    ("k3", 1, KeyError, "closest: k2, k1"),
    ("Edit38", 1, KeyError, "names are Edit1 to Edit37"),
    ("Edit03", 1, KeyError, "names are Edit1 to Edit37"),
])
def test_refused_names_and_values_say_why_in_render_and_sweep(name, value, error, message):
    panel = kestrune.Panel()
    with pytest.raises(error, match=message):
        panel[name] = value
    assert panel == kestrune.Panel()
    with pytest.raises(error, match=message):
        kestrune.render(**{name: value})
    with pytest.raises(error, match=message):  # a sweep refuses it alike, before any draw
        next(kestrune.sweep(**{name: [value]}))


def test_to_dict_and_from_dict_round_trip():
    panel = kestrune.Panel(k1=500, gap="x", type=1, mask=2)
    data = panel.to_dict()
    assert data["Edit3"] == "500" and data["type"] == 1 and len(data) == 39
    assert kestrune.Panel.from_dict(data) == panel
    assert kestrune.Panel.from_dict({"k1": "500", "Edit17": "x", "type": 1, "mask": 2}) == panel
    assert eval(repr(panel), {"kestrune": kestrune}) == panel


# A field typed by an alias that a draw of the run reads as something else
# warns, naming that draw's reading; by EditN, or for the draw the alias
# names, it does not. The settings apply either way.
RADIUS_NOTE = ("radius (Edit13) is, to the k-based draw, the gray level where both gratings are light; "
               "radius names the phi-based draw's reading (radius of the 中抜き and 外抜き masks)")
ALIAS_CASES = [
    (lambda: kestrune.render(radius=200), RADIUS_NOTE),
    (lambda: kestrune.render({"radius": 200}, "phi k"), RADIUS_NOTE),
    (lambda: list(kestrune.sweep(draws="k", radius=[1, 2])), RADIUS_NOTE),
    (lambda: kestrune.render(Edit13=200), None),
    (lambda: kestrune.render(radius=200, draws="phi"), None),
    (lambda: kestrune.render(annulus1=200), None),
]


@pytest.mark.parametrize("call, note", ALIAS_CASES)
def test_an_alias_a_draw_reads_otherwise_warns(call, note):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        call()
    notes = [str(w.message) for w in caught if issubclass(w.category, kestrune.AliasWarning)]
    assert notes == ([] if note is None else [note])
    assert all(w.filename == __file__ for w in caught)  # pointing at the caller's line
    assert "another draw's reading" in kestrune.fields()[12].meanings["k"]

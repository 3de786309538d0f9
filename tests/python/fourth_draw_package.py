"""The package against a module built with a fourth draw kind: its list of
draws, its messages and the field table are the engine's table."""

import pytest

import kestrune


def test_the_package_lists_and_runs_the_fourth_draw():
    assert kestrune.DRAWS == ("k", "phi", "p", "t")
    gap = kestrune.fields()[16]
    assert (gap.alias, gap.meanings["t"], gap.written_by) == ("gap", "a copy of a1", ("t",))
    figure = kestrune.render({"a1": 9000}, "k t")
    assert figure.record.draws == ("k", "t") and figure.panel["gap"] == "9000"
    with pytest.raises(ValueError, match=r"\(draws are k, phi, p and t\)"):
        kestrune.render(draws="x")

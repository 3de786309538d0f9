"""write_kit writes the renderer's kit to the byte, describes it, and
refuses or fails as kestrune-render --kit does."""

import json
import subprocess

import pytest

import kestrune
from conftest import RENDER


def files(folder):
    return {p.relative_to(folder): p.read_bytes() for p in sorted(folder.rglob("*")) if p.is_file()}


def test_the_kit_is_the_renderers_byte_for_byte(tmp_path):
    kit = kestrune.write_kit(tmp_path / "py", 1, ppd=(100, 110), step=0.05, k1=[500, 600], n1=4,
                             supersample=[1, 2], ids="k{k1}-s{supersample}", threads=2)
    subprocess.run([RENDER, "--kit", tmp_path / "cli", "--deg", "1", "--ppd", "100:110", "--step", "5",
                    "--sweep", "supersample=1,2", "--sweep", "k1=500,600", "--set", "n1=4",
                    "--out", "k{k1}-s{supersample}"], check=True)
    assert files(tmp_path / "py") == files(tmp_path / "cli")
    assert kit.path == str(tmp_path / "py" / "kit.json")
    described = json.loads((tmp_path / "py" / "kit.json").read_text())
    assert kit.version == described["version"] == 1
    assert kit.generator == described["generator"] == f"kestrune-render {kestrune.__version__}"
    assert [f.id for f in kit.figures] == ["k500-s1", "k600-s1", "k500-s2", "k600-s2"]
    figure = kit.figures[3]
    assert figure.values == {"supersample": "2", "k1": "600"} and figure.deg == 1
    assert [r.size for r in figure.rungs] == [100, 105, 110]
    assert figure.rungs[1] == kestrune.Rung(**described["figures"][3]["rungs"][1])
    assert "Edit2=4\nEdit3=600\n" in figure.record and figure.record.endswith("draws=k\ndeg=1\nsupersample=2\n")
    again = kestrune.render(kestrune.read_params(tmp_path / "py" / figure.rungs[1].file))
    assert again.sha256 == figure.rungs[1].sha256


@pytest.mark.parametrize("given, error, message", [
    ({"depth": 16}, ValueError,
     "depth=16 with write_kit: a kit's rungs are 8 bits a channel, which is what a browser shows"),
    ({"size": 300}, ValueError, "write_kit gives each rung its size from ppd and deg; size would fix it"),
    ({"deg": 1, "ppd": (20, 130)}, ValueError,
     "step=0.03 is finer than whole sizes allow at the ladder's foot: 20 and 21 pixels are 5 % apart; "
     "give step=0.05 or more, or a larger MIN of ppd or deg"),
    ({"deg": 100}, ValueError,
     "ppd=20:130 at deg=100 needs sizes from 2000 to 13000 pixels; a figure has 16 to 8192 "
     "(lower MAX or lower deg)"),
    ({"ppd": (130, 20)}, ValueError, "ppd takes MIN:MAX"),
    ({"threads": 0}, ValueError, "threads takes a whole number from 1 to"),
    ({"k1": [500, 500], "ids": "same"}, ValueError, "figures 0 and 1 of the sweep would both be"),
])
def test_what_cannot_make_a_kit_is_refused_in_the_renderers_words(tmp_path, given, error, message):
    kwargs = {"deg": 10, **given}
    with pytest.raises(error) as raised:
        kestrune.write_kit(tmp_path / "kit", **kwargs)
    assert str(raised.value).startswith(message)
    assert not (tmp_path / "kit").exists()


def test_a_kit_not_written_whole_leaves_the_kit_before(tmp_path):
    (tmp_path / "kit").mkdir()
    (tmp_path / "kit" / "kit.json").write_text("the kit before\n")
    with pytest.raises(kestrune.ZeroDivideError) as stopped:
        kestrune.write_kit(tmp_path / "kit", 1, ppd=(100, 105), step=0.05, k1=[500, 0])
    assert stopped.value.figure.record.panel["k1"] == "0" and stopped.value.figure.record.size == 100
    (tmp_path / "kit" / "rungs").rename(tmp_path / "rungs-aside")
    (tmp_path / "kit" / "rungs").write_text("not a folder\n")
    with pytest.raises(kestrune.SaveError) as failed:
        kestrune.write_kit(tmp_path / "kit", 1, ppd=(100, 105), step=0.05)
    assert failed.value.kind == "EFCreateError" and "rungs" in str(failed.value)
    assert (tmp_path / "kit" / "kit.json").read_text() == "the kit before\n"

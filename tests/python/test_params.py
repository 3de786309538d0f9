"""Parameter files and PNGs read back into panels that make the figure again."""

import numpy as np
import pytest

import kestrune


def test_a_png_and_a_parameter_file_reproduce_the_array(cli, tmp_path):
    panel = kestrune.Panel(k1=750, bg_blue=40, type=1)
    figure = kestrune.render(panel)
    figure.save(tmp_path / "f.png")
    run = cli(panel, ["k"])
    (tmp_path / "f.txt").write_bytes(run.panel_text)
    for source in (tmp_path / "f.png", str(tmp_path / "f.txt")):
        again = kestrune.render(kestrune.read_params(source))
        np.testing.assert_array_equal(again.image, figure.image)


def test_a_text_that_is_not_utf8_keeps_its_bytes(cli, tmp_path):
    # Read by the phi draw first: the message quotes the field's bytes exactly.
    (tmp_path / "f.txt").write_bytes(b"Edit17=\xff\xfe1\n")
    panel = kestrune.read_params(tmp_path / "f.txt")
    with pytest.raises(kestrune.ConversionError) as caught:
        kestrune.render(panel, "phi")
    run = cli(panel, ["phi"])
    assert caught.value.text.encode("utf-8", "surrogateescape") == run.error_box
    assert caught.value.figure.image is None  # the phi draw reads it before it paints
    assert not run.out.exists()


def test_a_malformed_file_names_file_and_line(tmp_path):
    path = tmp_path / "f.txt"
    path.write_bytes(b"# fig\nEdit3=500\nEdit38=1\n")
    with pytest.raises(kestrune.ParamsError, match=f"^{path}:3: no field Edit38"):
        kestrune.read_params(path)
    with pytest.raises(FileNotFoundError):
        kestrune.read_params(tmp_path / "missing.txt")

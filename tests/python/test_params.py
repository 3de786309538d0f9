"""Parameter files, records and PNGs read back into records that make the
figure again."""

import subprocess

import numpy as np
import pytest

import kestrune
from conftest import RENDER, bmp_pixels


def test_a_record_and_a_png_reproduce_the_figure(tmp_path):
    figure = kestrune.render(kestrune.Panel(k1=750, bg_blue=40, type=1), "k phi")
    figure.save(tmp_path / "f.png")
    figure.save_record(tmp_path / "f.txt")
    assert (tmp_path / "f.txt").read_text() == figure.record_text()
    assert f"# SHA-256 of the pixels: {figure.sha256}\n" in figure.record_text()
    for source in (tmp_path / "f.png", str(tmp_path / "f.txt")):
        record = kestrune.read_params(source)
        assert record == figure.record
        again = kestrune.render(record)
        np.testing.assert_array_equal(again.image, figure.image)
        assert again.panel == figure.panel


def test_a_parameter_file_without_draws_runs_one_k_draw(tmp_path):
    (tmp_path / "f.txt").write_bytes(b"\xef\xbb\xbf# base\r\nk1=500\r\ntype=1\r\n")
    record = kestrune.read_params(tmp_path / "f.txt")
    assert (record.draws, record.panel) == (None, kestrune.Panel(k1=500, type=1))
    assert kestrune.render(record).record.draws == ("k",)
    assert kestrune.render(record, "phi").record.draws == ("phi",)


def test_a_text_that_is_not_utf8_keeps_its_bytes(cli, tmp_path):
    # Read by the phi draw first: the message quotes the field's bytes exactly.
    (tmp_path / "f.txt").write_bytes(b"Edit17=\xff\xfe1\n")
    panel = kestrune.read_params(tmp_path / "f.txt").panel
    with pytest.raises(kestrune.ConversionError) as caught:
        kestrune.render(panel, "phi")
    run = cli(panel, ["phi"])
    assert caught.value.box_text.encode("utf-8", "surrogateescape") == run.error_box
    assert caught.value.figure.image is None  # the phi draw reads it before it paints
    assert not run.out.exists()
    caught.value.figure.save_record(tmp_path / "r.txt")
    assert kestrune.read_params(tmp_path / "r.txt").panel == panel


def test_a_malformed_file_names_file_and_line(tmp_path):
    path = tmp_path / "f.txt"
    path.write_bytes(b"# fig\nEdit3=500\nEdit38=1\n")
    with pytest.raises(kestrune.ParamsError, match=f"^{path}:3: "):
        kestrune.read_params(path)
    with pytest.raises(FileNotFoundError):
        kestrune.read_params(tmp_path / "missing.txt")


@pytest.mark.parametrize("data", [b"", b"Edit3=500\n", b"\x89PNG\r\n"])
def test_a_file_named_png_that_is_none_is_not_a_png(tmp_path, data):
    path = tmp_path / "f.png"
    path.write_bytes(data)
    with pytest.raises(kestrune.ParamsError, match=f"^{path}: not a PNG$"):
        kestrune.read_params(path)
    with pytest.raises(kestrune.ParamsError, match=f"^{path}: not a PNG$"):
        kestrune.verify(path)


def test_records_are_the_renderers_both_ways(tmp_path):
    figure = kestrune.render(kestrune.Panel(k1=750, bg_blue=40), "k phi")
    figure.save_record(tmp_path / "py.txt")
    subprocess.run([RENDER, "--set", "k1=750", "--set", "bg_blue=40", "--draw", "k", "--draw", "phi",
                    "--record", str(tmp_path / "cli.txt")], check=True, capture_output=True, timeout=60)
    assert (tmp_path / "py.txt").read_bytes() == (tmp_path / "cli.txt").read_bytes()
    figure.save(tmp_path / "py.png")
    for source in ("py.txt", "py.png"):
        subprocess.run([RENDER, "--params", str(tmp_path / source), "--out", str(tmp_path / "again.bmp")],
                       check=True, capture_output=True, timeout=60)
        np.testing.assert_array_equal(bmp_pixels(tmp_path / "again.bmp"), figure.image)


def test_verify_says_whether_a_file_is_what_its_record_says(tmp_path):
    figure = kestrune.render(k1=500)
    figure.save(tmp_path / "f.png")
    figure.save_record(tmp_path / "f.txt")
    figure.save(tmp_path / "f.bmp")
    for name in ("f.png", "f.txt"):
        found = kestrune.verify(tmp_path / name)
        assert (found.ok, found.text, found.carried, found.remade) == (True, "ok", figure.sha256, figure.sha256)
    assert kestrune.verify(tmp_path / "f.png").decoded == figure.sha256

    edited = (tmp_path / "f.txt").read_text().replace("Edit3=500", "Edit3=700")
    (tmp_path / "f.txt").write_text(edited)
    found = kestrune.verify(tmp_path / "f.txt")
    assert not found.ok
    assert found.text == "differs: the figure its record makes disagrees with the checksum"
    assert found.remade == kestrune.render(k1=700).sha256
    assert kestrune.verify(tmp_path / "f.bmp").text == "no checksum"
    # The renderer prints the same line.
    out = subprocess.run([RENDER, "--verify", tmp_path / "f.txt"], capture_output=True, text=True)
    assert (out.returncode, out.stdout) == (1, f"{tmp_path / 'f.txt'}: {found.text}\n")
    with pytest.raises(OSError):
        kestrune.verify(tmp_path / "missing.png")

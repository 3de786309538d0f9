"""A figure as NumPy and notebooks take it, and saved into names and file
objects in either format."""

import io

import numpy as np
import pytest

import kestrune


@pytest.fixture(scope="module")
def figure():
    return kestrune.render(kestrune.Panel(k1=750, type=1), "k phi")


def test_asarray_is_the_image(figure):
    array = np.asarray(figure)
    assert array is figure.image
    assert np.asarray(figure, dtype=np.float64).tolist() == figure.image.astype(np.float64).tolist()
    stopped = kestrune.sweep(gap="x", draws="phi", keep_going=True)
    with pytest.raises(ValueError, match="no picture"):
        np.asarray(next(stopped))


@pytest.mark.parametrize("format, name", [("png", "f.png"), ("bmp", "f.bmp"), ("png", "f.PNG"), ("bmp", "f.txt")])
def test_a_file_object_gets_the_bytes_of_the_named_file(figure, tmp_path, format, name):
    saved = tmp_path / f"named.{format}"
    figure.save(saved)
    buffer = io.BytesIO()
    figure.save(buffer, format=format)
    assert buffer.getvalue() == saved.read_bytes()
    figure.save(tmp_path / name, format=format.upper())
    assert (tmp_path / name).read_bytes() == saved.read_bytes()
    with open(tmp_path / f"open.{format}", "wb") as file:  # an open file's name tells the format
        figure.save(file)
    assert (tmp_path / f"open.{format}").read_bytes() == saved.read_bytes()


def test_a_notebook_shows_the_png_save_writes(figure, tmp_path):
    figure.save(tmp_path / "f.png")
    assert figure._repr_png_() == (tmp_path / "f.png").read_bytes()


@pytest.mark.parametrize("file, format, message", [
    ("z.jpg", None,
     r"'.*z\.jpg' names no picture format: end the name in \.bmp or \.png, or give format='bmp' or format='png'"),
    ("z", None, "end the name in .bmp or .png"),
    (io.BytesIO(), None, "a file object without a name names no picture format"),
    ("z.png", "jpeg", "the formats are 'bmp' and 'png'"),
])
def test_a_format_it_cannot_tell_is_refused(figure, tmp_path, file, format, message):
    target = tmp_path / file if isinstance(file, str) else file
    with pytest.raises(ValueError, match=message):
        figure.save(target, format=format)
    assert not list(tmp_path.iterdir())

"""Figures at other sizes, supersampled and 16-bit: the renderer's files to
the byte, records that carry the sampling and draw at it again, the
renderer's checks with its messages, and progress."""

import decimal
import hashlib
import pickle
import subprocess

import numpy as np
import pytest

import kestrune
from conftest import RENDER

# (Python's options, the renderer's, the file's name): the same figure asked
# for both ways.
CASES = [
    ({"k1": 600, "size": 100, "supersample": 4, "depth": 16}, ["--set", "k1=600", "--size", "100",
                                                                "--supersample", "4", "--depth", "16"], "f.png"),
    ({"draws": "k phi", "size": 77, "supersample": 3, "average": "encoded"},
     ["--draw", "k", "--draw", "phi", "--size", "77", "--supersample", "3", "--average", "encoded"], "f.png"),
    ({"draws": "p", "ppd": 37.5, "deg": 4}, ["--draw", "p", "--ppd", "37.5", "--deg", "4"], "f.png"),
    ({"type": 1, "size": 50, "supersample": 2}, ["--type", "1", "--size", "50", "--supersample", "2"], "f.bmp"),
]


def renderer(tmp_path, args):
    subprocess.run([RENDER, *args], check=True, capture_output=True, timeout=120, cwd=tmp_path)


@pytest.mark.parametrize("options, args, name", CASES)
def test_files_are_the_renderers_to_the_byte(tmp_path, options, args, name):
    figure = kestrune.render(**options)
    renderer(tmp_path, [*args, "--out", f"cli-{name}", "--record", "cli.txt"])
    figure.save(tmp_path / name)
    assert (tmp_path / name).read_bytes() == (tmp_path / f"cli-{name}").read_bytes()
    assert figure.record_text() == (tmp_path / "cli.txt").read_text()
    size = figure.record.size
    assert figure.image.shape == (size, size, 3)


def test_a_16_bit_figure_keeps_its_averages_and_hashes_its_png_rows():
    deep = kestrune.render(size=64, supersample=4, depth=16)
    plain = kestrune.render(size=64, supersample=4)
    assert deep.image.dtype == np.uint16 and plain.image.dtype == np.uint8
    assert deep.sha256 == hashlib.sha256(deep.image.astype(">u2").tobytes()).hexdigest()
    # The 16-bit averages round to the bytes the 8-bit figure shows (within
    # one: each is rounded from the same exact mean by its own table).
    assert np.abs(deep.image / 257 - plain.image).max() <= 1
    assert len(np.setdiff1d(deep.image, np.arange(256) * 257)) > 0  # values between the bytes'


def test_the_default_figure_is_the_windows():
    figure = kestrune.render()
    assert (figure.image.shape, figure.image.dtype) == ((512, 512, 3), np.uint8)
    assert figure.record.sampling == (512, 1, "linear", 8)
    assert not any(line.startswith(("size=", "supersample=", "average=", "depth="))
                   for line in figure.record_text().splitlines())


def test_records_carry_the_sampling_and_draw_at_it_again(tmp_path):
    figure = kestrune.render(kestrune.Panel(k1=750, type=1), "k phi", size=96, supersample=2, depth=16)
    record = figure.record
    assert (record.size, record.supersample, record.average, record.depth) == (96, 2, "linear", 16)
    figure.save(tmp_path / "f.png")
    figure.save_record(tmp_path / "f.txt")
    for source in ("f.png", "f.txt"):
        read = kestrune.read_params(tmp_path / source)
        assert read == record
        again = kestrune.render(read)
        np.testing.assert_array_equal(again.image, figure.image)
        assert again.sha256 == figure.sha256
        assert kestrune.verify(tmp_path / source).ok
    assert pickle.loads(pickle.dumps(record)) == record
    assert pickle.loads(pickle.dumps(figure)).sha256 == figure.sha256
    # A record's sampling holds unless changed; the renderer replays the same.
    assert kestrune.render(record, supersample=1).record == kestrune.Record(
        record.panel, record.draws, size=96, depth=16)
    renderer(tmp_path, ["--params", "f.txt", "--out", "cli.png"])
    assert (tmp_path / "cli.png").read_bytes() == (tmp_path / "f.png").read_bytes()


def test_a_sweep_draws_every_figure_at_its_sampling(tmp_path):
    figures = list(kestrune.sweep(size=40, supersample=2, k1=[500, 900]))
    assert [f.record.size for f in figures] == [40, 40]
    for figure in figures:
        np.testing.assert_array_equal(kestrune.render(figure.record).image, figure.image)


def test_a_swept_sampling_is_the_renderers_sweep_to_the_byte(tmp_path):
    figures = list(kestrune.sweep(size=[16, 40], depth=(8, 16), k1=[500, 900]))
    renderer(tmp_path, ["--sweep", "size=16,40", "--sweep", "depth=8,16", "--sweep", "k1=500,900",
                        "--out", "cli-{index}.png"])
    assert [(f.record.size, f.record.depth) for f in figures] == [
        (size, depth) for size in (16, 40) for depth in (8, 16) for _ in range(2)]
    for index, figure in enumerate(figures):
        figure.save(tmp_path / "f.png")
        assert (tmp_path / "f.png").read_bytes() == (tmp_path / f"cli-{index}.png").read_bytes()


@pytest.mark.parametrize("options, message", [
    ({"size": [16, 40], "ppd": 10}, "a swept size gives each figure its size, which ppd and deg would fix"),
    ({"size": [16, 15]}, "size takes a whole number from 16 to 8192, not '15'"),
    ({"supersample": range(8, 10)}, "supersample takes a whole number from 1 to 8, not '9'"),
    ({"average": ["linear", "gamma"]}, "average takes linear or encoded, not 'gamma'"),
])
def test_a_swept_sampling_it_cannot_draw_is_refused_before_any_draw(options, message):
    seen = []
    with pytest.raises(ValueError) as swept:
        next(kestrune.sweep(progress=seen.append, **options))
    assert str(swept.value).startswith(message)
    assert not seen
    # The same mistake in one figure is told in the same words.
    name, values = next(iter(options.items()))
    if "ppd" not in options:
        with pytest.raises(ValueError) as single:
            kestrune.render(**{name: list(values)[-1]})
        assert str(single.value) == str(swept.value)


def test_the_dpi_is_the_renderers_phys(tmp_path):
    figure = kestrune.render(size=64)
    renderer(tmp_path, ["--size", "64", "--dpi", "300", "--out", "cli.png"])
    figure.save(tmp_path / "f.png", dpi=300)
    assert (tmp_path / "f.png").read_bytes() == (tmp_path / "cli.png").read_bytes()
    assert figure.to_bytes("png", dpi=300) == (tmp_path / "cli.png").read_bytes()
    assert b"pHYs" not in figure.to_bytes("png")


def test_a_ppd_and_deg_product_is_taken_as_decimals():
    # 0.3 × 100 is 30.000000000000004 in binary floating point.
    assert kestrune.render(ppd=0.3, deg=100).image.shape == (30, 30, 3)
    assert kestrune.render(size=60, ppd="7.5").record.size == 60  # deg follows
    # Any digits, any exponent, exactly: what a program prints reads back.
    for ppd, deg in (("37.5000000000", 4), ("1e-5", "1.5e7"), (decimal.Decimal("4.8E+1"), 2.5)):
        assert kestrune.render(ppd=ppd, deg=deg, draws="p").record.size in (150, 120)
    ppd = kestrune.pixels_per_degree(57.3, 40.0, 1920)  # 48.00475434340594
    with pytest.raises(ValueError) as caught:
        kestrune.render(ppd=ppd, deg=20)
    assert str(caught.value).startswith(f"ppd={ppd!r} × deg=20 is not a whole number of pixels (between 960 and 961)")
    assert kestrune.render(size=960, ppd=ppd, draws="p").record.ppd == decimal.Decimal(repr(ppd))


def test_records_keep_the_visual_angle_given_and_the_renderer_reads_it(tmp_path):
    figure = kestrune.render(size=96, deg=2.5, draws="p")
    record = figure.record
    assert (record.size, record.ppd, record.deg) == (96, None, decimal.Decimal("2.5"))
    figure.save(tmp_path / "f.png", dpi=96)
    assert kestrune.read_params(tmp_path / "f.png") == kestrune.Record(
        record.panel, "p", size=96, deg="2.5", dpi=96)
    assert pickle.loads(pickle.dumps(record)) == record
    # The renderer replays the PNG to the byte, its dpi with it, and so does save().
    renderer(tmp_path, ["--params", "f.png", "--out", "cli.png"])
    assert (tmp_path / "cli.png").read_bytes() == (tmp_path / "f.png").read_bytes()
    kestrune.render(kestrune.read_params(tmp_path / "f.png")).save(tmp_path / "again.png")
    assert (tmp_path / "again.png").read_bytes() == (tmp_path / "f.png").read_bytes()
    # A size given with a record replaces its size, ppd and deg alike.
    assert kestrune.render(record, size=64).record.deg is None


@pytest.mark.parametrize("options, error, message", [
    ({"ppd": 37.3, "deg": 10.1}, ValueError,
     "ppd=37.3 × deg=10.1 is not a whole number of pixels (between 376 and 377); "
     "choose values whose product is a whole size, or give size"),
    ({"ppd": 40, "deg": 10, "size": 401}, ValueError, "ppd=40 × deg=10 makes 400 pixels, not the size=401"),
    ({"deg": 10}, ValueError, "deg needs ppd (or size) to give the figure's size"),
    ({"ppd": 1000, "deg": 10}, ValueError, "ppd=1000 × deg=10 makes 10000 pixels; a figure has 16 to 8192"),
    ({"ppd": -2, "deg": 10}, ValueError, "ppd takes a positive number such as 40 or 37.5, not '-2'"),
    # A value given is checked, whichever two give the size.
    ({"size": 960, "ppd": "banana"}, ValueError, "ppd takes a positive number such as 40 or 37.5, not 'banana'"),
    ({"size": 960, "deg": -5}, ValueError, "deg takes a positive number such as 40 or 37.5, not '-5'"),
    ({"size": 960, "deg": float("nan")}, ValueError, "deg takes a positive number such as 40 or 37.5, not 'nan'"),
    ({"size": 15}, ValueError, "size takes a whole number from 16 to 8192, not '15'"),
    ({"size": 100.5}, ValueError, "size takes a whole number from 16 to 8192, not '100.5'"),
    ({"supersample": 9}, ValueError, "supersample takes a whole number from 1 to 8, not '9'"),
    ({"average": "gamma"}, ValueError, "average takes linear or encoded, not 'gamma'"),
    ({"depth": 12}, ValueError, "depth takes 8 or 16, not '12'"),
    ({"size": "100"}, TypeError, "size takes an integer, not str '100'"),
    ({"ppd": [40], "deg": 1}, TypeError, "ppd takes a number"),
])
def test_a_sampling_it_cannot_draw_is_refused_before_any_draw(options, error, message):
    seen = []
    with pytest.raises(error) as caught:
        kestrune.render(progress=seen.append, **options)
    assert str(caught.value).startswith(message)
    assert not seen
    with pytest.raises(error):
        next(kestrune.sweep(k1=[500], **options))


@pytest.mark.parametrize("depth, format, dpi, message", [
    (16, "bmp", None, "depth=16 needs a PNG; a BMP holds 8 bits a channel"),
    (8, "bmp", 300, "dpi needs a PNG: a name ending in .png, or format='png'"),
    (8, "png", 0, "dpi takes a whole number of pixels per inch from 1 to 1000000, not '0'"),
    (8, "png", 72.5, "dpi takes a whole number of pixels per inch from 1 to 1000000, not '72.5'"),
])
def test_a_file_it_cannot_write_is_refused(tmp_path, depth, format, dpi, message):
    figure = kestrune.render(size=32, depth=depth)
    with pytest.raises(ValueError) as caught:
        figure.save(tmp_path / f"f.{format}", dpi=dpi)
    assert str(caught.value) == message
    assert not list(tmp_path.iterdir())


def test_progress_follows_the_output_columns_of_each_pass():
    seen = []
    kestrune.render(draws="k phi", size=40, supersample=2, progress=seen.append)
    # The k-based draw's two passes and the phi-based draw's one, each over
    # the 40 output columns and back to 0.
    passes = [list(range(40)) + [0]] * 3
    assert seen == [p for each in passes for p in each]
    swept = []
    list(kestrune.sweep(size=24, progress=swept.append, k1=[500, 900]))
    assert swept == (list(range(24)) + [0]) * 4


def test_an_error_in_progress_is_raised_once_the_figure_is_done():
    calls = []

    def progress(position):
        calls.append(position)
        raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt):
        kestrune.render(size=32, progress=progress)
    assert calls == [0]

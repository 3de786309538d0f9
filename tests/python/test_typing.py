"""The package's types and docs: the binding's stub names exactly what the
binding holds, mypy's stubtest finds them agreeing, the package checks
strictly, and the public docstrings document what each call takes and gives."""

import ast
import inspect
import os
import subprocess
import sys
import typing
from pathlib import Path

import pytest

import kestrune
from kestrune import _kestrune
from numpydoc.validate import validate

PACKAGE = Path(kestrune.__file__).parent
MYPY = [sys.executable, "-m", "mypy", "--cache-dir", os.devnull]


def stub_names():
    """Each top-level name of the stub, with the attributes of its classes."""
    tree = ast.parse((PACKAGE / "_kestrune.pyi").read_text())
    names = {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            members = {n.name for n in node.body if isinstance(n, ast.FunctionDef)}
            names[node.name] = {n for n in members if not n.startswith("_")}
        elif isinstance(node, ast.FunctionDef):
            names[node.name] = None
        elif isinstance(node, ast.AnnAssign):
            names[node.target.id] = None
    return {name: members for name, members in names.items() if not name.startswith("_")}


def public(names):
    return {n for n in names if not n.startswith("_")}


def test_the_stub_names_what_the_binding_holds():
    stub = stub_names()
    assert set(stub) == public(dir(_kestrune))
    for name, members in stub.items():
        if members is not None:
            assert members == public(dir(getattr(_kestrune, name))), name


def test_stubtest_and_a_strict_check_agree_with_the_package():
    env = {**os.environ, "MYPYPATH": str(PACKAGE.parent)}
    allowlist = Path(__file__).with_name("stubtest_allowlist.txt")
    stubtest = subprocess.run([*MYPY[:2], "mypy.stubtest", "--allowlist", str(allowlist), "kestrune._kestrune"],
                              capture_output=True, text=True, env=env, cwd=PACKAGE.parent, timeout=600)
    assert stubtest.returncode == 0, stubtest.stdout + stubtest.stderr
    strict = subprocess.run([*MYPY, "--strict", "-p", "kestrune"], capture_output=True, text=True, env=env,
                            cwd=PACKAGE.parent, timeout=600)
    assert strict.returncode == 0, strict.stdout + strict.stderr
    assert (PACKAGE / "py.typed").exists()


# A user's script under mypy --strict: the common case (an 8-bit figure, a
# 16-bit one asked for) takes the image typed, with no narrowing, and a
# format the package does not write is a type error.
USER_SCRIPT = """
import numpy as np
import numpy.typing as npt
import kestrune

figure = kestrune.render(k1=500, size=32)
pixels: npt.NDArray[np.uint8] = figure.rgb8
deep: npt.NDArray[np.uint16] = kestrune.render(size=32, depth=16).rgb16
first: int = int(pixels[0, 0, 0]) + int(deep.max())
figure.save("f.png", format="png")
data: bytes = figure.to_bytes("bmp")
"""


def test_a_typed_script_takes_the_image_without_narrowing(tmp_path):
    env = {**os.environ, "MYPYPATH": str(PACKAGE.parent)}
    (tmp_path / "user.py").write_text(USER_SCRIPT)
    (tmp_path / "wrong.py").write_text('import kestrune\nkestrune.render().save("f.gif", format="gif")\n')
    checked = subprocess.run([*MYPY, "--strict", "user.py"], capture_output=True, text=True, env=env,
                             cwd=tmp_path, timeout=600)
    assert checked.returncode == 0, checked.stdout + checked.stderr
    wrong = subprocess.run([*MYPY, "--strict", "wrong.py"], capture_output=True, text=True, env=env,
                           cwd=tmp_path, timeout=600)
    assert wrong.returncode == 1 and 'Argument "format"' in wrong.stdout, wrong.stdout
    # The Literal names what the engine's table holds, and the accessors what each depth gives.
    assert set(typing.get_args(kestrune.Format)) == set(kestrune._figure.FORMATS)
    with pytest.raises(ValueError, match="the figure is 8-bit: its image is figure.rgb8"):
        kestrune.render(size=32).rgb16


# numpydoc's checks that catch a docstring out of step with its call: a
# parameter or a return left out, one that no longer exists, no summary.
DOC_CHECKS = {"GL08", "SS01", "PR01", "PR02", "PR03", "PR07", "RT01", "YD01"}


def public_api():
    for name in kestrune.__all__:
        obj = getattr(kestrune, name)
        if not (inspect.isclass(obj) or inspect.isfunction(obj)):
            continue
        if inspect.isfunction(obj) or {"__init__", "__new__"} & set(vars(obj)):  # a subclass shares its base's
            yield f"kestrune.{name}"
        for member, value in vars(obj).items() if inspect.isclass(obj) else ():
            if member.startswith("_"):
                continue
            if isinstance(value, (property, classmethod)) or inspect.isfunction(value):
                yield f"kestrune.{name}.{member}"


def test_public_docstrings_document_what_each_call_takes_and_gives():
    problems = {name: [(code, text) for code, text in validate(name)["errors"] if code in DOC_CHECKS]
                for name in public_api()}
    assert {name: found for name, found in problems.items() if found} == {}

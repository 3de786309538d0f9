"""The package's types and docs: the binding's stub names exactly what the
binding holds, mypy's stubtest finds them agreeing, the package checks
strictly, and the public docstrings document what each call takes and gives."""

import ast
import inspect
import os
import subprocess
import sys
from pathlib import Path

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

"""The package's types: the binding's stub names exactly what the binding
holds, mypy's stubtest finds them agreeing, and the package checks strictly."""

import ast
import os
import subprocess
import sys
from pathlib import Path

import kestrune
from kestrune import _kestrune

PACKAGE = Path(kestrune.__file__).parent
MYPY = [sys.executable, "-m", "mypy", "--cache-dir", os.devnull]


def stub_names():
    """Each top-level name of the stub, with the attributes of its classes."""
    tree = ast.parse((PACKAGE / "_kestrune.pyi").read_text())
    names = {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            names[node.name] = {n.name for n in node.body if isinstance(n, ast.FunctionDef)} - {"__init__", "__len__"}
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

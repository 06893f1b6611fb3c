"""The Dask example solves a file of cubes on a LocalCluster of two worker
processes, which load the suite's prepared cache, and answers exactly as
solve_many does on one machine."""

import os
import pathlib
import subprocess
import sys

import kelvaro

SCRIPT = pathlib.Path(os.environ["KELVARO_SOURCE_DIR"]) / "python/examples/dask_solve.py"


def test_dask_example_answers_as_solve_many(tmp_path):
    cubes = kelvaro.random_cubes(2000, 2024)
    lines = cubes[:1000] + ["not a cube", "  " + cubes[1000] + "  ", "Ü" * 54] + cubes[1001:]
    (tmp_path / "cubes.txt").write_text("\n".join(lines) + "\n", encoding="utf-8")
    done = subprocess.run(
        [sys.executable, str(SCRIPT), "cubes.txt", "-o", "answers.txt", "--workers", "2",
         "--partition-size", "150"],
        cwd=tmp_path, capture_output=True, text=True, timeout=600)
    assert done.returncode == 1, done.stderr  # two lines have no solution
    assert "2002 cubes, 2000 solved" in done.stderr
    # Each line that is no cube is named with its reason.
    assert "dask_solve: line 1001: the facelet string has 10 characters" in done.stderr
    assert "dask_solve: line 1003: character U+00DC at position 1 (facelet U1)" in done.stderr

    expected = kelvaro.solve_many(cubes)
    expected.insert(1000, None)
    expected.insert(1002, None)
    answers = (tmp_path / "answers.txt").read_text().splitlines()
    assert answers == [a if a is not None else "No solution!" for a in expected]

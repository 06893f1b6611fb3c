"""Shared set-up of the Python module's tests.

Every suite prepares the tables once, in a temporary cache directory that the
module's default (KELVARO_CACHE) names for everything the suite starts:
subprocesses and Dask workers load the same files instead of generating them.
HOME and XDG_CACHE_HOME point into the temporary directory too, so no test
writes to the real ~/.cache.
"""

import os
import subprocess
import sys

import pytest

import kelvaro


@pytest.fixture(scope="session", autouse=True)
def cache_dir(tmp_path_factory):
    home = tmp_path_factory.mktemp("home")
    cache = tmp_path_factory.mktemp("cache")
    os.environ["HOME"] = str(home)
    os.environ.pop("XDG_CACHE_HOME", None)
    os.environ["KELVARO_CACHE"] = str(cache)
    report = kelvaro.prepare_tables(cache)
    assert report.all_saved
    return cache


@pytest.fixture
def run_python(tmp_path):
    """Runs a Python program in a fresh interpreter (which has its own
    once-per-process tables) in tmp_path; returns the completed process."""

    def run(code, env=None, timeout=120):
        return subprocess.run([sys.executable, "-c", code], cwd=tmp_path,
                              env=env if env is not None else os.environ.copy(),
                              capture_output=True, text=True, timeout=timeout)

    return run

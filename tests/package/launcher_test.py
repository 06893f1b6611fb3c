#!/usr/bin/env python3
"""The desktop launcher's choice of cache directory: a copy of the script
beside a stand-in `kelvaro` that prints its working directory and its
arguments, run under each combination of KELVARO_CACHE, XDG_CACHE_HOME and
HOME that decides the directory. The window keeps its tables in cache/ under
its working directory, so it must be started where cache/ is that directory.

Usage: launcher_test.py --launcher PATH --work DIR
"""

import argparse
import os
import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from script_checks import check, finish, run  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--work", required=True)
    a = parser.parse_args()
    work = Path(a.work).resolve()
    shutil.rmtree(work, ignore_errors=True)
    bindir = work / "bin dir"
    bindir.mkdir(parents=True)
    launcher = bindir / "kelvaro-launcher"
    shutil.copy(a.launcher, launcher)
    (bindir / "kelvaro").write_text('#!/bin/sh\npwd\nfor a in "$@"; do echo "[$a]"; done\n')
    (bindir / "kelvaro").chmod(0o755)
    home = work / "home dir"
    xdg = work / "xdg cache"
    own = work / "own cache"
    started_in = work / "started here"
    started_in.mkdir()

    cases = [
        ({"KELVARO_CACHE": str(own), "XDG_CACHE_HOME": str(xdg)}, own),
        ({"KELVARO_CACHE": "", "XDG_CACHE_HOME": str(xdg)}, xdg / "kelvaro"),
        ({"XDG_CACHE_HOME": str(xdg)}, xdg / "kelvaro"),
        ({}, home / ".cache/kelvaro"),
        ({"XDG_CACHE_HOME": ""}, home / ".cache/kelvaro"),
        ({"XDG_CACHE_HOME": "relative"}, home / ".cache/kelvaro"),
    ]
    for extra, where in cases:
        shutil.rmtree(home, ignore_errors=True)
        home.mkdir()
        env = {"PATH": os.environ["PATH"], "HOME": str(home), **extra}
        for _ in range(2):  # a second start finds everything in place
            out = run([launcher, "two words", "*"], cwd=started_in, env=env).stdout
            check(out == f"{where}/.window\n[two words]\n[*]\n",
                  f"launcher with {extra}: {out!r}")
            check((where / ".window/cache").resolve() == where.resolve(),
                  f"launcher with {extra}: the window's cache/ is {where}")
    check(not any(started_in.iterdir()), "nothing written where the launcher was started")

    # A launcher started by a relative path finds the window beside it.
    out = run(["./kelvaro-launcher"], cwd=bindir,
              env={"PATH": os.environ["PATH"], "KELVARO_CACHE": str(own)}).stdout
    check(out == f"{own}/.window\n", f"launcher by a relative path: {out!r}")

    # A cache directory that cannot be made: the window starts all the same,
    # where the launcher was started.
    blocker = work / "a file"
    blocker.write_text("")
    result = run([launcher], cwd=started_in,
                 env={"PATH": os.environ["PATH"], "KELVARO_CACHE": str(blocker / "cache")})
    check(result.stdout == f"{started_in}\n",
          f"launcher with an impossible cache directory: {result.stdout!r}")

    finish()
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

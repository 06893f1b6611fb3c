#!/usr/bin/env python3
"""Runs the README's example of the Debian package as written (in a
directory of its own holding the build's CPackConfig.cmake): it builds the
package with `cpack -G DEB`, extracts it with `dpkg-deb -x` into a root of
its own and runs kelvaro-cli from there. Then checks the package's control
file and contents, and runs the tool and the desktop launcher from that
root."""

import argparse
import os
import pathlib
import re
import shutil
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from script_checks import check, finish, run  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--with-window", action="store_true")
    parser.add_argument("--python", help="interpreter of the Python module's package, if built")
    a = parser.parse_args()

    work = pathlib.Path(a.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    readme = (pathlib.Path(a.source) / "README.md").read_text()
    section = readme.split("\n### Debian package\n", 1)[1].split("\n## ", 1)[0]
    example = re.findall(r"```(\w+)\n(.*?)```", section, re.S)
    command = next(t for lang, t in example if lang == "sh")
    shown = next(t for lang, t in example if lang == "text")
    shutil.copy(pathlib.Path(a.build) / "CPackConfig.cmake", work)
    out = run(["bash", "-euo", "pipefail", "-c", command], cwd=work).stdout
    check(out.splitlines()[-len(shown.splitlines()):] == shown.splitlines(),
          f"the README's example prints\n{out}")
    debs = list(work.glob("kelvaro_*.deb"))
    python_debs = list(work.glob("python3-kelvaro_*.deb"))
    check(sorted(p.name for p in work.glob("*.deb")) == sorted(p.name for p in debs + python_debs),
          f"no other packages: {list(work.glob('*.deb'))}")
    check(len(debs) == 1, f"one package: {debs}")
    deb = debs[0]
    check(deb.name == f"kelvaro_{a.version}_amd64.deb", f"file name {deb.name}")

    # The control file.
    control = run(["dpkg-deb", "-f", deb]).stdout
    fields = dict(re.findall(r"^([\w-]+): (.*)$", control, re.M))
    check(fields.get("Package") == "kelvaro", "Package: kelvaro")
    check(fields.get("Version") == a.version, f"Version: {fields.get('Version')}")
    check(fields.get("Architecture") == "amd64", "Architecture")
    depends = [d.strip().split(" ")[0] for d in fields.get("Depends", "").split(",")]
    for needed in ["libc6", "libstdc++6", "libxxhash0"] + (
            ["libsdl2-2.0-0", "libsdl2-ttf-2.0-0", "fonts-dejavu-core"] if a.with_window else []):
        check(needed in depends, f"depends on {needed}: {depends}")
    check(not any(d.endswith("-dev") for d in depends), f"no -dev dependency: {depends}")

    # The contents: programs, libraries, public headers only, packages files,
    # the desktop entry with its icon and launcher, the manual.
    listing = run(["dpkg-deb", "-c", deb]).stdout
    files = sorted(line.split()[-1] if "->" not in line else line.split()[-3]
                   for line in listing.splitlines() if not line.startswith("d"))
    expected = ["./usr/bin/kelvaro-cli", "./usr/bin/kelvaro-launcher",
                "./usr/lib/libkelvaro.a", "./usr/lib/libkelvaro.so", "./usr/lib/libkelvaro.so.0.3",
                f"./usr/lib/libkelvaro.so.{a.version}",
                "./usr/lib/cmake/kelvaro/kelvaroConfig.cmake",
                "./usr/lib/cmake/kelvaro/kelvaroConfigVersion.cmake",
                "./usr/lib/cmake/kelvaro/kelvaroTargets.cmake",
                "./usr/lib/pkgconfig/kelvaro.pc",
                "./usr/share/applications/kelvaro.desktop",
                "./usr/share/icons/hicolor/scalable/apps/kelvaro.svg",
                "./usr/share/man/man1/kelvaro-cli.1.gz"]
    if a.with_window:
        expected.append("./usr/bin/kelvaro")
    for name in expected:
        check(name in files, f"{name} in the package")
    headers = sorted("./usr/include/kelvaro/" + p.name
                     for p in (pathlib.Path(a.source) / "include/kelvaro").glob("*.h"))
    check([f for f in files if f.startswith("./usr/include/")] == headers,
          f"headers: {[f for f in files if f.startswith('./usr/include/')]}")

    # Extracted into a root of its own, the tool runs from there.
    root = work / "root"
    check(root.is_dir(), "the README's example extracts into root/")
    cli = root / "usr/bin/kelvaro-cli"
    check(run([cli, "--version"]).stdout == f"kelvaro-cli {a.version}\n", "kelvaro-cli --version")
    cube = run([cli, "scramble", "D' L2"]).stdout.strip()
    check(cube == "DUUDUUDUURRRRRRBBBLFFBFFBRRUDDUDDUDDFFFLLLLLLBBRBBFLLF", f"scramble: {cube}")
    solved = run([cli, "solve", "--cache", work / "cache", cube])
    check(solved.stdout == "L2 . D \n", f"solve: {solved.stdout!r}")
    if shutil.which("man"):
        man = run(["man", "-l", root / "usr/share/man/man1/kelvaro-cli.1.gz"],
                  env=dict(os.environ, MANWIDTH="80")).stdout
        check("kelvaro-cli COMMAND" in man and "EXIT STATUS" in man, "man page renders")

    desktop = (root / "usr/share/applications/kelvaro.desktop").read_text()
    check("\nExec=kelvaro-launcher\n" in desktop and "\nIcon=kelvaro\n" in desktop,
          "desktop entry runs the launcher with the icon")

    # The launcher, with a stand-in for the window that reports where and
    # with what it was started.
    bindir = work / "launcher bin"
    bindir.mkdir()
    shutil.copy(root / "usr/bin/kelvaro-launcher", bindir)
    (bindir / "kelvaro").write_text('#!/bin/sh\npwd\nfor a in "$@"; do echo "[$a]"; done\n')
    (bindir / "kelvaro").chmod(0o755)
    home = work / "home dir"
    home.mkdir()
    launcher = bindir / "kelvaro-launcher"
    cases = [
        ({"XDG_CACHE_HOME": str(work / "xdg cache")}, work / "xdg cache/kelvaro"),
        ({}, home / ".cache/kelvaro"),
        ({"XDG_CACHE_HOME": ""}, home / ".cache/kelvaro"),
        ({"XDG_CACHE_HOME": "relative"}, home / ".cache/kelvaro"),
    ]
    for extra, where in cases:
        env = {"PATH": os.environ["PATH"], "HOME": str(home), **extra}
        out = run([launcher, "two words", "$HOME", "*"], cwd="/", env=env).stdout
        check(out == f"{where}\n[two words]\n[$HOME]\n[*]\n", f"launcher with {extra}: {out!r}")
        check(where.is_dir(), f"{where} created")
    check(sorted(p.name for p in home.iterdir()) == [".cache"], "nothing else in the home")

    if a.python:
        check_python_package(a, work, python_debs, files)

    finish()
    shutil.rmtree(work, ignore_errors=True)


def check_python_package(a, work, debs, kelvaro_files):
    """python3-kelvaro: the module and its stub alone, for the one Python
    version it was built for, importable from its extracted root."""
    check(len(debs) == 1 and debs[0].name == f"python3-kelvaro_{a.version}_amd64.deb",
          f"python3-kelvaro package: {debs}")
    if not debs:
        return
    deb = debs[0]
    check(not any("/python3/" in f for f in kelvaro_files), "no Python files in kelvaro")
    control = run(["dpkg-deb", "-f", deb]).stdout
    fields = dict(re.findall(r"^([\w-]+): (.*)$", control, re.M))
    check(fields.get("Package") == "python3-kelvaro", "Package: python3-kelvaro")
    check(fields.get("Section") == "python", "Section: python")
    depends = [d.strip() for d in fields.get("Depends", "").split(",")]
    version = run([a.python, "-c", "import sys; print(*sys.version_info[:2], sep='.')"]).stdout
    major, minor = version.strip().split(".")
    for needed in [f"python3 (>= {major}.{minor}~)", f"python3 (<< {major}.{int(minor) + 1})"]:
        check(needed in depends, f"depends on {needed}: {depends}")
    names = [d.split(" ")[0] for d in depends]
    for needed in ["libc6", "libstdc++6", "libxxhash0"]:
        check(needed in names, f"python3-kelvaro depends on {needed}: {names}")
    check("kelvaro" not in names, "the module holds the library: no dependency on kelvaro")

    listing = run(["dpkg-deb", "-c", deb]).stdout
    files = sorted(line.split()[-1] for line in listing.splitlines() if not line.startswith("d"))
    check(len(files) == 2 and files[1] == "./usr/lib/python3/dist-packages/kelvaro.pyi" and
          re.fullmatch(r"\./usr/lib/python3/dist-packages/kelvaro\.cpython-\d+-.*\.so", files[0]),
          f"python3-kelvaro holds the module and its stub: {files}")

    root = work / "python root"
    run(["dpkg-deb", "-x", deb, root])
    packages = root / "usr/lib/python3/dist-packages"
    env = dict(os.environ, PYTHONPATH=str(packages), KELVARO_CACHE=str(work / "python cache"))
    out = run([a.python, "-c", "import kelvaro; print(kelvaro.__file__); print(kelvaro.version()); "
                                "print(kelvaro.solve(kelvaro.scramble(\"D' L2\")))"],
              env=env).stdout.splitlines()
    # (between the version and the answer: the progress lines of a first
    # table generation)
    check(out[0].startswith(str(packages)) and out[1] == a.version and out[-1] == "L2 . D ",
          f"the extracted module solves: {out}")


if __name__ == "__main__":
    main()

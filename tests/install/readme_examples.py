#!/usr/bin/env python3
"""Installs a build into a temporary prefix and builds and runs the library
examples of README.md against it, exactly as written there: the C++ program
with the README's CMakeLists.txt (against the shared and the static library)
and with its pkg-config command line, and the C program, each run in a
directory of its own without a cache, so that it makes its tables, and each
printing on standard output exactly what the README shows (the cache's
notices go to standard error). Also checks what was installed: the public
headers and nothing else of the sources, the libraries with their SONAME,
the CMake and pkg-config files."""

import argparse
import os
import pathlib
import re
import shutil
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from script_checks import check, finish, run  # noqa: E402


def blocks(readme, heading):
    """The fenced blocks of the section under `heading`, as (language, text)."""
    section = readme.split("\n" + heading + "\n", 1)[1]
    section = re.split(r"\n#{1,3} ", section, maxsplit=1)[0]
    return re.findall(r"```(\w+)\n(.*?)```", section, re.S)


def first(found, language):
    return next(text for lang, text in found if lang == language)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    a = parser.parse_args()

    work = pathlib.Path(a.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    prefix = work / "prefix"
    for component in ("library", "development"):
        run(["cmake", "--install", a.build, "--prefix", prefix, "--component", component])

    # What was installed.
    source_headers = sorted(p.name for p in (pathlib.Path(a.source) / "include/kelvaro").glob("*.h"))
    installed = sorted(str(p.relative_to(prefix)) for p in prefix.rglob("*") if not p.is_dir())
    check([p for p in installed if p.startswith("include/")] ==
          ["include/kelvaro/" + h for h in source_headers], f"headers: {installed}")
    for name in ("lib/libkelvaro.a", "lib/libkelvaro.so", "lib/pkgconfig/kelvaro.pc",
                 "lib/cmake/kelvaro/kelvaroConfig.cmake",
                 "lib/cmake/kelvaro/kelvaroConfigVersion.cmake"):
        check(name in installed, f"{name} installed")
    soname = run(["readelf", "-d", prefix / "lib/libkelvaro.so"]).stdout
    check("Library soname: [libkelvaro.so.0.3]" in soname, "SONAME libkelvaro.so.0.3")

    readme = (pathlib.Path(a.source) / "README.md").read_text()
    cxx = blocks(readme, "### C++")
    program = first(cxx, "cpp")
    expected_of = {"C++": first(cxx, "text")}
    packaging = blocks(readme, "### CMake and pkg-config")
    cmakelists, command = first(packaging, "cmake"), first(packaging, "sh")

    def project(name, lists):
        """A directory with the example program and its CMakeLists.txt."""
        d = work / name
        d.mkdir()
        (d / "demo.cpp").write_text(program)
        (d / "CMakeLists.txt").write_text(lists)
        return d

    def check_run(result, d, what):
        """The example printed what the README shows, and made its cache."""
        check(result.stdout == expected_of[what], f"{what}: output\n{result.stdout}")
        check("twistMove was not found" in result.stderr, f"{what}: notices\n{result.stderr}")
        check((d / "cache/twistMove").is_file(), f"{what}: the cache was made")

    env = dict(os.environ)
    env.pop("LD_LIBRARY_PATH", None)
    for name, lists in (("shared", cmakelists),
                        ("static", cmakelists.replace("kelvaro::kelvaro)", "kelvaro::kelvaro_static)"))):
        d = project(name, lists)
        run(["cmake", "-S", d, "-B", d / "build", "-G", "Ninja", f"-DCMAKE_PREFIX_PATH={prefix}"],
            env=env)
        run(["cmake", "--build", d / "build"], env=env)
        check_run(run([d / "build/demo"], cwd=d, env=env), d, "C++")
        needed = run(["readelf", "-d", d / "build/demo"]).stdout
        check(("libkelvaro.so" in needed) == (name == "shared"), f"CMake, {name}: linked {needed}")
    check("kelvaro::kelvaro)" in cmakelists, "the README links kelvaro::kelvaro")

    d = project("pkg-config", "")
    env["PKG_CONFIG_PATH"] = str(prefix / "lib/pkgconfig")
    env["LD_LIBRARY_PATH"] = str(prefix / "lib")
    check_run(run(["bash", "-euo", "pipefail", "-c", command], cwd=d, env=env), d, "C++")

    # The C example, compiled as C11 with the command the README gives.
    c = blocks(readme, "### C")
    d = work / "c"
    d.mkdir()
    (d / "demo.c").write_text(first(c, "c"))
    expected_of["C"] = first(c, "text")
    build = re.search(r"`(cc -std=c11 demo\.c [^`]*)`", "\n".join(t for _, t in c) +
                      readme.split("\n### C\n", 1)[1].split("\n### ", 1)[0])
    check(build is not None, "the README's command for the C example")
    if build:
        run(["bash", "-euo", "pipefail", "-c", build.group(1) + " -Wall -Wextra -Wpedantic -Werror"],
            cwd=d, env=env)
        check_run(run([d / "demo"], cwd=d, env=env), d, "C")

    finish()
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

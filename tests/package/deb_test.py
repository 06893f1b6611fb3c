#!/usr/bin/env python3
"""Runs the README's example of the Debian packages as written (in a
directory of its own holding the build's CPackConfig.cmake): it builds the
packages with `cpack -G DEB`, extracts kelvaro with `dpkg-deb -x` into a root
of its own and runs kelvaro-cli from there. Then checks each package's
control files, contents and documentation, runs lintian on them when it is
there, installs them all with dpkg into a throw-away root (no root
privileges needed), uses the library, the programs and the Python module
from that root, purges them and checks that nothing is left behind."""

import argparse
import gzip
import os
import pathlib
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from script_checks import check, finish, run  # noqa: E402

LIB = "libkelvaro0.3"
DEV = "libkelvaro-dev"
BIN = "kelvaro"
PY = "python3-kelvaro"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--with-window", action="store_true")
    parser.add_argument("--python", help="interpreter of the Python module's package, if built")
    a = parser.parse_args()
    source = pathlib.Path(a.source)

    work = pathlib.Path(a.work).resolve()
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    readme = (source / "README.md").read_text()
    section = readme.split("\n### Debian package\n", 1)[1].split("\n## ", 1)[0]
    example = re.findall(r"```(\w+)\n(.*?)```", section, re.S)
    command = next(t for lang, t in example if lang == "sh")
    shown = next(t for lang, t in example if lang == "text")
    shutil.copy(pathlib.Path(a.build) / "CPackConfig.cmake", work)
    result = run(["bash", "-euo", "pipefail", "-c", command], cwd=work)
    out = result.stdout
    check(out.splitlines()[-len(shown.splitlines()):] == shown.splitlines(),
          f"the README's example prints\n{out}")
    check("CMake Warning" not in out + result.stderr, f"cpack warns:\n{out}{result.stderr}")

    # The Debian version: the project's with the revision of the newest
    # entry of the packaging's changelog.
    changelog = run(["dpkg-parsechangelog", "-l", source / "packaging/changelog.Debian"]).stdout
    version = re.search(r"^Version: (.*)$", changelog, re.M)[1]
    check(version.startswith(a.version + "-"), f"the changelog's version {version}")
    arch = run(["dpkg", "--print-architecture"]).stdout.strip()
    multiarch = run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"]).stdout.strip()
    names = [LIB, DEV, BIN] + ([PY] if a.python else [])
    debs = {n: work / f"{n}_{version}_{arch}.deb" for n in names}
    check(sorted(work.glob("*.deb")) == sorted(debs.values()),
          f"the packages {sorted(p.name for p in work.glob('*.deb'))}")
    if not all(p.exists() for p in debs.values()):
        sys.exit("packages missing")

    for name, files in expected_files(a, source, multiarch).items():
        listed = package_files(debs[name])
        check(listed == sorted(files), f"{name} holds\n{listed}\nnot\n{sorted(files)}")
    check_controls(a, debs, version, arch, work)
    check_docs(source, debs, version, work)
    check_stripped(debs, multiarch, work)
    check_lintian(debs)
    check_plain_install(a, multiarch, work)

    root = work / "root"
    check(root.is_dir(), "the README's example extracts into root/")
    check(run([root / "usr/bin/kelvaro-cli", "--version"]).stdout == f"kelvaro-cli {a.version}\n",
          "kelvaro-cli --version from the extracted package")

    installed = work / "installed"
    dpkg = Dpkg(installed, work)
    dpkg.install(debs, names)
    check_installed(a, installed, multiarch, work)
    dpkg.purge(names)

    finish()
    shutil.rmtree(work, ignore_errors=True)


def expected_files(a, source, multiarch):
    """Each package's files (not directories), a symbolic link as
    'name -> target'; the exported targets' per-configuration file as
    kelvaroTargets-CONFIG.cmake."""
    lib = f"./usr/lib/{multiarch}"
    major_minor = ".".join(a.version.split(".")[:2])
    files = {
        LIB: [f"{lib}/libkelvaro.so.{major_minor} -> libkelvaro.so.{a.version}",
              f"{lib}/libkelvaro.so.{a.version}"],
        DEV: [f"{lib}/libkelvaro.so -> libkelvaro.so.{major_minor}", f"{lib}/libkelvaro.a",
              f"{lib}/cmake/kelvaro/kelvaroConfig.cmake",
              f"{lib}/cmake/kelvaro/kelvaroConfigVersion.cmake",
              f"{lib}/cmake/kelvaro/kelvaroTargets.cmake",
              f"{lib}/cmake/kelvaro/kelvaroTargets-CONFIG.cmake",
              f"{lib}/pkgconfig/kelvaro.pc"] +
             ["./usr/include/kelvaro/" + p.name for p in (source / "include/kelvaro").glob("*.h")],
        BIN: ["./usr/bin/kelvaro-cli", "./usr/bin/kelvaro-launcher",
              "./usr/share/applications/kelvaro.desktop",
              "./usr/share/icons/hicolor/scalable/apps/kelvaro.svg",
              "./usr/share/man/man1/kelvaro-cli.1.gz"] +
             (["./usr/bin/kelvaro"] if a.with_window else []),
    }
    if a.python:
        files[PY] = ["./usr/lib/python3/dist-packages/kelvaro.MODULE.so",
                     "./usr/lib/python3/dist-packages/kelvaro.pyi"]
    for name in files:
        files[name] += [f"./usr/share/doc/{name}/copyright",
                        f"./usr/share/doc/{name}/changelog.Debian.gz"]
    return files


def package_files(deb):
    listed = []
    for line in run(["dpkg-deb", "-c", deb]).stdout.splitlines():
        if line.startswith("d"):
            continue
        name = line.split(None, 5)[5]
        name = re.sub(r"kelvaroTargets-\w+\.cmake$", "kelvaroTargets-CONFIG.cmake", name)
        name = re.sub(r"/kelvaro\.cpython-\d+-[\w-]+\.so$", "/kelvaro.MODULE.so", name)
        listed.append(name)
    return sorted(listed)


def control(deb, part="control"):
    text = run(["dpkg-deb", "-I", deb, part]).stdout
    return text, dict(re.findall(r"^([\w-]+): (.*)$", text, re.M))


def depends(fields):
    return [d.strip() for d in fields.get("Depends", "").split(",") if d.strip()]


def needed(binary):
    dynamic = run(["readelf", "-d", binary]).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", dynamic)


def check_controls(a, debs, version, arch, work):
    sections = {LIB: "libs", DEV: "libdevel", BIN: "utils", PY: "python"}
    for name, deb in debs.items():
        _, fields = control(deb)
        for field, value in [("Package", name), ("Version", version), ("Architecture", arch),
                             ("Section", sections[name])]:
            check(fields.get(field) == value, f"{name}: {field}: {fields.get(field)}, not {value}")
        check(re.fullmatch(r"[^<>]+ <[^@<>]+@[\w-]+(\.[\w-]+)+>", fields.get("Maintainer", "")),
              f"{name}: Maintainer {fields.get('Maintainer')}")

    runtime = ["libc6", "libstdc++6", "libxxhash0"]
    _, fields = control(debs[LIB])
    lib_depends = [d.split(" ")[0] for d in depends(fields)]
    check(all(n in lib_depends for n in runtime), f"{LIB} depends on {lib_depends}")
    shlibs, _ = control(debs[LIB], "shlibs")
    major_minor = ".".join(a.version.split(".")[:2])
    check(shlibs == f"libkelvaro {major_minor} {LIB} (>= {version})\n", f"{LIB} shlibs: {shlibs!r}")
    triggers, _ = control(debs[LIB], "triggers")
    check(triggers.split() == ["activate-noawait", "ldconfig"], f"{LIB} triggers: {triggers!r}")

    _, fields = control(debs[DEV])
    check(sorted(depends(fields)) == sorted([f"{LIB} (= {version})", "libxxhash-dev"]),
          f"{DEV} depends on {depends(fields)}")

    # The programs depend on the library package exactly when they link it.
    root = work / "extracted kelvaro"
    run(["dpkg-deb", "-x", debs[BIN], root])
    programs = [root / "usr/bin/kelvaro-cli"]
    if a.with_window:
        programs.append(root / "usr/bin/kelvaro")
    links_library = any(n.startswith("libkelvaro.so") for p in programs for n in needed(p))
    _, fields = control(debs[BIN])
    bin_depends = [d.split(" ")[0] for d in depends(fields)]
    check((LIB in bin_depends) == links_library, f"{BIN} depends on {bin_depends}")
    window = ["libsdl2-2.0-0", "libsdl2-ttf-2.0-0", "fonts-dejavu-core"] if a.with_window else []
    check(all(n in bin_depends for n in runtime + window), f"{BIN} depends on {bin_depends}")
    check(not any(d.endswith("-dev") for d in bin_depends), f"{BIN}: no -dev dependency")

    if a.python:
        _, fields = control(debs[PY])
        major, minor = run([a.python, "-c",
                            "import sys; print(*sys.version_info[:2])"]).stdout.split()
        py_depends = depends(fields)
        for d in [f"python3 (>= {major}.{minor}~)", f"python3 (<< {major}.{int(minor) + 1})"]:
            check(d in py_depends, f"{PY} depends on {d}: {py_depends}")
        names = [d.split(" ")[0] for d in py_depends]
        check(all(n in names for n in runtime), f"{PY} depends on {names}")
        check(not any("kelvaro" in n for n in names),
              f"{PY} holds the static library: no dependency on the others: {names}")


def check_docs(source, debs, version, work):
    """Every package: the machine-readable copyright file with the MIT
    (Expat) license of LICENSE, and the Debian changelog, compressed with
    gzip -9n."""
    license_text = (source / "LICENSE").read_text()
    holder = re.search(r"^Copyright \(c\) (.*)$", license_text, re.M)[1]
    terms = " ".join(license_text.split("\n\n", 2)[2].split())
    for name, deb in debs.items():
        root = work / f"docs of {name}"
        run(["dpkg-deb", "-x", deb, root])
        doc = root / f"usr/share/doc/{name}"
        copyright_text = (doc / "copyright").read_text()
        check(copyright_text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
            f"{name}: copyright format line")
        stanza = re.search(r"\n\nFiles: \*\nCopyright: (.*)\nLicense: Expat\n((?: .*\n)+)",
                           copyright_text)
        check(stanza and stanza[1] == holder and "the Kelvaro developers" in holder,
              f"{name}: copyright stanza\n{copyright_text}")
        if stanza:
            body = stanza[2].replace("\n .\n", "\n\n")
            check(" ".join(body.split()) == terms, f"{name}: the license's terms\n{body}")
        raw = (doc / "changelog.Debian.gz").read_bytes()
        # gzip -9n: no file name (FLG bit 3), no time stamp, "maximum" (XFL 2).
        check(raw[3] & 0x08 == 0 and raw[4:8] == b"\0\0\0\0" and raw[8] == 2,
              f"{name}: changelog.Debian.gz made with gzip -9n: {raw[:10]!r}")
        text = gzip.decompress(raw).decode()
        check(text == (source / "packaging/changelog.Debian").read_text(), f"{name}: changelog")
        parsed = subprocess.run(["dpkg-parsechangelog", "-l-"], input=text, capture_output=True,
                                text=True)
        check(parsed.returncode == 0 and not parsed.stderr and
              f"\nVersion: {version}\n" in parsed.stdout and
              parsed.stdout.startswith("Source: kelvaro\n"),
              f"{name}: the changelog parses: {parsed.stdout}{parsed.stderr}")


def check_stripped(debs, multiarch, work):
    root = work / "extracted libraries"
    for name in (LIB, DEV):
        run(["dpkg-deb", "-x", debs[name], root])
    lib = root / f"usr/lib/{multiarch}"
    soname = run(["readelf", "-d", lib / "libkelvaro.so"]).stdout
    check("Library soname: [libkelvaro.so.0.3]" in soname, "SONAME libkelvaro.so.0.3")
    for library in sorted(lib.glob("libkelvaro.*")):
        if library.is_symlink():
            continue
        sections = run(["readelf", "-S", "-W", library]).stdout
        check(".debug_" not in sections, f"{library.name} has no debug information")
    archive = run(["readelf", "-S", "-W", lib / "libkelvaro.a"]).stdout
    check(" .comment " not in archive, "libkelvaro.a has no .comment sections")
    symbols = run(["nm", "--defined-only", lib / "libkelvaro.a"]).stdout
    check(" T kelvaro_version" in symbols, "libkelvaro.a keeps its symbols")


def check_lintian(debs):
    """Lintian's errors, when it is installed; its warnings are known (see
    README.md)."""
    if not shutil.which("lintian"):
        print("lintian not installed: not run")
        return
    result = subprocess.run(["lintian", *debs.values()], capture_output=True, text=True)
    errors = [line for line in result.stdout.splitlines() if line.startswith("E: ")]
    check(not errors and "E: " not in result.stderr,
          f"lintian reports errors:\n{result.stdout}{result.stderr}")


def check_plain_install(a, multiarch, work):
    """A whole `cmake --install` keeps the libraries in PREFIX/lib and
    installs none of the files that only the Debian packages hold."""
    prefix = work / "plain prefix"
    run(["cmake", "--install", a.build, "--prefix", prefix])
    installed = [str(p.relative_to(prefix)) for p in prefix.rglob("*")]
    check(f"lib/libkelvaro.so.{a.version}" in installed and "lib/libkelvaro.a" in installed,
          f"cmake --install: the libraries in lib/: {installed}")
    check(not any(p.startswith((f"lib/{multiarch}", "share/doc")) for p in installed),
          f"cmake --install: no files of the Debian packages: {installed}")


class Dpkg:
    """dpkg on a database and root of its own: as an unprivileged user too
    (--force-not-root), maintainer scripts run without chroot and with a
    stand-in ldconfig that records its calls (the real one would rebuild
    this machine's cache), the packages' dependencies outside this project
    not installed there (--force-depends) but checked against this machine."""

    def __init__(self, root, work):
        self.root = root
        admin = root / "var/lib/dpkg"
        for d in ("info", "updates", "triggers"):
            (admin / d).mkdir(parents=True)
        for f in ("status", "available"):
            (admin / f).touch()
        self.admin_entries = sorted(root.rglob("*"))
        tools = work / "tools"
        tools.mkdir()
        self.ldconfig_log = work / "ldconfig.log"
        (tools / "ldconfig").write_text(f'#!/bin/sh\necho "ldconfig $*" >> "{self.ldconfig_log}"\n')
        (tools / "ldconfig").chmod(0o755)
        self.env = dict(os.environ, PATH=f"{tools}:{os.environ['PATH']}")
        self.log = work / "dpkg.log"

    def run(self, *args):
        return run(["dpkg", f"--root={self.root}", f"--log={self.log}", "--force-not-root",
                    "--force-script-chrootless", "--force-depends", *args], env=self.env)

    def query(self, *args):
        return run(["dpkg-query", f"--admindir={self.root}/var/lib/dpkg", *args]).stdout

    def install(self, debs, names):
        # The library first, then the packages that depend on it: dpkg must
        # find every dependency among these packages satisfied.
        out = self.run("-i", debs[LIB]).stderr
        out += self.run("-i", *(debs[n] for n in names if n != LIB)).stderr
        missing = sorted(set(re.findall(r"depends on (\S+)[^;\n]*; however", out)))
        check(not any("kelvaro" in m for m in missing), f"unsatisfied: {missing}\n{out}")
        for m in missing:
            status = subprocess.run(["dpkg-query", "-W", "-f", "${Status}", m],
                                    capture_output=True, text=True).stdout
            check(status == "install ok installed", f"{m} is not installed on this machine")
        status = self.query("-W", "-f", "${Package} ${Status}\n")
        check(sorted(status.splitlines()) == sorted(f"{n} install ok installed" for n in names),
              f"installed:\n{status}")
        check(self.ldconfig_log.read_text() == "ldconfig \n", "ldconfig once, on configuring")

    def purge(self, names):
        self.run("--purge", *names)
        check(self.query("-W", "-f", "${Package}\n") == "", "nothing in the dpkg database")
        left = [p for p in sorted(self.root.rglob("*")) if p not in self.admin_entries and
                not p.is_relative_to(self.root / "var/lib/dpkg")]
        check(not left, f"left behind by the purge: {left}")
        check(sorted(p.name for p in (self.root / "var/lib/dpkg/info").iterdir()) == ["format"],
              f"left in dpkg's info: {list((self.root / 'var/lib/dpkg/info').iterdir())}")


def check_installed(a, root, multiarch, work):
    """The installed packages at work: the tool, the manual page, the
    desktop entry and its launcher, a program built against the library's
    CMake package and pkg-config file, and the Python module."""
    cli = root / "usr/bin/kelvaro-cli"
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
    check_launcher(root, work)
    check_library_users(a, root, multiarch, work)
    if a.python:
        check_python_module(a, root, work)


def check_launcher(root, work):
    """The launcher, with a stand-in for the window that reports where and
    with what it was started."""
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
        check(out == f"{where}/.window\n[two words]\n[$HOME]\n[*]\n",
              f"launcher with {extra}: {out!r}")
        check(where.is_dir(), f"{where} created")
    check(sorted(p.name for p in home.iterdir()) == [".cache"], "nothing else in the home")


def check_library_users(a, root, multiarch, work):
    """A C program against the installed shared library, built once through
    the CMake package and once through the pkg-config file: the namelink and
    the development files of libkelvaro-dev lead to libkelvaro0.3's file."""
    project = work / "user"
    project.mkdir()
    (project / "main.c").write_text(
        '#include <kelvaro/kelvaro_c.h>\n#include <stdio.h>\n'
        'int main(void) { puts(kelvaro_version()); return 0; }\n')
    (project / "CMakeLists.txt").write_text(
        "cmake_minimum_required(VERSION 3.25)\nproject(user C CXX)\n"
        f"find_package(kelvaro {a.version} EXACT REQUIRED)\n"
        "add_executable(user main.c)\ntarget_link_libraries(user PRIVATE kelvaro::kelvaro)\n")
    build = project / "build"
    run(["cmake", "-S", project, "-B", build, "-G", "Ninja", f"-DCMAKE_PREFIX_PATH={root}/usr"])
    run(["cmake", "--build", build])
    lib = root / f"usr/lib/{multiarch}"
    env = dict(os.environ, LD_LIBRARY_PATH=str(lib))
    check(run([build / "user"], env=env).stdout == f"{a.version}\n", "the CMake-built program")
    loaded = run(["ldd", build / "user"], env=env).stdout
    check(f"{lib}/libkelvaro.so.0.3 " in loaded, f"loads the installed library:\n{loaded}")

    flags = run(["pkg-config", "--cflags", "--libs", "kelvaro"],
                env=dict(os.environ, PKG_CONFIG_PATH=str(lib / "pkgconfig"))).stdout.split()
    paths = [f[:2] + os.path.normpath(f[2:]) for f in flags if f[:2] in ("-I", "-L")]
    check(sorted(paths) == [f"-I{root}/usr/include", f"-L{lib}"], f"pkg-config: {flags}")
    run(["cc", project / "main.c", "-o", project / "user-pc", *flags])
    check(run([project / "user-pc"], env=env).stdout == f"{a.version}\n",
          "the pkg-config-built program")


def check_python_module(a, root, work):
    packages = root / "usr/lib/python3/dist-packages"
    env = dict(os.environ, PYTHONPATH=str(packages), KELVARO_CACHE=str(work / "python cache"))
    out = run([a.python, "-c", "import kelvaro; print(kelvaro.__file__); print(kelvaro.version()); "
                                "print(kelvaro.solve(kelvaro.scramble(\"D' L2\")))"],
              env=env).stdout.splitlines()
    # (between the version and the answer: the progress lines of a first
    # table generation)
    check(out[0].startswith(str(packages)) and out[1] == a.version and out[-1] == "L2 . D ",
          f"the installed module solves: {out}")


if __name__ == "__main__":
    main()

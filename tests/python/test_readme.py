"""The README's Python and Dask examples run as written: each Python block of
those sections is saved as a program and run on an empty cache directory,
and its standard output must be the text block that follows it ("prints")."""

import os
import pathlib
import re
import subprocess
import sys

import pytest

README = pathlib.Path(os.environ["KELVARO_SOURCE_DIR"]) / "README.md"
SECTIONS = ["## Python", "## Dask"]


def examples():
    """(section, program, expected output or None) for each Python block."""
    text = README.read_text(encoding="utf-8")
    found = []
    for title in SECTIONS:
        start = text.index("\n" + title) + 1
        end = text.find("\n## ", start + 1)
        section = text[start:end if end >= 0 else len(text)]
        blocks = re.findall(r"^```(\w*)\n(.*?)^```$", section, re.S | re.M)
        for k, (language, body) in enumerate(blocks):
            if language != "python":
                continue
            follows = blocks[k + 1] if k + 1 < len(blocks) else None
            expected = follows[1] if follows and follows[0] == "text" else None
            found.append((title, body, expected))
    return found


EXAMPLES = examples()


def test_each_section_has_an_example():
    assert {title for title, _, _ in EXAMPLES} == set(SECTIONS)


@pytest.mark.parametrize("title, program, expected", EXAMPLES,
                         ids=[title for title, _, _ in EXAMPLES])
def test_example_runs_as_written(tmp_path, title, program, expected):
    (tmp_path / "example.py").write_text(program, encoding="utf-8")
    env = dict(os.environ, KELVARO_CACHE=str(tmp_path / "empty-cache"))
    done = subprocess.run([sys.executable, "example.py"], cwd=tmp_path, capture_output=True,
                          text=True, timeout=300, env=env)
    assert done.returncode == 0, done.stderr
    if expected is not None:
        assert done.stdout == expected
    if title == "## Python":
        assert done.stderr == ""  # the library's notices are INFO records, not shown
    assert (tmp_path / "empty-cache" / "twistMove").is_file()
    assert not (tmp_path / "cache").exists()

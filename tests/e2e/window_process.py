#!/usr/bin/env python3
"""The window program's life as a process, on either window library: its
exit without a display, its exit when the display goes away, and its start
from the desktop launcher.

- Without any display (no DISPLAY, WAYLAND_DISPLAY or XDG_RUNTIME_DIR) it
  exits with 1, and standard error holds the program's own lines only.
- Started on a private Xvfb that is then ended, it exits with 1 and says it
  lost the display, within a generous time (a program that hangs instead
  is killed).
- Started by the desktop launcher, a solve leaves the twelve tables in the
  user's cache directory ($KELVARO_CACHE here), with the window's own texts
  on standard error, and nothing where the launcher was started.

Usage: window_process.py --app PATH --launcher PATH
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from window_e2e import (TABLES, Session, check, exit_status, remove_workdir,  # noqa: E402
                        start_xvfb, sticker_centre, stop_xvfb)

# Every line the program itself writes when no window can be opened: the
# window library's reason in the program's words, then its last word.
OWN_FAILURE_LINE = re.compile(r"Cannot open the window: .*|kelvaro: no window could be opened")


def no_display_env():
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"):
        env.pop(name, None)
    return env


def run_app(app, args, workdir, env):
    return subprocess.run([app, *args], cwd=workdir, env=env, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, timeout=30)


def no_display_run(app, workdir):
    result = run_app(app, [], workdir, no_display_env())
    check(result.returncode == 1, "without any display the program exits with 1 (%s)"
          % result.returncode)
    lines = result.stderr.splitlines()
    check(lines and lines[-1] == "kelvaro: no window could be opened"
          and all(OWN_FAILURE_LINE.fullmatch(line) for line in lines),
          "and standard error has the program's own lines only (%r)" % result.stderr)
    check(not (workdir / "cache").exists(), "and leaves no cache behind")


def lost_display_run(app, workdir):
    """Where the broken connection shows up depends on what the frame loop is
    doing at that moment, so the display goes away at a few moments."""
    for delay in (0.0, 0.4, 1.1):
        xvfb, display = start_xvfb()
        session = None
        try:
            session = Session([app], workdir, display)
            time.sleep(delay)
            stop_xvfb(xvfb)
            status = session.wait_exit(seconds=30)
            check(status == 1, "the program exits with 1 when its display goes away %.1f s after "
                  "its window showed (%s)"
                  % (delay, "still running after 30 s" if status is None else status))
            err = session.stderr_path.read_text()
            check(err == "kelvaro: lost the connection to the display %s\n" % display,
                  "and says only that it lost the display (%r)" % err[-300:])
        finally:
            if session is not None:
                session.kill()
            stop_xvfb(xvfb)


def launcher_run(app, launcher, workdir):
    bindir = workdir / "bin"
    bindir.mkdir()
    shutil.copy(launcher, bindir / "kelvaro-launcher")
    (bindir / "kelvaro").symlink_to(app)
    cache = workdir / "user cache"
    started_in = workdir / "started here"
    started_in.mkdir()
    xvfb, display = start_xvfb()
    session = None
    os.environ["KELVARO_CACHE"] = str(cache)
    try:
        session = Session([str(bindir / "kelvaro-launcher")], started_in, display)
        # An all-white net reaches the solver, which prepares its tables
        # before it rejects the cube.
        for s in (0, 3, 6, 27, 30, 33):
            y = sticker_centre(s)[1]
            session.drag([(x, y) for x in range(190, 760, 12)])
        session.click((175, 525))
        names = sorted(name for name, _ in TABLES)

        def saved():
            return sorted(p.name for p in cache.iterdir() if p.is_file())

        deadline = time.monotonic() + 240
        while time.monotonic() < deadline and session.proc.poll() is None:
            if saved() == names:
                break
            time.sleep(0.5)
        time.sleep(0.5)  # the last file's lookup line and progress
        check(saved() == names, "from the launcher the twelve tables are saved in the user's "
              "cache directory (%s)" % saved())
        check(sorted(p.name for p in started_in.iterdir()) == ["stderr.txt", "stdout.txt"],
              "and nothing where the launcher was started")
        expected = ["Cache table cache/%s was not found. Recalculating." % n for n, _ in TABLES]
        check(session.stderr_path.read_text().splitlines() == expected,
              "the window's lookup messages are its own")
        session.xdo("mousemove", "--window", session.window, 500, 700, "sleep", "0.05",
                    "key", "Escape")
        check(session.wait_exit() == 0, "Escape ends the program with 0")
    finally:
        del os.environ["KELVARO_CACHE"]
        if session is not None:
            session.kill()
        stop_xvfb(xvfb)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--launcher", required=True)
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    app = str(Path(args.app).resolve())
    workdir = Path(tempfile.mkdtemp(prefix="kelvaro-process-"))
    try:
        launcher = str(Path(args.launcher).resolve())
        runs = [("no-display", lambda d: no_display_run(app, d)),
                ("lost-display", lambda d: lost_display_run(app, d)),
                ("launcher", lambda d: launcher_run(app, launcher, d))]
        for name, run in runs:
            print("-- %s" % name, flush=True)
            (workdir / name).mkdir()
            try:
                run(workdir / name)
            except Exception as error:  # report and go on; the run has failed
                check(False, "%s: unexpected error: %s" % (name, error))
    finally:
        remove_workdir(workdir)
    return exit_status()


if __name__ == "__main__":
    sys.exit(main())

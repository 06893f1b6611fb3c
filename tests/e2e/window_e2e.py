#!/usr/bin/env python3
"""Drives the Kelvaro window in a private virtual X server.

Starts Xvfb on a free display and the real program in a fresh working
directory, selects colours and paints stickers with xdotool (clicks and
drags), clicks "Solve Cube", and checks screenshots pixel by pixel: the
fresh window, painted stickers and gaps, the count colours, the outline of
the selected swatch, the button and the solution line. The first solve must
print the twelve cache lookups and the progress lines and leave the twelve
table files; a second run loads them silently. The program must exit with 0
on a close request and on Escape.

Usage: window_e2e.py --app PATH --close-helper PATH [--screenshot OUT.png]
With --screenshot the window with the painted cube and its solution is saved.
"""

import argparse
import os
import select
import signal
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# Called by full path: another "convert" may stand earlier on PATH.
XVFB = "/usr/bin/Xvfb"
XDOTOOL = "/usr/bin/xdotool"
IMPORT = "/usr/bin/import"
CONVERT = "/usr/bin/convert"

WIDTH, HEIGHT = 1000, 900

BACKGROUND = (80, 80, 80)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
PINK = (255, 109, 194)
GREEN = (0, 228, 48)
LIGHT_GRAY = (200, 200, 200)
PALETTE = [WHITE, (253, 249, 0), (230, 41, 55), (255, 161, 0), GREEN, (0, 121, 241)]
FACE_CORNERS = [(200, 100), (400, 100), (600, 100), (200, 300), (400, 300), (600, 300)]

# The tables in the order they are prepared, with their file sizes.
TABLES = [
    ("twistMove", 78732),
    ("flipMove", 73728),
    ("FRtoBR_Move", 427680),
    ("URFtoDLF_Move", 725760),
    ("URtoDF_Move", 725760),
    ("URtoUL_Move", 47520),
    ("UBtoDF_Move", 47520),
    ("MergeURtoULandUBtoDF", 225792),
    ("Slice_URFtoDLF_Parity_Prun", 483840),
    ("Slice_URtoDF_Parity_Prun", 483840),
    ("Slice_Twist_Prun", 541283),
    ("Slice_Flip_Prun", 506880),
]

# A scrambled cube in facelet order U R F D L B, and how the editor shows it:
# each face letter in the palette colour of that face's centre, editor face i
# holding facelet face EDITOR_FACE_OF[i].
SCRAMBLED = "RUURUUFFFRBBRRRRRRDDDFFDFFDLLBDDBDDBFFLLLULLULLUUBBUBB"
ENTRY_OF_LETTER = {"U": 0, "R": 2, "F": 4, "D": 1, "L": 3, "B": 5}
EDITOR_FACE_OF = [4, 0, 1, 5, 2, 3]

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def sticker_corner(s):
    x, y = FACE_CORNERS[s // 9]
    return x + 50 * (s % 9 % 3), y + 50 * (s % 9 // 3)


def sticker_centre(s):
    x, y = sticker_corner(s)
    return x + 24, y + 24


def swatch_corner(k):
    return 50 + 60 * k, 780


def swatch_centre(k):
    return 75 + 60 * k, 805


def expected_sticker_entry(s):
    return ENTRY_OF_LETTER[SCRAMBLED[EDITOR_FACE_OF[s // 9] * 9 + s % 9]]


class Screenshot:
    """The window's pixels, read through ImageMagick as a binary PPM."""

    def __init__(self, png):
        data = subprocess.run([CONVERT, str(png), "-depth", "8", "ppm:-"],
                              check=True, capture_output=True).stdout
        fields, pos = [], 0
        while len(fields) < 4:  # magic, width, height, maximum value
            while data[pos:pos + 1].isspace():
                pos += 1
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        assert fields[0] == b"P6" and fields[3] == b"255", fields
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[pos + 1:]

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def colours_in(self, x0, y0, x1, y1):
        """The set of colours in the box [x0, x1) x [y0, y1)."""
        return {self.at(x, y) for y in range(y0, y1) for x in range(x0, x1)}

    def box(self, x0, y0, x1, y1):
        return [self.at(x, y) for y in range(y0, y1) for x in range(x0, x1)]


SOLUTION_BOX = (120, 593, 900, 614)


def count_box(k):
    x, y = swatch_corner(k)
    return x + 17, 795, x + 45, 817


class Session:
    """The X server and one run of the program in it."""

    def __init__(self, app, close_helper, workdir, display):
        self.close_helper = close_helper
        self.workdir = workdir
        self.env = dict(os.environ, DISPLAY=display)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.shot_number = 0
        self.stdout_path = workdir / "stdout.txt"
        self.stderr_path = workdir / "stderr.txt"
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen([app], cwd=workdir, stdout=out, stderr=err,
                                         stdin=subprocess.DEVNULL, env=self.env)
        try:
            self.window = self.find_window()
        except Exception:
            self.kill()
            raise

    def find_window(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("the program exited with %s before its window showed"
                                   % self.proc.returncode)
            found = subprocess.run([XDOTOOL, "search", "--name", "^Kelvaro$"], env=self.env,
                                   capture_output=True, text=True).stdout.split()
            if found:
                time.sleep(0.3)  # let the first frames be drawn
                return found[0]
            time.sleep(0.1)
        raise RuntimeError("no window named Kelvaro appeared")

    def xdo(self, *args):
        subprocess.run([XDOTOOL, *map(str, args)], env=self.env, check=True)

    @staticmethod
    def click_steps(window, x, y):
        # The frame reads the mouse at its start and tests the button after
        # drawing, so the press must come a few frames after the move.
        return ["mousemove", "--window", window, x, y, "sleep", "0.05",
                "mousedown", "1", "sleep", "0.05", "mouseup", "1", "sleep", "0.02"]

    def click(self, *points):
        steps = []
        for x, y in points:
            steps += self.click_steps(self.window, x, y)
        self.xdo(*steps)

    def drag(self, points):
        x, y = points[0]
        steps = ["mousemove", "--window", self.window, x, y, "sleep", "0.05", "mousedown", "1"]
        for x, y in points[1:]:
            steps += ["mousemove", "--window", self.window, x, y, "sleep", "0.02"]
        self.xdo(*steps, "sleep", "0.05", "mouseup", "1", "sleep", "0.05")

    def screenshot(self, pause=0.15):
        time.sleep(pause)  # a few frames, so the last input shows
        self.shot_number += 1
        png = self.workdir / ("shot%02d.png" % self.shot_number)
        subprocess.run([IMPORT, "-window", self.window, str(png)], env=self.env, check=True)
        return png, Screenshot(png)

    def request_close(self):
        subprocess.run([self.close_helper, self.window], env=self.env, check=True)

    def wait_exit(self, seconds=10):
        try:
            return self.proc.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def start_xvfb():
    """Starts Xvfb on the first free display; returns the process and ':N'."""
    read_end, write_end = os.pipe()
    proc = subprocess.Popen([XVFB, "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    text = b""
    deadline = time.monotonic() + 15
    while not text.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([read_end], [], [], 0.5)
        if ready:
            chunk = os.read(read_end, 32)
            if not chunk:
                break
            text += chunk
    os.close(read_end)
    if not text.strip():
        proc.kill()
        raise RuntimeError("Xvfb did not report a display")
    return proc, ":" + text.decode().strip()


def stop_xvfb(proc):
    """Ends Xvfb by its own PID; a terminated server removes its lock file."""
    proc.terminate()
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def check_fresh_window(session, shot):
    check((shot.width, shot.height) == (WIDTH, HEIGHT),
          "window is %dx%d" % (shot.width, shot.height))
    name = subprocess.run([XDOTOOL, "getwindowname", session.window], env=session.env,
                          capture_output=True, text=True).stdout.strip()
    check(name == "Kelvaro", "window title is %r" % name)
    check(shot.at(5, 5) == BACKGROUND and shot.at(990, 890) == BACKGROUND,
          "background is dark gray")
    unpainted = [s for s in range(54) if shot.at(*sticker_centre(s)) == BACKGROUND]
    check(len(unpainted) == 54, "all 54 stickers are unpainted (%d)" % len(unpainted))
    outlined = [s for s in range(54)
                if shot.at(sticker_corner(s)[0], sticker_corner(s)[1] + 24) == BLACK
                and shot.at(sticker_corner(s)[0] + 24, sticker_corner(s)[1]) == BLACK]
    check(len(outlined) == 54, "all 54 stickers have a black outline (%d)" % len(outlined))
    check(shot.at(248, 124) == BACKGROUND and shot.at(224, 149) == BACKGROUND,
          "the gaps between stickers show the background")
    for k in range(6):
        x, y = swatch_corner(k)
        check(shot.at(x + 5, y + 40) == PALETTE[k], "swatch %d has its colour" % k)
        inside = shot.colours_in(*count_box(k))
        check(BLACK in inside and PINK not in inside, "count %d is drawn in black" % k)
    check(shot.at(50, 805) == BLACK, "the white swatch is outlined")
    check(all(shot.at(x, 805) != BLACK for x in (110, 170, 230, 290, 350)),
          "no other swatch is outlined")
    check(shot.at(103, 540) == LIGHT_GRAY, "the button face is light gray")
    check(shot.at(100, 525) == BLACK and shot.at(101, 525) == BLACK
          and shot.at(248, 525) == BLACK and shot.at(249, 525) == BLACK,
          "the button has a 2-pixel black border")
    check(BLACK in shot.colours_in(118, 515, 230, 535), "the button shows its text")
    check(shot.colours_in(*SOLUTION_BOX) == {BACKGROUND}, "the solution line is empty")


def first_run(session, screenshot_out):
    png, shot = session.screenshot()
    check_fresh_window(session, shot)

    # An unpainted cube: "Invalid cube!", without calling the solver.
    session.click((175, 525))
    png, shot = session.screenshot()
    invalid_line = shot.box(*SOLUTION_BOX)
    check(GREEN in shot.colours_in(*SOLUTION_BOX), "a solve of the empty net shows a line")
    check(not (session.workdir / "cache").exists(), "the invalid cube does not reach the solver")

    # Selecting green moves the outline.
    session.click(swatch_centre(4))
    png, shot = session.screenshot()
    check(shot.at(290, 805) == BLACK and shot.at(50, 805) == WHITE,
          "the outline moves to the selected green swatch")

    # Drag across the top two rows of Left and Up: twelve green stickers.
    for y in (124, 174):
        session.drag([(x, y) for x in range(190, 561, 6)])
    png, shot = session.screenshot()
    dragged = [0, 1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14]
    check(all(shot.at(*sticker_centre(s)) == GREEN for s in dragged),
          "the drag painted every sticker passed over")
    check(all(shot.at(*sticker_centre(s)) == BACKGROUND for s in (6, 7, 8, 15, 16, 17, 18)),
          "stickers not passed over stay unpainted")
    check(shot.at(248, 124) == BACKGROUND and shot.at(224, 149) == BACKGROUND
          and shot.at(374, 124) == BACKGROUND, "the gaps stay unpainted")
    inside = shot.colours_in(*count_box(4))
    check(PINK in inside and BLACK not in inside, "the green count of 12 is drawn in pink")

    # Paint the scrambled cube sticker by sticker, colour by colour.
    for k in range(6):
        stickers = [s for s in range(54) if expected_sticker_entry(s) == k]
        session.click(swatch_centre(k), *[sticker_centre(s) for s in stickers])
    png, shot = session.screenshot()
    wrong = [s for s in range(54) if shot.at(*sticker_centre(s)) != PALETTE[expected_sticker_entry(s)]]
    check(not wrong, "every sticker shows its painted colour (wrong: %s)" % wrong)
    for k in range(6):
        inside = shot.colours_in(*count_box(k))
        check(BLACK in inside and PINK not in inside, "count %d of 9 is drawn in black" % k)
    check(shot.at(350, 805) == BLACK, "the last selected swatch is outlined")

    # The first solve prepares the tables; the window is frozen meanwhile.
    session.click((175, 525))
    deadline = time.monotonic() + 240
    solved = False
    while time.monotonic() < deadline and session.proc.poll() is None:
        png, shot = session.screenshot(pause=0.3)
        line = shot.box(*SOLUTION_BOX)
        if line != invalid_line and GREEN in set(line):
            solved = True
            break
    check(solved, "a solution line replaces \"Invalid cube!\" after the solve")
    if solved and screenshot_out:
        shutil.copyfile(png, screenshot_out)
        print("saved %s" % screenshot_out)

    cache = session.workdir / "cache"
    files = sorted(p.name for p in cache.iterdir()) if cache.is_dir() else []
    check(files == sorted(name for name, _ in TABLES), "the cache holds the twelve tables")
    sizes_ok = all((cache / n).is_file() and (cache / n).stat().st_size == size
                   for n, size in TABLES)
    check(sizes_ok, "each table file has its size")
    stderr_lines = session.stderr_path.read_text().splitlines()
    expected = ["Cache table cache/%s was not found. Recalculating." % n for n, _ in TABLES]
    check(stderr_lines == expected, "the twelve lookup messages on standard error, in order")
    stdout_lines = session.stdout_path.read_text().splitlines()
    check(stdout_lines == ["1", "2", "3"], "\"1\", \"2\", \"3\" on standard output (%r)"
          % stdout_lines[:6])

    session.request_close()
    check(session.wait_exit() == 0, "a close request ends the program with 0")


def second_run(session):
    cache = session.workdir / "cache"
    stamps = {p.name: p.stat().st_mtime_ns for p in cache.iterdir()}
    # Paint everything white: the solver is called, reads the tables and
    # rejects the cube.
    for s in (0, 3, 6, 27, 30, 33):
        y = sticker_centre(s)[1]
        session.drag([(x, y) for x in range(190, 760, 12)])
    session.click((175, 525))
    png, shot = session.screenshot(pause=1.0)
    check(GREEN in shot.colours_in(*SOLUTION_BOX), "the all-white cube gets an answer")
    inside = shot.colours_in(*count_box(0))
    check(PINK in inside, "the white count of 54 is drawn in pink")
    check(session.stderr_path.read_text() == "", "the second run finds every table in the cache")
    check(session.stdout_path.read_text() == "", "and generates none")
    check({p.name: p.stat().st_mtime_ns for p in cache.iterdir()} == stamps,
          "no table file is rewritten")

    session.xdo("mousemove", "--window", session.window, 500, 700, "sleep", "0.05",
                "key", "Escape")
    check(session.wait_exit() == 0, "Escape ends the program with 0")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--close-helper", required=True)
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    # A test runner's timeout ends the run with SIGTERM: clean up all the same.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    screenshot_out = Path(args.screenshot).resolve() if args.screenshot else None
    app = str(Path(args.app).resolve())
    close_helper = str(Path(args.close_helper).resolve())

    xvfb, display = start_xvfb()
    workdir = Path(tempfile.mkdtemp(prefix="kelvaro-e2e-"))
    session = None
    try:
        print("display %s, working directory %s" % (display, workdir), flush=True)
        session = Session(app, close_helper, workdir, display)
        first_run(session, screenshot_out)
        session.kill()
        session = Session(app, close_helper, workdir, display)
        second_run(session)
    except Exception as error:  # report and clean up; the run has failed
        check(False, "unexpected error: %s" % error)
    finally:
        if session is not None:
            session.kill()
        stop_xvfb(xvfb)
        if failures and os.environ.get("KELVARO_E2E_KEEP"):
            print("kept %s" % workdir)
        else:
            shutil.rmtree(workdir, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

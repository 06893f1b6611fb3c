#!/usr/bin/env python3
"""Drives the Kelvaro window in a private virtual X server.

Starts Xvfb on a free display and the real program in a fresh working
directory, selects colours and paints stickers with xdotool (clicks and
drags), clicks "Solve Cube", and checks screenshots pixel by pixel: the
fresh window, painted stickers and gaps, the count colours, the outline of
every sticker and of exactly the selected swatch, the button and the words
of the solution line. The first solve must print the twelve cache lookups
and the progress lines and leave the twelve table files; a second run loads
them silently, follows a window forced to another size, and ends on Escape.
The program must exit with 0 on a close request and on Escape, and with 1
when no display can be reached.

The checks hold on both window libraries, raylib 5.5 and the project's SDL2
stand-in. Where the two may rasterize differently they allow what they name:
a 1-pixel outline may lie one pixel to either side of the rectangle's own
border (a GL line on a pixel boundary lights the pixel the GPU's rasterizer
picks), and text is compared with the same text drawn by the same library
(the text helper), as fonts differ from library to library.

Usage: window_e2e.py --app PATH --close-helper PATH --text-helper PATH
                     [--screenshot OUT.png]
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

# The texts the solution line must read, in the order the test meets them.
INVALID_TEXT = "Invalid cube!"
SOLUTION_TEXT = "U' R' F . "  # the solver's answer for SCRAMBLED
NO_SOLUTION_TEXT = "No solution!"
LINE_TEXTS = [INVALID_TEXT, SOLUTION_TEXT, NO_SOLUTION_TEXT]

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


def swatch_corner(k, height=HEIGHT):
    return 50 + 60 * k, height - 120


def swatch_centre(k, height=HEIGHT):
    return 75 + 60 * k, height - 95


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


# The solution line: the text drawn at (120, 590), below the "Solution:"
# label, with room for the longest answers.
SOLUTION_BOX = (110, 588, 990, 616)
# Columns of background between two words at least (a space is 7 pixels
# wide in DejaVu Sans and 10 in raylib's font at size 20, the gaps between
# letters at most 2).
WORD_GAP = 5


def count_box(k, height=HEIGHT):
    x, y = swatch_corner(k, height)
    return x + 17, y + 15, x + 45, y + 37


def edge_found(shot, x, y, w, h, edge):
    """Whether one edge of the rectangle (x, y, w, h) has a black line: a
    column (left, right) or row (top, bottom) that is black along the whole
    edge but its two corner pixels at each end, lying within one pixel of
    the rectangle's own border column or row."""
    if edge in ("left", "right"):
        base = x if edge == "left" else x + w - 1
        return any(all(shot.at(c, r) == BLACK for r in range(y + 2, y + h - 2))
                   for c in (base - 1, base, base + 1))
    base = y if edge == "top" else y + h - 1
    return any(all(shot.at(c, r) == BLACK for c in range(x + 2, x + w - 2))
               for r in (base - 1, base, base + 1))


EDGES = ("left", "right", "top", "bottom")


def outline_edges(shot, x, y, w, h):
    """The edges of the rectangle that have their outline line."""
    return [edge for edge in EDGES if edge_found(shot, x, y, w, h, edge)]


def stickers_outlined(shot):
    return [s for s in range(54) if len(outline_edges(shot, *sticker_corner(s), 48, 48)) == 4]


def outlined_swatches(shot, height=HEIGHT):
    """The swatches with all four outline edges, and those with any edge."""
    edges = [outline_edges(shot, *swatch_corner(k, height), 50, 50) for k in range(6)]
    return ([k for k in range(6) if len(edges[k]) == 4], [k for k in range(6) if edges[k]])


def check_only_swatch_outlined(shot, selected, what, height=HEIGHT):
    full, touched = outlined_swatches(shot, height)
    check(full == [selected] and touched == [selected],
          "%s (outlined: %s, with an outline edge: %s)" % (what, full, touched))


def gaps_show_background(shot, allowed):
    """Between two neighbouring stickers of a face, one pixel of the
    two-pixel gap shows the background all along their common side, corners
    aside (which one depends on where the outlines lie), and no gap pixel has
    a colour other than `allowed`."""
    ok = True
    for fx, fy in FACE_CORNERS:
        for i in (1, 2):
            for j in range(3):
                along = range(50 * j + 2, 50 * j + 46)
                # vertical gap between columns i - 1 and i, row j; then the
                # horizontal gap between rows i - 1 and i, column j
                for gap in ([(fx + 50 * i - 2, fy + a) for a in along],
                            [(fx + 50 * i - 1, fy + a) for a in along]), \
                           ([(fx + a, fy + 50 * i - 2) for a in along],
                            [(fx + a, fy + 50 * i - 1) for a in along]):
                    ok &= any(all(shot.at(*p) == BACKGROUND for p in line) for line in gap)
                    ok &= all(shot.at(*p) in allowed for line in gap for p in line)
    return ok


def words_of(pixels, width, background):
    """The words of a line of text: runs of inked columns, split where at
    least WORD_GAP columns are background. Returns their [start, end)."""
    height = len(pixels) // width
    inked = [any(pixels[r * width + c] != background for r in range(height))
             for c in range(width)]
    words, start, blank = [], None, 0
    for c, ink in enumerate(inked + [False] * WORD_GAP):
        if ink:
            if start is None:
                start = c
            blank = 0
        elif start is not None:
            blank += 1
            if blank == WORD_GAP:
                words.append((start, c - blank + 1))
                start = None
    return words


class References:
    """The texts of LINE_TEXTS as the window library draws them, from one
    screenshot of the text helper: text i at (120, 590 + 40 i)."""

    def __init__(self, helper, workdir, display):
        session = Session([helper, *LINE_TEXTS], workdir, display, name="Kelvaro texts")
        try:
            _, self.shot = session.screenshot(pause=0.5)
        finally:
            session.kill()

    def line(self, text):
        i = LINE_TEXTS.index(text)
        x0, y0, x1, y1 = SOLUTION_BOX
        return self.shot.box(x0, y0 + 40 * i, x1, y1 + 40 * i)


def check_line(references, shot, text, what):
    """The solution line reads `text`: as many words as the text has, drawn
    exactly as the library draws that text."""
    x0, y0, x1, y1 = SOLUTION_BOX
    line = shot.box(*SOLUTION_BOX)
    expected = references.line(text)
    words = words_of(line, x1 - x0, BACKGROUND)
    expected_words = words_of(expected, x1 - x0, BACKGROUND)
    check(len(expected_words) == len(text.split()),
          "the text helper draws %r as %d words (%d)"
          % (text, len(text.split()), len(expected_words)))
    check(len(words) == len(text.split()) and line == expected,
          "%s: the solution line reads %r (%d words at %s, expected %s)"
          % (what, text, len(words), words, expected_words))


class Session:
    """The X server and one run of the program in it."""

    def __init__(self, command, workdir, display, close_helper=None, name="Kelvaro"):
        self.close_helper = close_helper
        self.name = name
        self.workdir = workdir
        self.env = dict(os.environ, DISPLAY=display)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.shot_number = 0
        self.stdout_path = workdir / "stdout.txt"
        self.stderr_path = workdir / "stderr.txt"
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen(command, cwd=workdir, stdout=out, stderr=err,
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
            found = subprocess.run([XDOTOOL, "search", "--name", "^%s$" % self.name], env=self.env,
                                   capture_output=True, text=True).stdout.split()
            if found:
                time.sleep(0.3)  # let the first frames be drawn
                return found[0]
            time.sleep(0.1)
        raise RuntimeError("no window named %s appeared" % self.name)

    def xdo(self, *args):
        subprocess.run([XDOTOOL, *map(str, args)], env=self.env, check=True)

    @staticmethod
    def click_steps(window, x, y, hold=0.05):
        # The frame reads the mouse at its start and tests the button after
        # drawing, so the press must come a few frames after the move, and
        # last into a frame of its own: a press and its release that reach
        # the program between the same two frames are never seen.
        return ["mousemove", "--window", window, x, y, "sleep", "0.05",
                "mousedown", "1", "sleep", str(hold), "mouseup", "1", "sleep", "0.02"]

    def click(self, *points, hold=0.05):
        steps = []
        for x, y in points:
            steps += self.click_steps(self.window, x, y, hold)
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
        png = self.workdir / ("%s%02d.png" % (self.name.replace(" ", "-"), self.shot_number))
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
    outlined = stickers_outlined(shot)
    check(len(outlined) == 54, "all 54 stickers have a black outline (%d)" % len(outlined))
    check(gaps_show_background(shot, {BACKGROUND, BLACK}),
          "the gaps between stickers show the background")
    for k in range(6):
        x, y = swatch_corner(k)
        check(shot.at(x + 5, y + 40) == PALETTE[k], "swatch %d has its colour" % k)
        inside = shot.colours_in(*count_box(k))
        check(BLACK in inside and PINK not in inside, "count %d is drawn in black" % k)
    check_only_swatch_outlined(shot, 0, "the white swatch and no other is outlined")
    check(shot.at(103, 540) == LIGHT_GRAY, "the button face is light gray")
    check(shot.at(100, 525) == BLACK and shot.at(101, 525) == BLACK
          and shot.at(248, 525) == BLACK and shot.at(249, 525) == BLACK,
          "the button has a 2-pixel black border")
    check(BLACK in shot.colours_in(118, 515, 230, 535), "the button shows its text")
    check(shot.colours_in(*SOLUTION_BOX) == {BACKGROUND}, "the solution line is empty")


def first_run(session, references, screenshot_out):
    png, shot = session.screenshot()
    check_fresh_window(session, shot)

    # An unpainted cube: "Invalid cube!", without calling the solver.
    session.click((175, 525))
    png, shot = session.screenshot()
    check_line(references, shot, INVALID_TEXT, "a solve of the empty net")
    check(not (session.workdir / "cache").exists(), "the invalid cube does not reach the solver")

    # Selecting green moves the outline.
    session.click(swatch_centre(4))
    png, shot = session.screenshot()
    check_only_swatch_outlined(shot, 4, "the outline moves to the selected green swatch")

    # Drag across the top two rows of Left and Up: twelve green stickers.
    for y in (124, 174):
        session.drag([(x, y) for x in range(190, 561, 6)])
    png, shot = session.screenshot()
    dragged = [0, 1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14]
    check(all(shot.at(*sticker_centre(s)) == GREEN for s in dragged),
          "the drag painted every sticker passed over")
    check(all(shot.at(*sticker_centre(s)) == BACKGROUND for s in (6, 7, 8, 15, 16, 17, 18)),
          "stickers not passed over stay unpainted")
    check(gaps_show_background(shot, {BACKGROUND, BLACK}), "the gaps stay unpainted")
    check(len(stickers_outlined(shot)) == 54, "painted stickers keep their outline")
    inside = shot.colours_in(*count_box(4))
    check(PINK in inside and BLACK not in inside, "the green count of 12 is drawn in pink")

    # Paint the scrambled cube sticker by sticker, colour by colour. On a
    # loaded machine a frame can outlast a short click, which the program
    # then never sees; a sticker left so is clicked again, held longer, and
    # the retry is reported.
    def paint(stickers, hold):
        for k in range(6):
            mine = [s for s in stickers if expected_sticker_entry(s) == k]
            if mine:
                session.click(swatch_centre(k), *[sticker_centre(s) for s in mine], hold=hold)

    def wrongly_painted(shot):
        return [s for s in range(54)
                if shot.at(*sticker_centre(s)) != PALETTE[expected_sticker_entry(s)]]

    paint(range(54), 0.05)
    png, shot = session.screenshot()
    wrong = wrongly_painted(shot)
    for attempt in range(2):
        if not wrong:
            break
        print("stickers %s missed a click; clicking them again" % wrong, file=sys.stderr)
        paint(wrong, 0.2)
        if 5 not in {expected_sticker_entry(s) for s in wrong}:
            session.click(swatch_centre(5), hold=0.2)
        png, shot = session.screenshot()
        wrong = wrongly_painted(shot)
    check(not wrong, "every sticker shows its painted colour (wrong: %s)" % wrong)
    for k in range(6):
        inside = shot.colours_in(*count_box(k))
        check(BLACK in inside and PINK not in inside, "count %d of 9 is drawn in black" % k)
    check_only_swatch_outlined(shot, 5, "the last selected swatch is outlined")
    check(len(stickers_outlined(shot)) == 54, "every painted sticker has its outline")

    # The first solve prepares the tables; the window is frozen meanwhile.
    invalid_line = shot.box(*SOLUTION_BOX)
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
    if solved:
        check_line(references, shot, SOLUTION_TEXT, "the solve")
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


def second_run(session, references):
    cache = session.workdir / "cache"
    stamps = {p.name: p.stat().st_mtime_ns for p in cache.iterdir()}
    # Paint everything white: the solver is called, reads the tables and
    # rejects the cube.
    for s in (0, 3, 6, 27, 30, 33):
        y = sticker_centre(s)[1]
        session.drag([(x, y) for x in range(190, 760, 12)])
    session.click((175, 525))
    png, shot = session.screenshot(pause=1.0)
    check_line(references, shot, NO_SOLUTION_TEXT, "the all-white cube")
    inside = shot.colours_in(*count_box(0))
    check(PINK in inside, "the white count of 54 is drawn in pink")
    check(session.stderr_path.read_text() == "", "the second run finds every table in the cache")
    check(session.stdout_path.read_text() == "", "and generates none")
    check({p.name: p.stat().st_mtime_ns for p in cache.iterdir()} == stamps,
          "no table file is rewritten")

    # A window manager that ignores the fixed size may resize the window:
    # the palette follows the bottom edge, and so do its hit tests.
    height = 800
    session.xdo("windowsize", session.window, WIDTH, height)
    png, shot = session.screenshot(pause=0.5)
    check((shot.width, shot.height) == (WIDTH, height),
          "the window was forced to %dx%d (%dx%d)" % (WIDTH, height, shot.width, shot.height))
    check(all(shot.at(swatch_corner(k, height)[0] + 5, swatch_corner(k, height)[1] + 40)
              == PALETTE[k] for k in range(6)), "the swatches stand 120 pixels above the bottom")
    check(PINK in shot.colours_in(*count_box(0, height)), "and their counts with them")
    check_only_swatch_outlined(shot, 0, "the white swatch is outlined there", height)
    check(len(stickers_outlined(shot)) == 54, "the net stays where it was")
    session.click(swatch_centre(4, height))
    png, shot = session.screenshot()
    check_only_swatch_outlined(shot, 4, "a click on the moved green swatch selects it", height)

    session.xdo("mousemove", "--window", session.window, 500, 700, "sleep", "0.05",
                "key", "Escape")
    check(session.wait_exit() == 0, "Escape ends the program with 0")


def no_display_run(app, workdir):
    """Without a reachable display the program says so and exits with 1."""
    taken = {p.name for p in Path("/tmp/.X11-unix").glob("X*")}
    number = next(n for n in range(4099, 5000) if "X%d" % n not in taken)
    env = dict(os.environ, DISPLAY=":%d" % number)
    env.pop("WAYLAND_DISPLAY", None)
    workdir.mkdir()
    try:
        result = subprocess.run([app], cwd=workdir, env=env, capture_output=True, text=True,
                                stdin=subprocess.DEVNULL, timeout=30)
    except subprocess.TimeoutExpired:
        check(False, "without a display the program ends by itself")
        return
    check(result.returncode == 1, "without a display the program exits with 1 (%s)"
          % result.returncode)
    check("no window could be opened" in result.stderr,
          "and says on standard error that no window could be opened (%r)" % result.stderr[-200:])
    check(not (workdir / "cache").exists(), "and leaves no cache behind")


def remove_workdir(workdir):
    """Removes the run's working directory, kept after a failure when
    KELVARO_E2E_KEEP is set."""
    if failures and os.environ.get("KELVARO_E2E_KEEP"):
        print("kept %s" % workdir)
    else:
        shutil.rmtree(workdir, ignore_errors=True)


def exit_status():
    """Reports the outcome of the checks; returns the run's exit status."""
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--close-helper", required=True)
    parser.add_argument("--text-helper", required=True)
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    # A test runner's timeout ends the run with SIGTERM: clean up all the same.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    screenshot_out = Path(args.screenshot).resolve() if args.screenshot else None
    app = str(Path(args.app).resolve())
    close_helper = str(Path(args.close_helper).resolve())
    text_helper = str(Path(args.text_helper).resolve())

    xvfb, display = start_xvfb()
    workdir = Path(tempfile.mkdtemp(prefix="kelvaro-e2e-"))
    session = None
    try:
        print("display %s, working directory %s" % (display, workdir), flush=True)
        (workdir / "texts").mkdir()
        references = References(text_helper, workdir / "texts", display)
        session = Session([app], workdir, display, close_helper)
        first_run(session, references, screenshot_out)
        session.kill()
        session = Session([app], workdir, display, close_helper)
        second_run(session, references)
        session.kill()
        session = None
        no_display_run(app, workdir / "no-display")
    except Exception as error:  # report and clean up; the run has failed
        check(False, "unexpected error: %s" % error)
    finally:
        if session is not None:
            session.kill()
        stop_xvfb(xvfb)
        remove_workdir(workdir)
    return exit_status()


if __name__ == "__main__":
    sys.exit(main())

"""The module `kelvaro`: answers, solvers, argument checks and the table cache."""

import json
import logging
import math
import inspect
import os
import pathlib
import pickle
import pydoc
import shutil
import subprocess
import sys
import textwrap
import threading
import time

import pytest

import kelvaro

SOLVED = kelvaro.SOLVED_CUBE
TWO_MOVES = "DUUDUUDUURRRRRRBBBLFFBFFBRRUDDUDDUDDFFFLLLLLLBBRBBFLLF"  # D' L2


def with_stickers(changes):
    """The solved cube with some stickers changed: {index: letter}."""
    stickers = list(SOLVED)
    for index, letter in changes.items():
        stickers[index] = letter
    return "".join(stickers)


def moves(solution):
    """The number of moves of a solution text."""
    return len(solution.replace(". ", "").split())


@pytest.fixture(scope="module")
def cubes():
    return kelvaro.random_cubes(40, 11)

#-- -- Solving -- --

def test_known_cube_and_separator():
    assert kelvaro.scramble("D' L2") == TWO_MOVES
    assert kelvaro.solve(TWO_MOVES) == "L2 . D "
    assert kelvaro.solve(TWO_MOVES, separator=False) == "L2 D "


def test_solutions_solve_their_cubes(cubes):
    for cube in cubes:
        solution = kelvaro.solve(cube)
        assert kelvaro.scramble(solution, start=cube) == SOLVED


def answer_of(cube, **options):
    """What solve_many gives for a cube: solve()'s answer, or the Failure
    whose reason is the ValueError's."""
    try:
        return kelvaro.solve(cube, **options)
    except ValueError as error:
        return kelvaro.Failure("too_short" if len(cube) < 54 else "bad_character", str(error))


@pytest.mark.parametrize("options", [{}, {"max_length": 21, "separator": False}])
@pytest.mark.parametrize("threads", [1, 2, 0])
def test_solve_many_matches_solve_in_order(cubes, options, threads):
    inputs = [*cubes[:12], "not a cube", SOLVED, "UUUé" + SOLVED[4:], *cubes[12:16]]
    expected = [answer_of(cube, **options) for cube in inputs]
    assert kelvaro.solve_many(inputs, threads, **options) == expected
#Any iterable is taken, a generator too.
    assert kelvaro.solve_many((c for c in inputs), threads=threads, **options) == expected


def test_each_entry_of_a_batch_has_its_own_answer(cubes):
#A cube of no answer, one that is no cube and one that UTF - 8 cannot
#hold leave the others' answers as they are.
    answers = kelvaro.solve_many([cubes[0], "UUU", cubes[1], "U\ud800", TWO_MOVES],
                                 max_length=21)
    assert answers[0] == kelvaro.solve(cubes[0], max_length=21)
    assert answers[1] == kelvaro.Failure("too_short",
                                         "the facelet string has 3 characters; it needs 54")
    assert answers[3] == kelvaro.Failure(
        "bad_character", "character U+D800 at position 2 is a lone surrogate, which UTF-8 "
        "cannot hold")
    assert answers[4] == "L2 . D " and answers[2] == kelvaro.solve(cubes[1], max_length=21)
    assert str(answers[1]) == answers[1].reason and not answers[1]
#An entry that is not str is a mistake of the caller's, named by its index.
    with pytest.raises(TypeError, match=r"^facelets_list\[1\] must be str, not NoneType$"):
        kelvaro.solve_many([SOLVED, None])


def test_a_solution_is_its_text_with_its_moves():
    solution = kelvaro.solve(TWO_MOVES)
    assert isinstance(solution, kelvaro.Solution) and isinstance(solution, str)
    assert (solution.moves, solution.length, solution.phase1_length) == (["L2", "D"], 2, 1)
    assert solution.text == str(solution) == solution == "L2 . D "
    assert type(solution.text) is str and repr(solution) == repr("L2 . D ")
    plain = kelvaro.solve(TWO_MOVES, separator=False)
    assert plain == "L2 D " and plain.moves == solution.moves and plain.phase1_length == 1
    assert hash(solution) == hash("L2 . D ") and {solution: 1}["L2 . D "] == 1
#As Dask hands answers over : pickled, with their moves.
    for answer in [solution, kelvaro.solve_many(["UUU"])[0]]:
        copy = pickle.loads(pickle.dumps(answer))
        assert copy == answer and type(copy) is type(answer)
    assert pickle.loads(pickle.dumps(solution)).moves == ["L2", "D"]


def test_an_optimal_solution_is_proven_shortest(cubes):
    solution = kelvaro.solve(TWO_MOVES, optimal=True, threads=2)
    assert solution == "L2 D " and solution.moves == ["L2", "D"]
    assert (solution.length, solution.phase1_length, solution.lower_bound, solution.optimal) \
        == (2, 0, 2, True)
    copy = pickle.loads(pickle.dumps(solution))
    assert (copy.lower_bound, copy.optimal) == (2, True)
    assert kelvaro.solve(TWO_MOVES).lower_bound is None
#A random cube is far from proven within a tenth of a second.
    first = kelvaro.solve(cubes[0], optimal=True, budget=0.1)
    assert not first.optimal and first.lower_bound <= first.length
    assert kelvaro.verify(cubes[0], first).solves
    with pytest.raises(TypeError, match="^optimal must be bool, not int$"):
        kelvaro.solve(TWO_MOVES, optimal=1)


def test_a_solver_opens_with_an_optimal_table_level(cache_dir):
    assert kelvaro.OPTIMAL_LEVELS == 3
    with kelvaro.Solver(cache_dir, optimal_level=1) as solver:
        assert solver.optimal_level == 1
        assert solver.solve(TWO_MOVES, optimal=True) == "L2 D "
    with pytest.raises(ValueError, match="optimal_level"):
        kelvaro.Solver(cache_dir, optimal_level=4)
    with pytest.raises(TypeError, match="optimal_level"):
        kelvaro.Solver(cache_dir, optimal_level="2")


def test_verify_tells_whether_moves_solve_a_cube(solver):
    cube = kelvaro.scramble("R U")
    for face in [kelvaro, solver]:
        done = face.verify(cube, "U' R'")
        assert (done.solves, done.cube, bool(done)) == (True, SOLVED, True)
        undone = face.verify(" " + cube + "\n", "U'")
        assert (undone.solves, undone.cube, bool(undone)) == (False, kelvaro.scramble("R"), False)
        assert face.verify(TWO_MOVES, kelvaro.solve(TWO_MOVES)).solves
        with pytest.raises(ValueError, match='^unknown move "X"$'):
            face.verify(cube, "R X")
        with pytest.raises(ValueError, match="^the facelet string has 3 characters"):
            face.verify("UUU", "R")
        with pytest.raises(TypeError, match="^moves must be str, not NoneType$"):
            face.verify(cube, None)


@pytest.fixture(scope="module")
def solver(cache_dir):
    """A solver of its own, to check its methods beside the module's functions."""
    with kelvaro.Solver(cache_dir, threads=2) as opened:
        yield opened


@pytest.mark.parametrize("face", ["module", "solver"])
def test_white_space_around_a_cube_is_dropped(request, cubes, face):
#As the lines of a file come, with their newlines, and padded by hand.
    face = kelvaro if face == "module" else request.getfixturevalue("solver")
    lines = [cubes[0] + "\n", " " + cubes[1] + "\r\n", "\t" + TWO_MOVES + " \f\v"]
    expected = [kelvaro.solve(cubes[0]), kelvaro.solve(cubes[1]), "L2 . D "]
    assert [face.solve(line) for line in lines] == expected
    assert face.solve_many(lines) == expected
    assert [face.rejection_reason(line) for line in lines] == [None] * 3
#Only the white space around it : a cube with some inside is still rejected.
    assert face.rejection_reason(" UUU\n") == "the facelet string has 3 characters; it needs 54"
    assert face.rejection_reason(TWO_MOVES[:27] + " " + TWO_MOVES[27:]).startswith(
        "the facelet string has 55 characters")
    with pytest.raises(ValueError, match="^the facelet string has 0 characters"):
        face.solve(" \n")


def test_solve_many_of_nothing():
    assert kelvaro.solve_many([]) == []


def test_limit_gives_none(cubes):
    solution = kelvaro.solve(cubes[0])
    assert kelvaro.solve(cubes[0], max_length=moves(solution)) == solution
    assert kelvaro.solve(cubes[0], max_length=5) is None
    assert kelvaro.solve_many(cubes[:3], max_length=5) == [None] * 3


@pytest.mark.parametrize("threads", [2, 3, 0])
def test_one_cube_on_several_threads_gives_the_same_text(cubes, threads):
    for cube in cubes[:6]:
        assert kelvaro.solve(cube, threads=threads) == kelvaro.solve(cube)
        assert kelvaro.solve(cube, max_length=21, threads=threads) == \
            kelvaro.solve(cube, max_length=21)


@pytest.fixture(scope="module")
def long_first_solution():
    """A cube whose first solution has 22 moves, and one of 21 is found in
    tens of milliseconds."""
    return kelvaro.random_cubes(40, 11)[37]


def test_budget_finds_a_reproducible_shorter_solution(long_first_solution):
    cube = long_first_solution
    assert moves(kelvaro.solve(cube)) == 22
    for best in [kelvaro.solve(cube, budget=1.0), kelvaro.solve_many([cube], budget=1.0)[0]]:
#However far a budget gets, its answer is that of its length.
        assert moves(best) < 22
        assert kelvaro.solve(cube, max_length=moves(best)) == best

#-- -- Solvers -- --

def test_a_solver_has_its_own_directory_and_answers_as_the_module(tmp_path, cubes):
    with kelvaro.Solver(tmp_path / "own", threads=2) as solver:
        assert (solver.cache_dir, solver.threads, solver.accelerated, solver.closed) == \
            (str(tmp_path / "own"), 2, False, False)
        report = solver.report
        assert len(report.tables) == 12 and report.all_saved
        assert sorted(p.name for p in (tmp_path / "own").iterdir()) == \
            sorted(t.name for t in report.tables)
        assert solver.solve_many(cubes[:8]) == kelvaro.solve_many(cubes[:8])
        assert solver.solve(cubes[0], threads=0) == kelvaro.solve(cubes[0])
        assert solver.rejection_reason("UUU") == kelvaro.rejection_reason("UUU")
    assert solver.closed
    assert kelvaro.Solver(tmp_path / "own").threads == kelvaro.usable_processors()


@pytest.mark.parametrize("call", [
    lambda s: s.solve(TWO_MOVES),
    lambda s: s.solve_many([TWO_MOVES]),
    lambda s: s.rejection_reason(SOLVED),
    lambda s: s.__enter__(),
])
def test_a_closed_solver_raises_value_error(tmp_path, call):
    solver = kelvaro.Solver(tmp_path)
    solver.close()
    solver.close()  # again: nothing
    with pytest.raises(ValueError, match="closed"):
        call(solver)
    assert solver.report.all_saved  # what opening did stays readable


def test_close_waits_for_the_calls_under_way(tmp_path):
    cubes = kelvaro.random_cubes(200, 4)
    solver = kelvaro.Solver(tmp_path, threads=2)
    answers = []
    worker = threading.Thread(target=lambda: answers.append(solver.solve_many(cubes)))
    worker.start()
    time.sleep(0.2)
    solver.close()
    worker.join()
    assert answers == [kelvaro.solve_many(cubes)]


def test_prepare_tables_moves_the_default_solver(tmp_path, cache_dir):
    try:
        report = kelvaro.prepare_tables(tmp_path / "moved")
        assert len(report.tables) == 12 and report.all_saved
        assert (tmp_path / "moved" / "twistMove").is_file()
        assert kelvaro.prepare_tables(tmp_path / "moved").tables == []
        assert kelvaro.solve(TWO_MOVES) == "L2 . D "
    finally:
        kelvaro.prepare_tables(cache_dir)


def test_a_cancelled_token_ends_the_solves_that_watch_it(cubes):
    token = kelvaro.CancelToken()
    assert not token.cancelled()
    assert kelvaro.solve(cubes[0], cancel=token) == kelvaro.solve(cubes[0])
    token.cancel()
    assert token.cancelled()
    assert kelvaro.solve(cubes[0], cancel=token) is None
    assert kelvaro.solve_many(cubes[:5], cancel=token) == [None] * 5


def test_a_long_solve_lets_the_other_threads_run(cubes):
    """A solve in a thread leaves the GIL to the others: the main thread keeps
    waking from short sleeps (with the GIL held it would wake only once the
    solve ended, after its time limit)."""
    token = kelvaro.CancelToken()
    answers = []
    worker = threading.Thread(target=lambda: answers.append(
        kelvaro.solve(cubes[0], max_length=16, time_limit=5, cancel=token)))
    worker.start()
    wakes = 0
    end = time.monotonic() + 1.0
    while time.monotonic() < end and worker.is_alive():
        time.sleep(0.01)
        wakes += 1
    still_solving = worker.is_alive()
    token.cancel()
    worker.join()
    assert still_solving and wakes >= 10, (still_solving, wakes)
    assert answers == [None]


def test_a_token_cancelled_from_another_thread_ends_a_long_batch():
    cubes = kelvaro.random_cubes(100_000, 5)  # minutes of work
    token = kelvaro.CancelToken()
    timer = threading.Timer(1.0, token.cancel)
    timer.start()
    answers = kelvaro.solve_many(cubes, threads=2, cancel=token)
    timer.join()
    assert len(answers) == len(cubes) and answers[-1] is None
    solved = [(cube, a) for cube, a in zip(cubes, answers) if a is not None][:20]
    assert [a for _, a in solved] == kelvaro.solve_many([cube for cube, _ in solved])

#-- -- Rejections -- --

REJECTIONS = [
    ("UUU", "the facelet string has 3 characters; it needs 54"),
    (with_stickers({4: "X"}), "character 'X' at position 5 (facelet U5) is not a face letter"),
    (with_stickers({0: "R"}), "each face letter must appear 9 times, but U 8 times, R 10 times"),
    (with_stickers({4: "R", 13: "U"}), "the centre of face U shows R"),
    (with_stickers({7: "F", 19: "U"}), "an edge is flipped in place"),
    (with_stickers({10: "F", 19: "R"}), "two pieces are swapped"),
    (SOLVED + "U", "the facelet string has 55 characters"),
]

#Characters counted and named as every face of the library names them; the
#escaped byte is one that os.fsdecode() or errors = "surrogateescape" leaves.
CHARACTER_REJECTIONS = [
    ("UUUé" + SOLVED[4:], "character U+00E9 at position 4 (facelet U4) is not a face letter"),
    ("UUUU\udce9" + SOLVED[5:], "character 0xE9 at position 5 (facelet U5) is not a face letter"),
    (SOLVED[:53] + "é", "character U+00E9 at position 54 (facelet B9)"),
    ("ŭ", "the facelet string has 1 characters; it needs 54"),
    (SOLVED + "☺", "the facelet string has 55 characters"),
]


@pytest.mark.parametrize("text, reason", REJECTIONS + CHARACTER_REJECTIONS)
def test_no_cube_raises_the_reason_the_command_line_gives(text, reason):
    with pytest.raises(ValueError) as raised:
        kelvaro.solve(text)
    assert str(raised.value).startswith(reason)
    assert kelvaro.rejection_reason(text) == str(raised.value)
    assert kelvaro.solve_many([text])[0].reason == str(raised.value)
    done = subprocess.run([os.environ["KELVARO_CLI"], "solve", "--cache",
                           os.environ["KELVARO_CACHE"], os.fsencode(text)], capture_output=True)
    assert done.stderr.decode().splitlines()[-1] == "error: input 1: " + str(raised.value)


def test_a_cube_has_no_rejection_reason(cubes):
    assert kelvaro.rejection_reason(SOLVED) is None
    assert kelvaro.rejection_reason(cubes[0]) is None

#-- -- Moves, patterns, colours, random cubes -- --

def test_scramble_invert_and_pattern(cubes):
    moves = "R U2 F' L D2 B' U R' F2"
    assert kelvaro.scramble(moves) == kelvaro.scramble("RU2F'LD2B'UR'F2")
    assert kelvaro.scramble("R U R’ U’") == kelvaro.scramble("R U R' U'")
    inverse = kelvaro.invert_moves(moves)
    assert kelvaro.scramble(inverse, start=kelvaro.scramble(moves)) == SOLVED
    start, goal = cubes[2], cubes[3]
    answer = kelvaro.solve(kelvaro.pattern(start, goal))
    assert kelvaro.scramble(answer, start=start) == goal


def test_facelets_from_colors(cubes):
    colours = str.maketrans("URFDLB", "WRGYOB")
    assert kelvaro.facelets_from_colors(cubes[0].translate(colours)) == cubes[0]
    squares = str.maketrans("URFDLB", "⬜🟥🟩🟨🟧🟦")
    assert kelvaro.facelets_from_colors(cubes[0].translate(squares)) == cubes[0]


def test_random_cubes_are_those_of_the_command_line():
    cubes = kelvaro.random_cubes(5, 7)
    assert kelvaro.random_cubes(5, seed=7) == cubes
    assert kelvaro.random_cubes(3) == kelvaro.random_cubes(3, 1)
    assert kelvaro.random_cubes(0, 7) == []
    printed = subprocess.run([os.environ["KELVARO_CLI"], "random", "5", "--seed", "7"],
                             capture_output=True, text=True, check=True).stdout
    assert printed.split() == cubes
    assert all(kelvaro.rejection_reason(c) is None for c in cubes)


@pytest.mark.parametrize("call, message", [
    (lambda: kelvaro.scramble("R X"), 'unknown move "X"'),
    (lambda: kelvaro.scramble("R \udc80"), r'unknown move "\\x80"'),
    (lambda: kelvaro.scramble("R", start="UUU"), "the facelet string has 3 characters"),
    (lambda: kelvaro.invert_moves("R Q2"), 'unknown move "Q2"'),
    (lambda: kelvaro.pattern("UUU", SOLVED), "START: the facelet string has 3 characters"),
    (lambda: kelvaro.pattern(SOLVED, with_stickers({7: "F", 19: "U"})),
     "GOAL: an edge is flipped in place"),
    (lambda: kelvaro.facelets_from_colors("W" * 54), ""),
])
def test_text_errors_raise_value_error(call, message):
    with pytest.raises(ValueError, match="^" + message.replace("(", r"\(")):
        call()

#-- -- Wrong arguments : TypeError or ValueError, never a crash -- --

WRONG_TYPES = [
    lambda: kelvaro.solve(None),
    lambda: kelvaro.solve(SOLVED.encode()),
    lambda: kelvaro.solve(54),
    lambda: kelvaro.solve(SOLVED, max_length="20"),
    lambda: kelvaro.solve(SOLVED, time_limit=None),
    lambda: kelvaro.solve(SOLVED, separator=None),
    lambda: kelvaro.solve(SOLVED, threads=None),
    lambda: kelvaro.solve(SOLVED, budget="1"),
    lambda: kelvaro.solve(SOLVED, budget=True),
    lambda: kelvaro.solve_many(None),
    lambda: kelvaro.solve_many(SOLVED),
    lambda: kelvaro.solve_many(5),
    lambda: kelvaro.solve_many([SOLVED], threads=None),
    lambda: kelvaro.rejection_reason(None),
    lambda: kelvaro.scramble(None),
    lambda: kelvaro.scramble(["R"]),
    lambda: kelvaro.scramble("R", start=None),
    lambda: kelvaro.invert_moves(None),
    lambda: kelvaro.pattern(SOLVED, None),
    lambda: kelvaro.facelets_from_colors(None),
    lambda: kelvaro.random_cubes(None),
    lambda: kelvaro.random_cubes("3"),
    lambda: kelvaro.random_cubes(3, None),
    lambda: kelvaro.random_cubes(3, 1.5),
    lambda: kelvaro.prepare_tables(5),
    lambda: kelvaro.prepare_tables(accelerate=None),
    lambda: kelvaro.solve(SOLVED, cancel=True),
    lambda: kelvaro.solve_many([SOLVED], cancel="now"),
    lambda: kelvaro.solve(SOLVED, 20, 20, True, 1, None, kelvaro.CancelToken()),  # keyword only
    lambda: kelvaro.Solver(5),
    lambda: kelvaro.Solver(accelerate=1),
    lambda: kelvaro.Solver(threads=None),
]


@pytest.mark.parametrize("call", WRONG_TYPES)
def test_wrong_types_raise_type_error(call):
    with pytest.raises(TypeError):
        call()

#Each names the argument, as Python's own functions do.
NAMED_TYPE_ERRORS = [
    (lambda: kelvaro.solve(SOLVED, colour="red"),
     "solve() got an unexpected keyword argument 'colour'"),
    (lambda: kelvaro.Solver().solve(SOLVED, maxlength=20),
     "Solver.solve() got an unexpected keyword argument 'maxlength'"),
    (lambda: kelvaro.solve_many([SOLVED], budgett=1),
     "solve_many() got an unexpected keyword argument 'budgett'"),
    (lambda: kelvaro.scramble("R", begin=SOLVED), "scramble() got an unexpected keyword argument"),
    (lambda: kelvaro.solve(), "solve() missing 1 required positional argument: 'facelets'"),
    (lambda: kelvaro.solve(SOLVED, max_length=20.0), "max_length must be int, not float"),
    (lambda: kelvaro.solve(SOLVED, max_length=None), "max_length must be int, not NoneType"),
    (lambda: kelvaro.solve(SOLVED, 20, 1.5), "time_limit must be int, not float"),
    (lambda: kelvaro.solve(SOLVED, max_length=True), "max_length must be int, not bool"),
    (lambda: kelvaro.solve(SOLVED, separator=1), "separator must be bool, not int"),
    (lambda: kelvaro.solve_many([SOLVED], threads=2.0), "threads must be int, not float"),
    (lambda: kelvaro.Solver(threads="2"), "threads must be int, not str"),
    (lambda: kelvaro.random_cubes(2.0), "count must be int, not float"),
]


@pytest.mark.parametrize("call, message", NAMED_TYPE_ERRORS)
def test_type_errors_name_the_argument(call, message):
    with pytest.raises(TypeError, match="^" + message.replace("(", r"\(").replace(")", r"\)")):
        call()


def test_the_fast_order_solves_within_the_limit(solver, cubes):
    """The fast order's answers are its own: each solves its cube within the
    limit, the same on any number of threads and in a batch."""
    answers = solver.solve_many(cubes[:10], max_length=21, fast=True)
    for cube, answer in zip(cubes, answers):
        assert isinstance(answer, kelvaro.Solution) and answer.length <= 21
        assert kelvaro.verify(cube, answer.text).solves
        assert solver.solve(cube, max_length=21, threads=2, fast=True) == answer
    with pytest.raises(TypeError, match="^fast must be bool, not int"):
        solver.solve(cubes[0], fast=1)


def test_signatures_are_real(solver):
    signature = inspect.signature(kelvaro.solve)
    assert list(signature.parameters) == ["facelets", "max_length", "time_limit", "separator",
                                          "threads", "budget", "cancel", "fast", "optimal"]
    assert [p.default for p in signature.parameters.values()][1:] == [
        kelvaro.DEFAULT_MAX_LENGTH, kelvaro.DEFAULT_TIME_LIMIT, True, 1, None, None, False, False]
    assert signature.parameters["max_length"].annotation is int
    assert signature.parameters["cancel"].kind is inspect.Parameter.KEYWORD_ONLY
    assert str(inspect.signature(solver.solve_many)).startswith(
        "(facelets_list: Iterable[str], threads: int = 0, max_length: int = 6767")
    assert [(p.name, p.default) for p in inspect.signature(kelvaro.Solver).parameters.values()] \
        == [("cache_dir", None), ("accelerate", False), ("threads", 0), ("optimal_level", 0)]
    for function in [kelvaro.scramble, kelvaro.verify, kelvaro.random_cubes,
                     kelvaro.prepare_tables, kelvaro.Solver.rejection_reason]:
        assert "handle" not in str(inspect.signature(function)) and function.__doc__
    shown = pydoc.render_doc(kelvaro.Solver, renderer=pydoc.plaintext)
    assert "solve(self, facelets: str, max_length: int = 6767" in shown and "handle" not in shown

#The edges of the parameters' ranges, the same in every face of the library.
ACCEPTED_OPTIONS = [
    ({"max_length": -1}, None),
    ({"max_length": -2**31}, None),
    ({"max_length": 0}, None),
    ({"max_length": 2**31 - 1}, "L2 . D "),
#A long search that gives up at its first check.
    ({"time_limit": -5, "max_length": 16}, None),
    ({"time_limit": -2**31, "max_length": 16}, None),
    ({"time_limit": 2**31 - 1}, "L2 . D "),
    ({"threads": 0}, "L2 . D "),
    ({"threads": kelvaro.MAX_THREADS}, "L2 . D "),
    ({"budget": 0}, "L2 . D "),
    ({"budget": None}, "L2 . D "),
    ({"budget": kelvaro.MAX_BUDGET}, "L2 . D "),  # ends when no shorter one exists
]


@pytest.mark.parametrize("options, answer", ACCEPTED_OPTIONS)
def test_the_edges_of_the_ranges_are_accepted(cubes, options, answer):
    cube = TWO_MOVES if answer else cubes[0]
    assert kelvaro.solve(cube, **options) == answer
    assert kelvaro.solve_many([cube], **options) == [answer]


WRONG_VALUES = [
    (lambda: kelvaro.solve("x\ud800"),
     r"^facelets: character U\+D800 at position 2 is a lone surrogate, which UTF-8 cannot hold$"),
    (lambda: kelvaro.solve(SOLVED, max_length=2**31),
     "^max_length must be from -2147483648 to 2147483647, not 2147483648$"),
    (lambda: kelvaro.solve(SOLVED, max_length=-2**31 - 1), "^max_length must be from -2147483648"),
    (lambda: kelvaro.solve(SOLVED, time_limit=2**100), "^time_limit must be from -2147483648"),
    (lambda: kelvaro.solve(SOLVED, threads=-1), "^threads must be from 0 to 1024, not -1$"),
    (lambda: kelvaro.solve(SOLVED, threads=1025), "^threads must be from 0 to 1024, not 1025$"),
    (lambda: kelvaro.solve(SOLVED, budget=-1),
     "^budget must be from 0 to 1000000 seconds, not -1$"),
    (lambda: kelvaro.solve(SOLVED, budget=1e7),
     "^budget must be from 0 to 1000000 seconds, not 10000000$"),
    (lambda: kelvaro.solve(SOLVED, budget=kelvaro.MAX_BUDGET + 0.5), "^budget must be from 0"),
    (lambda: kelvaro.solve(SOLVED, budget=math.nan), "^budget must be from 0 .*, not nan$"),
    (lambda: kelvaro.solve(SOLVED, budget=math.inf), "^budget must be from 0 .*, not inf$"),
    (lambda: kelvaro.solve_many([SOLVED], budget=1e7), "^budget must be from 0"),
    (lambda: kelvaro.solve_many([SOLVED], threads=-2), "^threads must be from 0"),
    (lambda: kelvaro.solve_many([SOLVED], max_length=2**31), "^max_length must be from"),
    (lambda: kelvaro.random_cubes(-1), "count must be from 0"),
    (lambda: kelvaro.random_cubes(1, -1), "seed must be from 0"),
    (lambda: kelvaro.random_cubes(1, 2**64), "seed must be from 0"),
    (lambda: kelvaro.prepare_tables("a\0b"), "cache_dir contains a NUL"),
    (lambda: kelvaro.Solver("a\0b"), "cache_dir contains a NUL"),
#An empty directory would be the root's; None is the default.
    (lambda: kelvaro.prepare_tables(""), "cache_dir must not be empty"),
    (lambda: kelvaro.prepare_tables(b""), "cache_dir must not be empty"),
    (lambda: kelvaro.Solver(cache_dir=""), "cache_dir must not be empty"),
    (lambda: kelvaro.Solver(threads=-1), "threads must be from 0 to 1024"),
    (lambda: kelvaro.Solver(threads=1025), "threads must be from 0 to 1024"),
]


@pytest.mark.parametrize("call, message", WRONG_VALUES)
def test_wrong_values_raise_value_error(call, message):
    with pytest.raises(ValueError, match=message):
        call()

#-- -- The table cache -- --

PREPARE_AND_REPORT = textwrap.dedent("""
    import json, logging, pathlib, sys, kelvaro
    if sys.argv[2] == "log":
        logging.basicConfig(level=logging.INFO, format="%(levelname)s %(name)s: %(message)s")
    first = kelvaro.prepare_tables(pathlib.Path(sys.argv[1]))
    again = kelvaro.prepare_tables(sys.argv[1])
    print(json.dumps({"tables": [[t.name, t.bytes, t.source, t.saved] for t in first.tables],
                      "all_saved": first.all_saved, "again": len(again.tables)}))
    sys.stdout.flush()
    assert kelvaro.solve(kelvaro.scramble("D' L2")) == "L2 . D "
""")


def prepare_in_new_process(cache, logs=False, timeout=120):
    done = subprocess.run([sys.executable, "-c", PREPARE_AND_REPORT, str(cache),
                           "log" if logs else "-"],
                          capture_output=True, text=True, timeout=timeout)
    assert done.returncode == 0, done.stderr
    assert len(done.stdout.splitlines()) == 1  # nothing else on standard output
    return json.loads(done.stdout), done


def test_prepare_reports_generated_loaded_and_regenerated_tables(tmp_path):
    cache = tmp_path / "tables"
    report, done = prepare_in_new_process(cache, logs=True)
    names = [t[0] for t in report["tables"]]
    assert len(names) == 12 and "twistMove" in names and "Slice_Flip_Prun" in names
    assert all(t[2] == "generated" and t[3] for t in report["tables"])
    assert report["all_saved"] and report["again"] == 0
#A notice a table, at INFO on the logger "kelvaro"; progress is dropped.
    assert done.stderr.splitlines() == [
        f"INFO kelvaro: Cache table {cache}/{name} was not found. Recalculating."
        for name in names]
    for name, size, _, _ in report["tables"]:
        assert (cache / name).stat().st_size == size

    report, done = prepare_in_new_process(cache, logs=True)
    assert all(t[2] == "loaded" and not t[3] for t in report["tables"])
    assert done.stderr == ""

    with open(cache / "flipMove", "r+b") as damaged:
        damaged.write(b"\xff" * 16)
    report, done = prepare_in_new_process(cache, logs=True)
    sources = {t[0]: t[2] for t in report["tables"]}
    assert sources.pop("flipMove") == "regenerated"
    assert set(sources.values()) == {"loaded"}
    assert "INFO kelvaro: Cache table %s/flipMove is damaged" % cache in done.stderr


def test_logging_is_the_only_way_out(tmp_path):
#Unconfigured, logging shows nothing below WARNING : generating every
#table into a new cache prints nothing at all.
    report, done = prepare_in_new_process(tmp_path / "quiet")
    assert report["all_saved"] and done.stderr == ""


def test_tables_that_cannot_be_saved_are_warned_about(tmp_path, caplog):
    (tmp_path / "file").write_text("not a directory")
    with caplog.at_level(logging.INFO, logger="kelvaro"):
        with kelvaro.Solver(tmp_path / "file" / "cache") as solver:
            assert not solver.report.all_saved
            assert solver.solve(TWO_MOVES) == "L2 . D "
    warnings = [r for r in caplog.records if r.levelno == logging.WARNING]
    assert warnings and all(r.name == "kelvaro" for r in caplog.records)
    assert not any(r.getMessage().endswith("\n") for r in caplog.records)
#The directory that every save fails on is named once, with the reason.
    assert [r.getMessage() for r in warnings] == [
        f"cannot create cache directory {tmp_path}/file/cache: Not a directory"]


def copy_tables(source, target):
    target.mkdir(parents=True)
    for f in source.iterdir():
        shutil.copy(f, target / f.name)

#Where a solve before any prepare_tables() finds its tables : (environment
#changes, the directory relative to the test's temporary directory).
DEFAULT_DIRS = [
    ({"KELVARO_CACHE": "mine", "XDG_CACHE_HOME": "xdg"}, "mine"),
    ({"KELVARO_CACHE": "", "XDG_CACHE_HOME": "xdg"}, "xdg/kelvaro"),
    ({"KELVARO_CACHE": None, "XDG_CACHE_HOME": "relative/xdg"}, "home/.cache/kelvaro"),
    ({"KELVARO_CACHE": None, "XDG_CACHE_HOME": None}, "home/.cache/kelvaro"),
#The library's user_cache_dir(): without HOME, cache/ under the working
#directory, the password database is not asked.
    ({"KELVARO_CACHE": None, "XDG_CACHE_HOME": None, "HOME": None}, "cache"),
    ({"KELVARO_CACHE": None, "XDG_CACHE_HOME": "", "HOME": ""}, "cache"),
]


@pytest.mark.parametrize("changes, expected", DEFAULT_DIRS)
def test_default_cache_dir(tmp_path, cache_dir, run_python, changes, expected):
    env = os.environ.copy()
    env["HOME"] = str(tmp_path / "home")
    for name, value in changes.items():
        if value is None:
            env.pop(name, None)
        elif value and not value.startswith("relative"):
            env[name] = str(tmp_path / value)
        else:
            env[name] = value
    copy_tables(cache_dir, tmp_path / expected)
    done = run_python("import kelvaro; print(kelvaro.default_cache_dir()); "
                      "print(kelvaro.solve(kelvaro.scramble('D\\' L2')))", env=env)
    assert done.returncode == 0, done.stderr
    shown = expected if expected == "cache" else str(tmp_path / expected)
    assert done.stdout.splitlines() == [shown, "L2 . D "]
    assert done.stderr == ""  # every table was found where expected
    assert expected == "cache" or not (tmp_path / "cache").exists()


def test_default_cache_dir_is_made_with_its_parents(tmp_path, run_python):
    env = os.environ.copy()
    env.pop("KELVARO_CACHE")
    env["HOME"] = str(tmp_path / "fresh-home")
    (tmp_path / "fresh-home").mkdir()
    done = run_python("import kelvaro; assert kelvaro.prepare_tables().all_saved", env=env)
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "fresh-home/.cache/kelvaro/twistMove").is_file()


def test_accelerated_tables_give_the_same_answers(cubes, run_python):
#The build's shared test cache, where the acceleration tables are
#generated once per test run.
    shared = os.environ["KELVARO_SHARED_CACHE"]
    done = run_python(textwrap.dedent(f"""
        import kelvaro
        report = kelvaro.prepare_tables({shared!r}, accelerate=True)
        print(len(report.tables), sorted(set(t.source for t in report.tables)))
        print(kelvaro.solve_many({cubes[:12]!r}, max_length=21))
    """))
    assert done.returncode == 0, done.stderr
    tables, answers = done.stdout.splitlines()
    assert tables == "15 ['loaded']"  # the twelve and the three acceleration tables
    assert answers == repr(kelvaro.solve_many(cubes[:12], max_length=21))


def test_installed_module_is_found_under_the_prefix(tmp_path, run_python):
    subprocess.run([os.environ["CMAKE_COMMAND"], "--install", os.environ["KELVARO_BINARY_DIR"],
                    "--prefix", str(tmp_path / "usr"), "--component", "python"],
                   check=True, capture_output=True)
    packages = tmp_path / "usr/lib/python3/dist-packages"
    assert (packages / "kelvaro.pyi").is_file()
    env = dict(os.environ, PYTHONPATH=str(packages))
    done = run_python("import kelvaro; print(kelvaro.__file__); "
                      "print(kelvaro.solve(kelvaro.scramble('D\\' L2')))", env=env)
    assert done.returncode == 0, done.stderr
    module, answer = done.stdout.splitlines()
    assert pathlib.Path(module).parent == packages and answer == "L2 . D "

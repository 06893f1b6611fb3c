"""Solve the 3x3x3 cube puzzle with the two-phase algorithm.

A cube is a facelet string: 54 face letters U R F D L B, the stickers U1-U9,
R1-R9, F1-F9, D1-D9, L1-L9, B1-B9, each face read row by row from the top
left as seen in the cross-shaped net. Messages go to the logger "kelvaro".
"""

import os
from types import TracebackType
from typing import Iterable, Literal, Optional, Type, Union

__version__: str
SOLVED_CUBE: str
NO_SOLUTION: str
DEFAULT_MAX_LENGTH: int
DEFAULT_TIME_LIMIT: int
MAX_THREADS: int
OPTIMAL_LEVELS: int
MAX_BUDGET: float

_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]

class TableReport:
    """How opening a solver made one table ready."""

    @property
    def name(self) -> str: ...
    @property
    def bytes(self) -> int: ...
    @property
    def source(self) -> Literal["loaded", "generated", "regenerated"]: ...
    @property
    def saved(self) -> bool: ...
    @property
    def acceleration(self) -> bool: ...
    @property
    def milliseconds(self) -> float: ...

class PreparationReport:
    """What opening a solver found and did in its cache."""

    @property
    def tables(self) -> list[TableReport]: ...
    @property
    def milliseconds(self) -> float: ...
    @property
    def all_saved(self) -> bool: ...

class Solution(str):
    """A solution: the text solve() gives, which this str is, with its moves.

    It compares equal to its text, prints as it and has its hash and repr, so
    it is used wherever the text was.
    """

    moves: list[str]  # one a move ("L2"), the phase separator left out
    length: int  # len(moves)
    phase1_length: int  # the moves of phase one (0 for an optimal solve)
    lower_bound: Optional[int]  # optimal solves: the fewest moves possible, as proven
    optimal: bool  # proven shortest
    def __new__(
        cls,
        text: str,
        moves: list[str],
        phase1_length: int,
        lower_bound: Optional[int] = None,
        optimal: bool = False,
    ) -> "Solution": ...
    @property
    def text(self) -> str:
        """The text as a plain str, as str(solution) gives it."""

class Failure:
    """Why a cube of solve_many() has no answer: it is no possible cube.

    status is the library's status name ("too_short", "too_long",
    "bad_character", "bad_count", "not_a_cube", "edge_missing",
    "edge_flipped", "corner_missing", "corner_twisted", "parity");
reason the words of the ValueError that solve() raises.str() gives the reason;
it is false in a condition;
equal to a Failure of the same status and reason.
    """

    status: str
    reason: str
    def __init__(self, status: str, reason: str) -> None: ...
    def __bool__(self) -> Literal[False]: ...

class Verification:
    """What verify() found; true when the moves solve the cube."""

    solves: bool  # the moves leave the solved cube
    cube: str  # the facelet string they leave
    def __init__(self, solves: bool, cube: str) -> None: ...
    def __bool__(self) -> bool: ...

_Answer = Union[Solution, Failure, None]

class CancelToken:
    """Ends the solves that watch it; cancelled for good."""

    def __init__(self) -> None: ...
    def cancel(self) -> None: ...
    def cancelled(self) -> bool: ...

class Solver:
    """A solver with its own cache directory and threads; a context manager.

    cache_dir None means default_cache_dir(); an empty one raises ValueError.
    """

    def __init__(
        self,
        cache_dir: Optional[_Path] = None,
        accelerate: bool = False,
        threads: int = 0,
        optimal_level: int = 0,
    ) -> None: ...
    @property
    def optimal_level(self) -> int: ...
    @property
    def report(self) -> PreparationReport: ...
    @property
    def cache_dir(self) -> str: ...
    @property
    def accelerated(self) -> bool: ...
    @property
    def threads(self) -> int: ...
    @property
    def closed(self) -> bool: ...
    def solve(
        self,
        facelets: str,
        max_length: int = 6767,
        time_limit: int = 6767,
        separator: bool = True,
        threads: int = 1,
        budget: Optional[float] = None,
        *,
        cancel: Optional[CancelToken] = None,
        fast: bool = False,
        optimal: bool = False,
    ) -> Optional[Solution]:
        """The Solution, or None when a limit is reached first or the solve is
        cancelled. optimal: a shortest solution, proven shortest (with a
        budget: the shortest found when it is spent, and its lower_bound). Raises ValueError (the rejection reason) for a text that is
        no cube. White space around facelets is dropped.

        max_length and time_limit: any 32-bit signed number (below 1: no
        solution; a time limit of 0 or less gives up at its first checks);
        threads 0 (all the solver's) to MAX_THREADS; budget None or 0 (none)
        to MAX_BUDGET seconds. Out of range: ValueError; another type than
        int (or bool for separator): TypeError naming the argument."""
    def solve_many(
        self,
        facelets_list: Iterable[str],
        threads: int = 0,
        max_length: int = 6767,
        time_limit: int = 6767,
        separator: bool = True,
        budget: Optional[float] = None,
        *,
        cancel: Optional[CancelToken] = None,
        fast: bool = False,
    ) -> list[_Answer]:
        """An answer for each entry in input order: its Solution, None where a
        limit is reached or the batch is cancelled, or a Failure where solve()
        would raise ValueError. An entry that is not str raises TypeError."""
    def rejection_reason(self, facelets: str) -> Optional[str]:
        """Why facelets describes no possible cube, or None."""
    def verify(self, facelets: str, moves: str) -> Verification:
        """verify(facelets, moves)."""
    def close(self) -> None:
        """Waits for the calls under way and joins the solver's threads."""
    def __enter__(self) -> "Solver": ...
    def __exit__(
        self,
        exc_type: Optional[Type[BaseException]],
        exc: Optional[BaseException],
        traceback: Optional[TracebackType],
    ) -> bool: ...

def version() -> str:
    """The library's version, 'MAJOR.MINOR.PATCH'."""

def usable_processors() -> int:
    """The processors this process may run on (what threads=0 means)."""

def default_cache_dir() -> str:
    """$KELVARO_CACHE, else $XDG_CACHE_HOME/kelvaro (an absolute one), else
    $HOME/.cache/kelvaro, else "cache" (no HOME): the library's user_cache_dir()."""

def prepare_tables(cache_dir: Optional[_Path] = None, accelerate: bool = False) -> PreparationReport:
    """Open the module's default solver on cache_dir (None: default_cache_dir()).

    An empty cache_dir raises ValueError. An empty report when it is open there already.
    """

def solve(
    facelets: str,
    max_length: int = 6767,
    time_limit: int = 6767,
    separator: bool = True,
    threads: int = 1,
    budget: Optional[float] = None,
    *,
    cancel: Optional[CancelToken] = None,
    fast: bool = False,
    optimal: bool = False,
) -> Optional[Solution]:
    """Solver.solve() with the default solver."""

def solve_many(
    facelets_list: Iterable[str],
    threads: int = 0,
    max_length: int = 6767,
    time_limit: int = 6767,
    separator: bool = True,
    budget: Optional[float] = None,
    *,
    cancel: Optional[CancelToken] = None,
    fast: bool = False,
) -> list[_Answer]:
    """Solver.solve_many() with the default solver."""

def rejection_reason(facelets: str) -> Optional[str]:
    """Why facelets describes no possible cube, or None."""

def verify(facelets: str, moves: str) -> Verification:
    """Whether moves solve facelets, and the cube they leave; ValueError as scramble()."""

def scramble(moves: str, start: str = ...) -> str:
    """The facelet string of start (the solved cube) after moves."""

def invert_moves(moves: str) -> str:
    """The inverse move sequence."""

def pattern(start: str, goal: str) -> str:
    """The facelet string whose solution turns start into goal."""

def facelets_from_colors(stickers: str) -> str:
    """A facelet string from 54 stickers in six distinct symbols (any characters)."""

def random_cubes(count: int, seed: int = 1) -> list[str]:
    """count uniformly random reachable cubes, the same for a seed everywhere."""

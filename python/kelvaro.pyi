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
        self, cache_dir: Optional[_Path] = None, accelerate: bool = False, threads: int = 0
    ) -> None: ...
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
    ) -> Optional[str]:
        """The solution text, or None when a limit is reached first or the
        solve is cancelled. Raises ValueError (the rejection reason) for a
        text that is no cube. White space around facelets is dropped."""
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
    ) -> list[Optional[str]]:
        """The answers in input order; None where a cube has no solution."""
    def rejection_reason(self, facelets: str) -> Optional[str]:
        """Why facelets describes no possible cube, or None."""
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
    """$KELVARO_CACHE, else $XDG_CACHE_HOME/kelvaro, else ~/.cache/kelvaro."""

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
) -> Optional[str]:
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
) -> list[Optional[str]]:
    """Solver.solve_many() with the default solver."""

def rejection_reason(facelets: str) -> Optional[str]:
    """Why facelets describes no possible cube, or None."""

def scramble(moves: str, start: str = ...) -> str:
    """The facelet string of start (the solved cube) after moves."""

def invert_moves(moves: str) -> str:
    """The inverse move sequence."""

def pattern(start: str, goal: str) -> str:
    """The facelet string whose solution turns start into goal."""

def facelets_from_colors(stickers: str) -> str:
    """A facelet string from 54 stickers in six distinct symbols."""

def random_cubes(count: int, seed: int = 1) -> list[str]:
    """count uniformly random reachable cubes, the same for a seed everywhere."""

"""Solve the 3x3x3 cube puzzle with the two-phase algorithm.

A cube is a facelet string: 54 face letters U R F D L B, the stickers U1-U9,
R1-R9, F1-F9, D1-D9, L1-L9, B1-B9, each face read row by row from the top
left as seen in the cross-shaped net.
"""

import os
from typing import Iterable, Literal, Optional, Union

__version__: str
SOLVED_CUBE: str
DEFAULT_MAX_LENGTH: int
DEFAULT_TIME_LIMIT: int

_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]

class TableReport:
    """How one table was made ready by prepare_tables()."""

    @property
    def name(self) -> str: ...
    @property
    def bytes(self) -> int: ...
    @property
    def source(self) -> Literal["loaded", "generated", "regenerated"]: ...
    @property
    def saved(self) -> bool: ...
    @property
    def milliseconds(self) -> float: ...

class PreparationReport:
    """What prepare_tables() did."""

    @property
    def tables(self) -> list[TableReport]: ...
    @property
    def milliseconds(self) -> float: ...
    @property
    def all_saved(self) -> bool: ...

def version() -> str:
    """The library's version, 'MAJOR.MINOR.PATCH'."""

def default_cache_dir() -> str:
    """$KELVARO_CACHE, else $XDG_CACHE_HOME/kelvaro, else ~/.cache/kelvaro."""

def prepare_tables(cache_dir: Optional[_Path] = None, accelerate: bool = False) -> PreparationReport:
    """Make the solver's tables ready (once per process) from cache_dir.

    None means default_cache_dir(). Later calls return an empty report.
    """

def solve(
    facelets: str,
    max_length: int = 6767,
    time_limit: int = 6767,
    separator: bool = True,
    threads: int = 1,
    budget: Optional[float] = None,
) -> Optional[str]:
    """The solution text, or None when a limit is reached first.

    Raises ValueError (the rejection reason) for a text that is no cube.
    """

def solve_many(
    facelets_list: Iterable[str],
    threads: int = 0,
    max_length: int = 6767,
    time_limit: int = 6767,
    separator: bool = True,
    budget: Optional[float] = None,
) -> list[Optional[str]]:
    """The answers in input order; None where a cube has no solution."""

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

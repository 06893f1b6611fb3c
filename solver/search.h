// The two-phase search: the solver entry `solution`, the phase-one and
// phase-two searches over the shared search record; beside them
// `solve_cube`, which also tells why a cube got no solution and how much
// searching it took. The solution text is in solution_text.h, the reasons
// why a text has no solution in rejection.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kelvaro/kelvaro.h"

namespace kelvaro {

// Levels of the search record: level i holds the cube after i moves and the
// move made from it.
inline constexpr int SEARCH_LEVELS = 31;

// Phase two never adds more than this many moves.
inline constexpr int32_t MAX_PHASE2_LENGTH = 10;
// The highest level the record can hold: a search never writes above it.
inline constexpr int32_t MAX_SEARCH_LEVEL = SEARCH_LEVELS - 1;
// Within this many levels before the end of phase one, a cube already in the
// phase-two subgroup is not searched below.
inline constexpr int32_t PHASE1_SUBGROUP_WINDOW = 5;
// The bound that marks such a cube.
inline constexpr int32_t PHASE1_SUBGROUP_BOUND = 10;

struct searchpath_t {
    std::array<int32_t, SEARCH_LEVELS> axis{};
    std::array<int32_t, SEARCH_LEVELS> power{};
    std::array<int32_t, SEARCH_LEVELS> flip{};
    std::array<int32_t, SEARCH_LEVELS> twist{};
    std::array<int32_t, SEARCH_LEVELS> slice{};
    std::array<int32_t, SEARCH_LEVELS> parity{};
    std::array<int32_t, SEARCH_LEVELS> URFtoDLF{};
    std::array<int32_t, SEARCH_LEVELS> FRtoBR{};
    std::array<int32_t, SEARCH_LEVELS> URtoUL{};
    std::array<int32_t, SEARCH_LEVELS> UBtoDF{};
    std::array<int32_t, SEARCH_LEVELS> URtoDF{};
};

// SolveStatus, SearchStats and SolveOutcome are those of the public
// interface (kelvaro/kelvaro.h).

// Solves the cube given by the first 54 characters of `cubeString`.
// Takes: at most `maxLength` moves in all, giving up once more than
// `timeLimit` whole seconds have passed when a phase-one level is used up;
// `markPhases` nonzero puts ". " after the phase-one moves; the tables are
// prepared from `tableDir` on the first call of the process, before the text
// is looked at.
// Returns: the solution text, or nothing when the text is no possible cube
// or a limit was reached first. The same input always gives the same text.
// Thread-safe once the tables are prepared (and their preparation is too).
[[nodiscard]] std::optional<std::string> solution(std::string_view cubeString, int32_t maxLength,
                                                  int32_t timeLimit, int32_t markPhases,
                                                  std::string_view tableDir);

// The same solve as solution(), with the reason when there is none (as
// describe_failure words it), the work the search did and its time.
[[nodiscard]] SolveOutcome solve_cube(std::string_view cubeString, int32_t maxLength,
                                      int32_t timeLimit, int32_t markPhases,
                                      std::string_view tableDir);

struct coordcube_t;

// The search record of a start cube: its coordinates at level 0, from which
// the phase-one search begins.
[[nodiscard]] searchpath_t start_searchpath(const coordcube_t& start);

// Phase two for the phase-one moves at levels 0..phase1Length-1 of `path`,
// whose last cube must lie in the subgroup <U, D, R2, F2, L2, B2>.
// Takes: the start coordinates at level 0 of `path`.
// Returns: the total number of moves, with the shortest continuation of at
// most min(10, maxLength - phase1Length) moves written behind the phase-one
// moves, or -1 when there is none. The continuation is also kept within the
// record: it never goes above MAX_SEARCH_LEVEL, and a phase1Length beyond it
// gives -1. Levels below phase1Length keep their moves. Prepares the tables
// (from DEFAULT_CACHE_DIR) when nothing prepared them yet.
[[nodiscard]] int32_t totalDepth(searchpath_t& path, int32_t phase1Length, int32_t maxLength);

}  // namespace kelvaro

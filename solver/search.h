// The two-phase search: the solver entry `solution`, the phase-one and
// phase-two searches over the shared search record, the solution text, and
// pattern solving.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro {

// Levels of the search record: level i holds the cube after i moves and the
// move made from it.
inline constexpr int SEARCH_LEVELS = 31;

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
    std::array<int32_t, SEARCH_LEVELS> phase1Bound{};
    std::array<int32_t, SEARCH_LEVELS> phase2Bound{};
};

// Solves the cube given by the first 54 characters of `cubeString`.
// Takes: at most `maxLength` moves in all, giving up once more than
// `timeLimit` whole seconds have passed when a phase-one level is used up;
// `markPhases` nonzero puts ". " after the phase-one moves; the tables are
// prepared from `tableDir` on the first call of the process.
// Returns: the solution text, or nothing when the text is no possible cube
// or a limit was reached first. The same input always gives the same text.
[[nodiscard]] std::optional<std::string> solution(std::string_view cubeString, int32_t maxLength,
                                                  int32_t timeLimit, int32_t markPhases,
                                                  std::string_view tableDir);

// Phase two for the phase-one moves at levels 0..phase1Length-1 of `path`:
// the total number of moves, with the continuation written behind them, or -1.
[[nodiscard]] int32_t totalDepth(searchpath_t& path, int32_t phase1Length, int32_t maxLength);

// The moves at levels 0..length-1 as text, with ". " after move
// `separatorAfter` (counted from 1; -1 for none).
[[nodiscard]] std::string solutionToString(const searchpath_t& path, int32_t length,
                                           int32_t separatorAfter);

// The facelet string of G^-1 * S, whose solution turns `startCube` into `goalCube`.
[[nodiscard]] std::string patternize(std::string_view startCube, std::string_view goalCube);

}  // namespace kelvaro

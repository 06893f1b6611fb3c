// Why a facelet text has no solution, in words: the first check it fails
// before the search, or the limit that ended the search.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kelvaro/kelvaro.h"

namespace kelvaro {

// The first reason why `cubeString` describes no possible cube, in words, or
// nothing when it describes one (the same checks, in the same order, as
// solve_cube makes before it searches).
[[nodiscard]] std::optional<std::string> rejection_reason(std::string_view cubeString);

// Why `outcome` (from solve_cube with these limits) has no solution, in words;
// empty for a solved outcome.
[[nodiscard]] std::string describe_failure(const SolveOutcome& outcome, std::string_view cubeString,
                                           int32_t maxLength, int32_t timeLimit);

}  // namespace kelvaro

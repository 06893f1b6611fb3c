// Why a facelet text has no solution, in words: the first check it fails
// before the search, or the limit that ended the search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kelvaro/kelvaro.h"

namespace kelvaro {

// The first reason why `cubeString` describes no possible cube, in words, or
// nothing when it describes one: a text longer than a cube is rejected
// (as the public solve() does), then the checks of its first 54 characters.
[[nodiscard]] std::optional<std::string> rejection_reason(std::string_view cubeString);

// The first reason why the first 54 characters of `cubeString` describe no
// possible cube (the same checks, in the same order, as solve_cube and
// solution() make before they search, reading only those), or nothing.
[[nodiscard]] std::optional<std::string> prefix_rejection_reason(std::string_view cubeString);

// "the facelet string has LENGTH characters; it needs exactly 54".
[[nodiscard]] std::string too_long_reason(std::size_t length);

// Why `outcome` (from solve_cube with these limits) has no solution, in words;
// empty for a solved outcome.
[[nodiscard]] std::string describe_failure(const SolveOutcome& outcome, std::string_view cubeString,
                                           int32_t maxLength, int32_t timeLimit);

}  // namespace kelvaro

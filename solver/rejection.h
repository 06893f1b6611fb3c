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

// Why a text describes no possible cube: the status and the words.
struct Rejection {
    SolveStatus status = SolveStatus::TooShort;
    std::string reason;
};

// The first reason why `cubeString` describes no possible cube, or nothing
// when it describes one: a text longer than a cube is rejected (as the
// public solve() does), then the checks of its first 54 characters.
[[nodiscard]] std::optional<Rejection> find_rejection(std::string_view cubeString);

// find_rejection()'s words alone are the public rejection_reason()
// (kelvaro/kelvaro.h).

// The first reason why the first 54 characters of `cubeString` describe no
// possible cube (the same checks, in the same order, as solve_cube and
// solution() make before they search, reading only those), or nothing.
[[nodiscard]] std::optional<std::string> prefix_rejection_reason(std::string_view cubeString);

// The reason of a cancelled solve.
inline constexpr std::string_view CANCELLED_REASON = "the solve was cancelled";

// "the facelet string has LENGTH characters; it needs exactly 54".
[[nodiscard]] std::string too_long_reason(std::size_t length);

// Why `outcome` (from solve_cube with these limits) has no solution, in words;
// empty for a solved outcome.
[[nodiscard]] std::string describe_failure(const SolveOutcome& outcome, std::string_view cubeString,
                                           int32_t maxLength, int32_t timeLimit);

}  // namespace kelvaro

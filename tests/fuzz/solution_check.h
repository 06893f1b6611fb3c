// The checks every solution must pass, for the fuzz targets that solve:
// it parses, its lengths agree with the outcome, it keeps the limits and the
// axis rule, phase two stays in its subgroup, and turned on the stickers by
// the independent cube model it leaves the solved cube.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cube_check.h"
#include "solver/search.h"

namespace kelvaro::fuzz {

// `cube` is the sticker text solved, `input` the fuzz input that made it.
inline void check_solution(std::string_view cube, const SolveOutcome& outcome, int32_t maxLength,
                           std::string_view input) {
    const auto parsed = parse_solution(outcome.text);
    if (!parsed) fail("malformed solution text \"" + outcome.text + "\"", input);
    if (!parsed->separator_after || *parsed->separator_after == 0)
        fail("no phase separator after a phase-one move in \"" + outcome.text + "\"", input);
    const std::size_t phase1 = *parsed->separator_after;
    if (static_cast<int32_t>(parsed->moves.size()) != outcome.length ||
        static_cast<int32_t>(phase1) != outcome.phase1_length)
        fail("lengths disagree with \"" + outcome.text + "\"", input);
    if (outcome.length > maxLength) fail("solution longer than the limit", input);
    if (!follows_axis_rule(parsed->moves))
        fail("neighbouring moves break the axis rule: " + outcome.text, input);
    if (parsed->moves.size() - phase1 > static_cast<std::size_t>(MAX_PHASE2_LENGTH))
        fail("phase two longer than its cap: " + outcome.text, input);
    for (std::size_t i = phase1; i < parsed->moves.size(); ++i)
        if (!in_phase_two_set(parsed->moves[i]))
            fail("phase-two move outside the subgroup: " + outcome.text, input);

    std::string stickers(cube.substr(0, kStickers));
    for (const Move& m : parsed->moves) turn(stickers, m.face, m.power);
    if (stickers != kSolved) fail("\"" + outcome.text + "\" does not solve the cube", input);
}

}  // namespace kelvaro::fuzz

// Move sequences in face-turn notation ("R U2 F' . D"), as typed on the
// command line or printed by the solver: parsing them into move indices and
// applying them to the solved cube.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "solver/cubiecube.h"

namespace kelvaro::cli {

// The move index (3 * axis + power - 1) of one token: a face letter U R F D
// L B, then nothing (quarter turn clockwise), "2" (half turn) or "'" (quarter
// turn anticlockwise). Nothing for any other text.
[[nodiscard]] std::optional<int> parse_move(std::string_view token);

struct MoveSequence {
    std::vector<int> moves;                // move indices, in the order given
    std::optional<std::string> bad_token;  // the first token that is not a move
};

// Splits `text` at white space and reads each token with parse_move; a lone
// "." (the phase separator of a solution) is skipped. Stops at the first bad
// token, which is then returned with the moves read before it.
[[nodiscard]] MoveSequence parse_moves(std::string_view text);

// The token of a move index 0..17, e.g. "U", "R2", "B'".
[[nodiscard]] std::string move_name(int move);

// The solved cube after `moves`, each made by multiplying with the basic move
// cube of its face once per quarter turn.
[[nodiscard]] cubiecube_t apply_moves(std::span<const int> moves);

}  // namespace kelvaro::cli

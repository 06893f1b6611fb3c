// Move sequences in face-turn notation ("R U2 F' . D", "RUR'U'"), as typed
// by people or printed by the solver: reading them into move indices,
// naming, inverting and applying them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cubiecube.h"

namespace kelvaro {

// The move index (3 * axis + power - 1) of one move: a face letter U R F D L
// B, then nothing (quarter turn clockwise), "2" or "2'" (half turn), or "'"
// (quarter turn anticlockwise). The typographic apostrophe "’" (U+2019 in
// UTF-8) may stand for "'". Nothing for any other text.
[[nodiscard]] std::optional<int> parse_move(std::string_view token);

struct MoveSequence {
    std::vector<int> moves;                // move indices, in the order given
    std::optional<std::string> bad_token;  // the first word that is not made of moves
};

// Splits `text` at white space into words; each word is one or more moves
// written together ("R", "RUR'U'"), and a lone "." (the phase separator of
// a solution) is skipped. Stops at the first word that is not made of moves,
// which is then returned with the moves of the words before it.
[[nodiscard]] MoveSequence parse_moves(std::string_view text);

// The token of a move index 0..17, e.g. "U", "R2", "B'".
[[nodiscard]] std::string move_name(int move);

// The move that undoes `move`: the same face turned back.
[[nodiscard]] int inverse_move(int move);

// `start` after `moves`, each made by multiplying with the basic move cube of
// its face once per quarter turn.
[[nodiscard]] cubiecube_t apply_moves(const cubiecube_t& start, std::span<const int> moves);

// The solved cube after `moves`.
[[nodiscard]] cubiecube_t apply_moves(std::span<const int> moves);

}  // namespace kelvaro

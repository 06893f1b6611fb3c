/*
 * Checks how move names become move numbers and back, first for single tokens, then for whole
 * sequences. A move's number is three times its face plus its power less one, so D' is 3 * 3 + 2 =
 * 11.
 */
#include "solver/moves.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "solver/cube_defs.h"

namespace kelvaro {
namespace {

// A half turn is its own inverse, so R2' reads as R2. The typographic apostrophe takes three bytes
// in UTF-8, and a token cut off after two of them is refused.
TEST(Moves, ParsesSingleTokens) {
    const struct {
        std::string_view token;
        std::optional<int> move;
    } cases[]{
        {"U", 0},    {"U2", 1},  {"U'", 2},   {"R", 3},          {"F2", 7},       {"D'", 11},
        {"L", 12},   {"B'", 17}, {"R2'", 4},  {"R\u2019", 5},    {"R2\u2019", 4}, {"", {}},
        {"u", {}},   {"R3", {}}, {"R''", {}}, {"RR", {}},        {"2", {}},       {"'", {}},
        {"R'2", {}}, {"X", {}},  {"R-", {}},  {"R\xE2\x80", {}}, {"\u2019", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_move(c.token), c.move) << '"' << c.token << '"';
    for (int m = 0; m < N_MOVE; ++m) {
        EXPECT_EQ(parse_move(move_name(m)), m);
        EXPECT_EQ(inverse_move(inverse_move(m)), m);
        EXPECT_EQ(inverse_move(m) / N_POWER, m / N_POWER);
    }
    EXPECT_EQ(inverse_move(3), 5);  // R -> R'
    EXPECT_EQ(inverse_move(4), 4);  // R2 -> R2
}

// Moves may stand together in one word, and a dot counts as a separator only when it is a word by
// itself. Nothing after a bad word is read.
TEST(Moves, SequenceReadsWordsOfMovesAndStopsAtTheFirstBadWord) {
    const struct {
        std::string_view text;
        std::vector<int> moves;
        std::optional<std::string> bad;
    } cases[]{
        {"  R\tU2 .\r\nF' . ", {3, 1, 8}, {}},
        {"RUR'U'", {3, 0, 5, 2}, {}},
        {"R2'U\u2019 F", {4, 2, 6}, {}},
        {"R Xy U ..", {3}, "Xy"},
        {"R ..", {3}, ".."},
        {"R.", {}, "R."},
        {"R UUX F", {3}, "UUX"},  // the moves of a bad word are not kept
        {"R U2'2", {3}, "U2'2"},
    };
    for (const auto& c : cases) {
        const MoveSequence parsed = parse_moves(c.text);
        EXPECT_EQ(parsed.moves, c.moves) << c.text;
        EXPECT_EQ(parsed.bad_token, c.bad) << c.text;
    }
}

}  // namespace
}  // namespace kelvaro

/*
 * Converts between written face turns and move indices, and applies sequences of indices to a
 * cube. An index is axis * N_POWER + power - 1, where axis is the letter's position in
 * FACE_LETTERS and power is the number of quarter turns; the parsing, naming, inverting and
 * applying code all depend on that layout. Both parsers share one prefix matcher: parse_move
 * requires it to consume the whole token, while parse_moves calls it repeatedly, so turns may be
 * written without spaces between them.
 */
#include "moves.h"

#include "cube_defs.h"

namespace kelvaro {

namespace {

constexpr std::string_view kWhiteSpace = " \t\n\r\v\f";
constexpr std::string_view kSeparator = ".";
constexpr std::string_view kTypographicApostrophe = "\u2019";

// The length of the move at the start of `text` and its index, or nothing
// when `text` does not start with a move.
std::optional<std::pair<std::size_t, int>> leading_move(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const std::size_t axis = FACE_LETTERS.find(text[0]);
    if (axis == std::string_view::npos) return std::nullopt;
    std::size_t length = 1;
    int power = 1;
    // Gives the bytes taken by an apostrophe at `at`, or 0 if there is none. `at` may equal the
    // text's length, as for a bare "R", since substr then yields an empty view.
    const auto anticlockwise_at = [&](std::size_t at) -> std::size_t {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with('\'')) return 1;
        if (rest.starts_with(kTypographicApostrophe)) return kTypographicApostrophe.size();
        return 0;
    };
    if (text.size() > 1 && text[1] == '2') {
        power = 2;
        length = 2 + anticlockwise_at(2);  // "R2'" is a half turn as well
    } else if (const std::size_t mark = anticlockwise_at(1); mark > 0) {
        power = 3;
        length = 1 + mark;
    }
    // With N_POWER at 3, the letter at position 1 followed by an apostrophe gives 1 * 3 + 3 - 1 =
    // 5.
    return std::pair{length, static_cast<int>(axis) * N_POWER + power - 1};
}

}  // namespace

std::optional<int> parse_move(std::string_view token) {
    const auto move = leading_move(token);
    if (!move || move->first != token.size()) return std::nullopt;
    return move->second;
}

MoveSequence parse_moves(std::string_view text) {
    MoveSequence result;
    std::size_t pos = text.find_first_not_of(kWhiteSpace);
    while (pos != std::string_view::npos) {
        const std::size_t end = text.find_first_of(kWhiteSpace, pos);
        const std::string_view word =
            text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (word != kSeparator) {
            const std::size_t before = result.moves.size();
            std::string_view rest = word;
            while (!rest.empty()) {
                const auto move = leading_move(rest);
                if (!move) {
                    // A word counts whole or not at all: turns already read from it are dropped,
                    // while those of earlier words stay in the result.
                    result.moves.resize(before);
                    result.bad_token = std::string(word);
                    return result;
                }
                result.moves.push_back(move->second);
                rest.remove_prefix(move->first);
            }
        }
        pos = end == std::string_view::npos ? end : text.find_first_not_of(kWhiteSpace, end);
    }
    return result;
}

std::string move_name(int move) {
    static constexpr std::string_view kSuffix[N_POWER] = {"", "2", "'"};
    std::string name(1, FACE_LETTERS[static_cast<std::size_t>(move / N_POWER)]);
    name += kSuffix[move % N_POWER];
    return name;
}

// Keeps the axis and mirrors the power within its group of three: 3 becomes 5, 5 becomes 3, and
// the half turn 4 maps to itself.
int inverse_move(int move) {
    return move - move % N_POWER + (N_POWER - 1 - move % N_POWER);
}

cubiecube_t apply_moves(const cubiecube_t& start, std::span<const int> moves) {
    cubiecube_t cube = start;
    const auto& moveCubes = get_moveCube();
    // The move cubes hold one quarter turn per face, so index 5 multiplies by cube 1 three times.
    for (const int move : moves)
        for (int turn = 0; turn <= move % N_POWER; ++turn)
            multiply(cube, moveCubes[move / N_POWER]);
    return cube;
}

cubiecube_t apply_moves(std::span<const int> moves) {
    return apply_moves(get_cubiecube(), moves);
}

}  // namespace kelvaro

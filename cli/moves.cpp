/*
 * Converts between move text, move indices and cubes. One index packs a face and a power as axis *
 * N_POWER + power - 1; parse_move() builds it, while move_name() and apply_moves() take it apart
 * again with / and %. parse_moves() splits a text and feeds its tokens to parse_move().
 */
#include "moves.h"

#include "solver/cube_defs.h"

namespace kelvaro::cli {

namespace {

// A letter's position is its axis number, which also picks the cube in get_moveCube(), so this
// order must match that table.
constexpr std::string_view kFaceLetters = "URFDLB";
constexpr std::string_view kWhiteSpace = " \t\n\r\v\f";
constexpr std::string_view kSeparator = ".";

}  // namespace

std::optional<int> parse_move(std::string_view token) {
    if (token.empty() || token.size() > 2) return std::nullopt;
    const std::size_t axis = kFaceLetters.find(token[0]);
    if (axis == std::string_view::npos) return std::nullopt;
    int power = 1;
    if (token.size() == 2) {
        if (token[1] == '2')
            power = 2;
        else if (token[1] == '\'')
            power = 3;
        else
            return std::nullopt;
    }
    // For "F'" the axis is 2 and the power 3, giving 2 * 3 + 2 = 8; move_name(8) finds F and "'"
    // again.
    return static_cast<int>(axis) * N_POWER + power - 1;
}

MoveSequence parse_moves(std::string_view text) {
    MoveSequence result;
    // Empty or blank text skips the loop and gives no moves and no bad token, which counts as a
    // valid sequence.
    std::size_t pos = text.find_first_not_of(kWhiteSpace);
    while (pos != std::string_view::npos) {
        const std::size_t end = text.find_first_of(kWhiteSpace, pos);
        const std::string_view token =
            text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (token != kSeparator) {
            const std::optional<int> move = parse_move(token);
            if (!move) {
                result.bad_token = std::string(token);
                return result;
            }
            result.moves.push_back(*move);
        }
        pos = end == std::string_view::npos ? end : text.find_first_not_of(kWhiteSpace, end);
    }
    return result;
}

// The index is not checked, so the caller must pass one in range.
std::string move_name(int move) {
    static constexpr std::string_view kSuffix[N_POWER] = {"", "2", "'"};
    return std::string(1, kFaceLetters[move / N_POWER]) + std::string(kSuffix[move % N_POWER]);
}

cubiecube_t apply_moves(std::span<const int> moves) {
    cubiecube_t cube = get_cubiecube();
    const auto& moveCubes = get_moveCube();
    // The remainder is the power less one, hence <=: index 8 multiplies by the F cube three times.
    for (const int move : moves)
        for (int turn = 0; turn <= move % N_POWER; ++turn)
            multiply(cube, moveCubes[move / N_POWER]);
    return cube;
}

}  // namespace kelvaro::cli

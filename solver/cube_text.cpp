// The public functions on facelet strings and move sequences: scramble,
// inversion, patterns, sticker symbols and random cubes.

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>

#include "cube_defs.h"
#include "cubiecube.h"
#include "facecube.h"
#include "kelvaro/kelvaro.h"
#include "moves.h"
#include "pattern.h"
#include "random_cube.h"

namespace kelvaro {

namespace {

constexpr int kCentreOffset = 4;  // the centre is sticker 5 of its face
// Longest part of a bad move shown in its error message.
constexpr std::size_t kMaxShownToken = 40;

TextResult failure(std::string error) {
    return {std::nullopt, std::move(error)};
}

TextResult success(std::string text) {
    return {std::move(text), {}};
}

// `token` fit for a one-line message: other bytes than printable ASCII as
// \xHH, and cut after kMaxShownToken characters.
std::string shown_token(std::string_view token) {
    static constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string shown;
    for (const char c : token.substr(0, kMaxShownToken)) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '\\') {
            shown += c;
        } else {
            shown += "\\x";
            shown += kHex[u >> 4];
            shown += kHex[u & 0xF];
        }
    }
    if (token.size() > kMaxShownToken) shown += "...";
    return shown;
}

std::string unknown_move(const std::string& token) {
    return "unknown move \"" + shown_token(token) + "\"";
}

// A sticker symbol in a message: 'W', or 0xHH for a byte that is no
// printable ASCII character.
std::string shown_symbol(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) return std::string("'") + c + "'";
    std::array<char, 8> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "0x%02X", u);
    return buffer.data();
}

// The sticker's name on the net, e.g. "R4" for sticker 12.
std::string sticker_name(std::size_t sticker) {
    std::string name(1, FACE_LETTERS[sticker / N_FACELET_PER_FACE]);
    name += std::to_string(sticker % N_FACELET_PER_FACE + 1);
    return name;
}

}  // namespace

TextResult scramble(std::string_view moves, std::string_view from) {
    if (std::optional<std::string> reason = rejection_reason(from)) return failure(*reason);
    const MoveSequence sequence = parse_moves(moves);
    if (sequence.bad_token) return failure(unknown_move(*sequence.bad_token));
    const cubiecube_t start = toCubieCube(get_facecube_fromstring(from));
    return success(to_String(toFaceCube(apply_moves(start, sequence.moves))));
}

TextResult invert_moves(std::string_view moves) {
    const MoveSequence sequence = parse_moves(moves);
    if (sequence.bad_token) return failure(unknown_move(*sequence.bad_token));
    std::string text;
    for (auto it = sequence.moves.rbegin(); it != sequence.moves.rend(); ++it) {
        if (!text.empty()) text += ' ';
        text += move_name(inverse_move(*it));
    }
    return success(std::move(text));
}

TextResult pattern(std::string_view start, std::string_view goal) {
    if (std::optional<std::string> reason = rejection_reason(start))
        return failure("START: " + *reason);
    if (std::optional<std::string> reason = rejection_reason(goal))
        return failure("GOAL: " + *reason);
    return success(patternize(start, goal));
}

TextResult facelets_from_colors(std::string_view stickers) {
    constexpr auto kStickers = static_cast<std::size_t>(N_FACELET);
    if (stickers.size() != kStickers)
        return failure("the sticker text has " + std::to_string(stickers.size()) +
                       " characters; it needs exactly " + std::to_string(kStickers));
    // The face of each symbol, read from the centres.
    std::array<int, 256> faceOf{};
    faceOf.fill(-1);
    for (int face = 0; face < N_FACE; ++face) {
        const std::size_t centre =
            static_cast<std::size_t>(face * N_FACELET_PER_FACE + kCentreOffset);
        const auto symbol = static_cast<unsigned char>(stickers[centre]);
        if (const int other = faceOf[symbol]; other >= 0)
            return failure("the centres must carry six distinct symbols; those of faces " +
                           std::string(1, FACE_LETTERS[static_cast<std::size_t>(other)]) + " and " +
                           std::string(1, FACE_LETTERS[static_cast<std::size_t>(face)]) +
                           " both carry " + shown_symbol(stickers[centre]));
        faceOf[symbol] = face;
    }
    std::string facelets(kStickers, ' ');
    for (std::size_t i = 0; i < kStickers; ++i) {
        const int face = faceOf[static_cast<unsigned char>(stickers[i])];
        if (face < 0)
            return failure("sticker " + sticker_name(i) + " carries " + shown_symbol(stickers[i]) +
                           ", which no centre carries");
        facelets[i] = FACE_LETTERS[static_cast<std::size_t>(face)];
    }
    return success(std::move(facelets));
}

std::vector<std::string> random_cubes(std::size_t count, uint64_t seed) {
    std::mt19937_64 g(seed);
    std::vector<std::string> cubes;
    cubes.reserve(std::min<std::size_t>(count, 1 << 16));
    for (std::size_t i = 0; i < count; ++i) cubes.push_back(random_cube(g));
    return cubes;
}

}  // namespace kelvaro

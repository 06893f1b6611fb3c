// The public functions on facelet strings and move sequences: scramble,
// inversion, patterns, sticker symbols and random cubes.

#include <algorithm>
#include <array>
#include <string>

#include "cube_defs.h"
#include "cubiecube.h"
#include "facecube.h"
#include "kelvaro/kelvaro.h"
#include "moves.h"
#include "pattern.h"
#include "random_cube.h"
#include "rejection.h"
#include "text_format.h"

namespace kelvaro {

namespace {

TextResult failure(SolveStatus status, std::string error) {
    return {std::nullopt, status, std::move(error)};
}

TextResult failure(Rejection rejection) {
    return failure(rejection.status, std::move(rejection.reason));
}

// Solved here says only that the call produced its text, not that the cube in that text is solved.
TextResult success(std::string text) {
    return {std::move(text), SolveStatus::Solved, {}};
}

TextResult unknown_move(const std::string& token) {
    return failure(SolveStatus::UnknownMove, "unknown move " + quoted_text(token));
}

}  // namespace

// The start cube is judged before the moves are parsed, so when both are bad the caller gets the
// rejection of the cube. One unknown token fails the whole call, and no partly turned cube is
// returned.
TextResult scramble(std::string_view moves, std::string_view from) {
    if (std::optional<Rejection> rejection = find_rejection(from))
        return failure(std::move(*rejection));
    const MoveSequence sequence = parse_moves(moves);
    if (sequence.bad_token) return unknown_move(*sequence.bad_token);
    const cubiecube_t start = toCubieCube(get_facecube_fromstring(from));
    return success(to_String(toFaceCube(apply_moves(start, sequence.moves))));
}

// Runs the moves through scramble, which takes the two texts in the opposite order, and passes on
// its failures. A sequence that leaves the cube unsolved is not a failure: status is still Solved,
// cube holds the stickers reached and solves is false.
Verification verify(std::string_view facelets, std::string_view moves) {
    TextResult after = scramble(moves, facelets);
    Verification verification;
    verification.status = after.status;
    if (!after.text) {
        verification.error = std::move(after.error);
        return verification;
    }
    // This comparison has to come before the next line, which moves the text out.
    verification.solves = *after.text == SOLVED_CUBE;
    verification.cube = std::move(*after.text);
    return verification;
}

// An unknown token gives nullopt, while a sequence without moves gives an empty list. The names
// are rebuilt from move numbers, so they follow move_name and not the spelling of the input.
std::optional<std::vector<std::string>> move_list(std::string_view moves) {
    const MoveSequence sequence = parse_moves(moves);
    if (sequence.bad_token) return std::nullopt;
    std::vector<std::string> names;
    names.reserve(sequence.moves.size());
    for (const int move : sequence.moves) names.push_back(move_name(move));
    return names;
}

// The last move has to be undone first, hence the reverse walk: R U2 F' becomes F U2 R'. An empty
// sequence succeeds with an empty text.
TextResult invert_moves(std::string_view moves) {
    const MoveSequence sequence = parse_moves(moves);
    if (sequence.bad_token) return unknown_move(*sequence.bad_token);
    std::string text;
    for (auto it = sequence.moves.rbegin(); it != sequence.moves.rend(); ++it) {
        if (!text.empty()) text += ' ';
        text += move_name(inverse_move(*it));
    }
    return success(std::move(text));
}

// The prefix tells the caller which of the two cubes was rejected, since the status alone could
// fit either. A bad goal is reported only once the start has passed.
TextResult pattern(std::string_view start, std::string_view goal) {
    if (std::optional<Rejection> rejection = find_rejection(start))
        return failure(rejection->status, "START: " + rejection->reason);
    if (std::optional<Rejection> rejection = find_rejection(goal))
        return failure(rejection->status, "GOAL: " + rejection->reason);
    return success(patternize(start, goal));
}

// Each sticker becomes the letter of the face whose centre shows the same symbol: if index 22, the
// centre of F (2 * 9 + 4), holds "g", every "g" turns into F. This is translation only; how often
// a symbol occurs and whether the cube can exist are not checked here.
TextResult facelets_from_colors(std::string_view stickers) {
    constexpr auto kStickers = static_cast<std::size_t>(N_FACELET);
    const std::vector<Utf8Character> symbols = utf8_characters(stickers);
    if (symbols.size() != kStickers)
        return failure(SolveStatus::BadColors,
                       "the sticker text has " + std::to_string(symbols.size()) +
                           " characters; it needs exactly " + std::to_string(kStickers));
    // The face whose centre carries each symbol.
    std::array<std::string_view, N_FACE> centres{};
    // The limit keeps the search to centres already stored; while they are being collected, the
    // later entries are still empty views.
    const auto face_of_symbol = [&](std::string_view symbol, int faces) {
        for (int face = 0; face < faces; ++face)
            if (centres[static_cast<std::size_t>(face)] == symbol) return face;
        return -1;
    };
    for (int face = 0; face < N_FACE; ++face) {
        const Utf8Character& centre =
            symbols[static_cast<std::size_t>(face * N_FACELET_PER_FACE + CENTRE_OFFSET)];
        if (const int other = face_of_symbol(centre.bytes, face); other >= 0)
            return failure(SolveStatus::BadColors,
                           "the centres must carry six distinct symbols; those of faces " +
                               std::string(1, FACE_LETTERS[static_cast<std::size_t>(other)]) +
                               " and " +
                               std::string(1, FACE_LETTERS[static_cast<std::size_t>(face)]) +
                               " both carry " + quoted_character(centre));
        centres[static_cast<std::size_t>(face)] = centre.bytes;
    }
    std::string facelets(kStickers, ' ');
    for (std::size_t i = 0; i < kStickers; ++i) {
        const int face = face_of_symbol(symbols[i].bytes, N_FACE);
        if (face < 0)
            return failure(SolveStatus::BadColors, "sticker " + sticker_name(static_cast<int>(i)) +
                                                       " carries " + quoted_character(symbols[i]) +
                                                       ", which no centre carries");
        facelets[i] = FACE_LETTERS[static_cast<std::size_t>(face)];
    }
    return success(std::move(facelets));
}

RandomCubes::RandomCubes(uint64_t seed) : engine_(seed) {}

std::string RandomCubes::next() {
    return random_cube(engine_);
}

std::vector<std::string> random_cubes(std::size_t count, uint64_t seed) {
    RandomCubes source(seed);
    std::vector<std::string> cubes;
    // The cap of 65536 entries keeps a huge count from claiming all its memory up front; past it
    // the vector grows as cubes arrive.
    cubes.reserve(std::min<std::size_t>(count, 1 << 16));
    for (std::size_t i = 0; i < count; ++i) cubes.push_back(source.next());
    return cubes;
}

}  // namespace kelvaro

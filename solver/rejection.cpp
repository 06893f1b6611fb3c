// The checks a facelet text passes before the search, and the reasons in
// words when it fails one of them or the search gives up.

#include <array>
#include <string>
#include <vector>

#include "cube_check.h"
#include "cubiecube.h"
#include "facecube.h"
#include "rejection.h"
#include "search.h"
#include "text_format.h"

namespace kelvaro {

namespace {

// The face of a face letter, or -1 for any other character.
int face_of(char c) {
    // The index in FACE_LETTERS is the face number, so FACE_LETTERS[face] in the messages turns it
    // back into the letter.
    const auto pos = FACE_LETTERS.find(c);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

std::string too_short_reason(std::size_t length) {
    return "the facelet string has " + std::to_string(length) + " characters; it needs " +
           std::to_string(N_FACELET);
}

// `shown` is the character as quoted_char() or quoted_character() show it.
std::string bad_character_reason(const std::string& shown, int position) {
    // Positions are 0-based in the code and 1-based in the message: position 0 reads as "position
    // 1", while sticker_name() takes the 0-based number.
    return "character " + shown + " at position " + std::to_string(position + 1) + " (facelet " +
           sticker_name(position) + ") is not a face letter (U, R, F, D, L or B)";
}

// Indexed both by place, alongside cornerFacelet, and by the cubie numbers in cp, so the order
// must agree with both.
constexpr std::array<std::string_view, N_CORNER> CORNER_NAMES{"URF", "UFL", "ULB", "UBR",
                                                              "DFR", "DLF", "DBL", "DRB"};
// The same double use for edges: the order must agree with edgeFacelet and with the numbers in ep.
constexpr std::array<std::string_view, N_EDGE> EDGE_NAMES{"UR", "UF", "UL", "UB", "DR", "DF",
                                                          "DL", "DB", "FR", "FL", "BL", "BR"};

// The colours shown at `facelets`, as "U, F, R".
template <std::size_t N>
std::string shown(std::string_view cube, const std::array<int32_t, N>& facelets) {
    std::string text;
    for (std::size_t k = 0; k < N; ++k) {
        if (k > 0) text += ", ";
        text += cube[static_cast<std::size_t>(facelets[k])];
    }
    return text;
}

// The first piece (centres, then corners, then edges) whose stickers differ
// from those of the cube that `cube` is read as.
std::string not_a_cube_reason(std::string_view cube, const std::string& readBack) {
    // Centres go first, so that a cube held the wrong way round gets the advice on how to hold it
    // rather than a complaint about some corner.
    for (int face = 0; face < N_FACE; ++face) {
        const auto at = static_cast<std::size_t>(face * N_FACELET_PER_FACE + CENTRE_OFFSET);
        if (cube[at] != readBack[at])
            return "the centre of face " + std::string(1, FACE_LETTERS[face]) + " shows " +
                   cube[at] +
                   "; the centres must show U, R, F, D, L, B in this order (hold the "
                   "cube with the U centre up and the F centre in front)";
    }
    for (int i = 0; i < N_CORNER; ++i) {
        const auto& fs = cornerFacelet[i];
        // One differing sticker condemns the piece, but all three are shown, because toCubieCube
        // settles on a corner from only some of them and the odd one need not be the one that was
        // entered wrongly.
        for (int32_t f : fs)
            if (cube[static_cast<std::size_t>(f)] != readBack[static_cast<std::size_t>(f)])
                return "corner position " + std::string(CORNER_NAMES[i]) + " shows " +
                       shown(cube, fs) + " (" + sticker_name(fs[0]) + ", " + sticker_name(fs[1]) +
                       ", " + sticker_name(fs[2]) + "), colours no corner has in this order";
    }
    for (int i = 0; i < N_EDGE; ++i) {
        const auto& fs = edgeFacelet[i];
        for (int32_t f : fs)
            if (cube[static_cast<std::size_t>(f)] != readBack[static_cast<std::size_t>(f)])
                return "edge position " + std::string(EDGE_NAMES[i]) + " shows " + shown(cube, fs) +
                       " (" + sticker_name(fs[0]) + ", " + sticker_name(fs[1]) +
                       "), colours no edge has";
    }
    // The loops cover 6 centres, 8 * 3 corner stickers and 12 * 2 edge stickers, 54 in all, so
    // this is only a fallback for two texts that do not differ.
    return "the stickers form no real cube";
}

// Names the first cubie missing and the first one found twice.
template <std::size_t N>
std::string missing_and_doubled(const std::array<int32_t, N>& perm,
                                const std::array<std::string_view, N>& names,
                                std::string_view kind) {
    // Tallies how often each cubie occurs; a number outside 0..N-1 is skipped rather than used as
    // an index. With corner 0 in two places and corner 3 in none, the text reads "corner UBR is
    // missing and URF appears twice".
    std::array<int, N> count{};
    for (int32_t c : perm)
        if (c >= 0 && static_cast<std::size_t>(c) < N) ++count[static_cast<std::size_t>(c)];
    std::string missing;
    std::string doubled;
    for (std::size_t k = 0; k < N; ++k) {
        // The empty() tests keep the first name in table order, so later missing or repeated
        // cubies go unmentioned.
        if (count[k] == 0 && missing.empty()) missing = names[k];
        if (count[k] > 1 && doubled.empty()) doubled = names[k];
    }
    return std::string(kind) + " " + missing + " is missing and " + doubled + " appears twice";
}

// The words for the first check that `check` (of `cubeString`) failed.
std::string rejection_text(const CubeCheck& check, std::string_view cubeString);

// The status of a failed verify().
SolveStatus verify_status(int code) {
    // Called only for a code other than VERIFY_OK; whatever is not an edge or corner code counts
    // as a parity failure.
    switch (code) {
        case VERIFY_EDGE_COUNT:
            return SolveStatus::EdgeMissing;
        case VERIFY_EDGE_FLIP:
            return SolveStatus::EdgeFlipped;
        case VERIFY_CORNER_COUNT:
            return SolveStatus::CornerMissing;
        case VERIFY_CORNER_TWIST:
            return SolveStatus::CornerTwisted;
        default:
            return SolveStatus::Parity;
    }
}

}  // namespace

// Runs the checks from the plainest to the deepest and stops at the first that fails, since each
// relies on those before it. Only the first 54 bytes are judged, so a longer text passes if its
// prefix does. An empty `rejection` means the cube is good, and `cube` is filled in only once the
// letters and their counts are right.
CubeCheck check_cube_string(std::string_view cubeString) {
    CubeCheck check;
    if (cubeString.size() < static_cast<std::size_t>(N_FACELET)) {
        check.rejection = SolveStatus::TooShort;
        return check;
    }
    const std::string_view letters = cubeString.substr(0, N_FACELET);
    std::array<int, N_FACE> count{};
    for (char c : letters) {
        const int face = face_of(c);
        if (face < 0) {
            check.rejection = SolveStatus::BadCharacter;
            return check;
        }
        ++count[static_cast<std::size_t>(face)];
    }
    // The counts add up to 54 here, so one letter too many always means another too few, and the
    // message names at least two faces.
    for (int n : count) {
        if (n != N_FACELET_PER_FACE) {
            check.rejection = SolveStatus::BadCount;
            return check;
        }
    }
    check.cube = toCubieCube(get_facecube_fromstring(letters));
    // toCubieCube reads only some stickers of a piece and never the centres;
    // the text is a real cube only if the cube it was read as shows it back.
    if (to_String(toFaceCube(check.cube)) != letters) {
        // `check.cube` stays filled in, because rejection_text() turns it back into stickers to
        // find the first piece that differs.
        check.rejection = SolveStatus::NotACube;
        return check;
    }
    // verify() comes last: by now each piece shows colours that exist, and what remains is whether
    // the pieces together can be reached by turns.
    if (const int code = verify(check.cube); code != VERIFY_OK)
        check.rejection = verify_status(code);
    return check;
}

std::string too_long_reason(std::size_t length) {
    return "the facelet string has " + std::to_string(length) + " characters; it needs exactly " +
           std::to_string(N_FACELET);
}

// The strict check: the whole text must be exactly 54 characters, where check_cube_string() would
// accept a longer one by its prefix. It decides length and foreign characters itself and leaves
// the rest to that function.
std::optional<Rejection> find_rejection(std::string_view cubeString) {
    constexpr auto kStickers = static_cast<std::size_t>(N_FACELET);
    // Plain text of the right size skips the decoding, as bytes and characters are then the same.
    // Otherwise 54 bytes may be fewer characters: 52 letters and one two-byte character make 53,
    // which is too short.
    if (cubeString.size() != kStickers || !is_ascii(cubeString)) {
        // Lengths and positions count characters, not bytes.
        const std::vector<Utf8Character> characters = utf8_characters(cubeString);
        if (characters.size() > kStickers)
            return Rejection{SolveStatus::TooLong, too_long_reason(characters.size())};
        if (characters.size() < kStickers)
            return Rejection{SolveStatus::TooShort, too_short_reason(characters.size())};
        for (std::size_t i = 0; i < kStickers; ++i) {
            const Utf8Character& c = characters[i];
            // A face letter is a single byte; a longer character is refused whole, so that the
            // message quotes it as typed and not one of its bytes.
            if (c.bytes.size() == 1 && face_of(c.bytes.front()) >= 0) continue;
            return Rejection{SolveStatus::BadCharacter,
                             bad_character_reason(quoted_character(c), static_cast<int>(i))};
        }
    }
    // The text is now known to be 54 characters long, so byte positions in the messages below are
    // character positions too.
    const CubeCheck check = check_cube_string(cubeString);
    if (!check.rejection) return std::nullopt;
    return Rejection{*check.rejection, rejection_text(check, cubeString)};
}

std::optional<std::string> rejection_reason(std::string_view cubeString) {
    std::optional<Rejection> rejection = find_rejection(cubeString);
    if (!rejection) return std::nullopt;
    return std::move(rejection->reason);
}

// Unlike rejection_reason(), this ignores whatever follows the first 54 bytes, so a longer text
// with a good prefix gives nothing.
std::optional<std::string> prefix_rejection_reason(std::string_view cubeString) {
    const CubeCheck check = check_cube_string(cubeString);
    if (!check.rejection) return std::nullopt;
    return rejection_text(check, cubeString);
}

namespace {

// Needs `check.rejection` set and the same text that was checked: the check records a status but
// no position or count, so each case works its details out again from the text or from
// `check.cube`.
std::string rejection_text(const CubeCheck& check, std::string_view cubeString) {
    switch (*check.rejection) {
        case SolveStatus::TooShort:
            return too_short_reason(cubeString.size());
        case SolveStatus::BadCharacter:
            // A text that failed this check has at least 54 bytes, so the indexing stays within
            // it.
            for (int i = 0; i < N_FACELET; ++i) {
                const char c = cubeString[static_cast<std::size_t>(i)];
                if (face_of(c) < 0) return bad_character_reason(quoted_char(c), i);
            }
            break;
        case SolveStatus::BadCount: {
            // Bad characters were ruled out before the counts were compared, so face_of() cannot
            // give -1 here, which as an index would fall outside the array.
            std::array<int, N_FACE> count{};
            for (int i = 0; i < N_FACELET; ++i)
                ++count[static_cast<std::size_t>(face_of(cubeString[static_cast<std::size_t>(i)]))];
            std::string wrong;
            for (int face = 0; face < N_FACE; ++face) {
                const int n = count[static_cast<std::size_t>(face)];
                // Only the wrong counts are listed, in face order: ten U and eight R give "U 10
                // times, R 8 times".
                if (n == N_FACELET_PER_FACE) continue;
                if (!wrong.empty()) wrong += ", ";
                wrong += std::string(1, FACE_LETTERS[face]) + " " + std::to_string(n) +
                         (n == 1 ? " time" : " times");
            }
            return "each face letter must appear " + std::to_string(N_FACELET_PER_FACE) +
                   " times, but " + wrong;
        }
        case SolveStatus::NotACube:
            // The text is cut to 54 characters to match the stickers read back from the cube, the
            // same comparison that led to this status.
            return not_a_cube_reason(cubeString.substr(0, N_FACELET),
                                     to_String(toFaceCube(check.cube)));
        case SolveStatus::EdgeMissing:
            return missing_and_doubled(check.cube.ep, EDGE_NAMES, "edge");
        case SolveStatus::EdgeFlipped:
            return "an edge is flipped in place";
        case SolveStatus::CornerMissing:
            return missing_and_doubled(check.cube.cp, CORNER_NAMES, "corner");
        case SolveStatus::CornerTwisted:
            return "a corner is twisted in place";
        case SolveStatus::Parity:
            return "two pieces are swapped (corner and edge permutations differ in parity)";
        default:
            break;
    }
    return "the cube is rejected";
}

}  // namespace

// Puts a finished solve into words. Limits are reported from the arguments, so they must be the
// ones the solve ran with; a refused text is checked again to recover its details, so `cubeString`
// must be the text that was solved.
std::string describe_failure(const SolveOutcome& outcome, std::string_view cubeString,
                             int32_t maxLength, int32_t timeLimit) {
    switch (outcome.status) {
        case SolveStatus::Solved:
            return {};
        case SolveStatus::LengthLimit:
            return "no solution of at most " + std::to_string(maxLength) +
                   (maxLength == 1 ? " move" : " moves") + " found";
        case SolveStatus::TimeLimit:
            return "the time limit of " + std::to_string(timeLimit) +
                   (timeLimit == 1 ? " second" : " seconds") + " ran out";
        case SolveStatus::DepthLimit:
            return "the search stopped: a longer phase one would outgrow its record of " +
                   std::to_string(SEARCH_LEVELS) + " levels";
        case SolveStatus::Cancelled:
            return std::string(CANCELLED_REASON);
        case SolveStatus::TooLong:
            // check_cube_string() never reports excess length, so the prefix check in the default
            // case could not explain this status.
            return too_long_reason(character_count(cubeString));
        default:
            // The fallback serves a status that the text itself does not account for, when its
            // prefix passes every check.
            return prefix_rejection_reason(cubeString).value_or("the cube is rejected");
    }
}

}  // namespace kelvaro

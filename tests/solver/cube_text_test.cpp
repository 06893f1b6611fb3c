// The public functions on facelet strings and move sequences.
#include <gtest/gtest.h>

#include <string>

#include "kelvaro/kelvaro.h"

namespace kelvaro {
namespace {

const std::string kSolved(SOLVED_CUBE);
// Facelets run face by face in the order U, R, F, D, L, B, nine to a face. After R, the right
// column of U shows F's colour.
const std::string kAfterR = "UUFUUFUUFRRRRRRRRRFFDFFDFFDDDBDDBDDBLLLLLLLLLUBBUBBUBB";
const std::string kAfterU = "UUUUUUUUUBBBRRRRRRRRRFFFFFFDDDDDDDDDFFFLLLLLLLLLBBBBBB";
// Still 54 letters, but ten U and eight R, so it passes the length check and fails on the letter
// counts.
const std::string kTenU = "UUUUUUUUUURRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB";

TEST(CubeText, ScrambleAppliesMovesToTheGivenCube) {
    EXPECT_EQ(scramble("R").text, kAfterR);
    EXPECT_EQ(scramble("U", kSolved).text, kAfterU);
    EXPECT_EQ(scramble("R", scramble("U").text.value()).text, scramble("U R").text);
    EXPECT_EQ(scramble("", kAfterR).text, kAfterR);
    EXPECT_EQ(scramble("R'", kAfterR).text, kSolved);

    // The message quotes the offending move and escapes its control byte, so the error text stays
    // printable.
    const TextResult bad = scramble("R Q\x01");
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.error, "unknown move \"Q\\x01\"");
    EXPECT_EQ(bad.status, SolveStatus::UnknownMove);
    const TextResult badFrom = scramble("R", kTenU);
    EXPECT_FALSE(badFrom.ok());
    EXPECT_EQ(badFrom.error, rejection_reason(kTenU).value());
    EXPECT_EQ(badFrom.status, SolveStatus::BadCount);
    // Here Solved means that the input was accepted; the resulting cube is one R away from solved.
    EXPECT_EQ(scramble("R").status, SolveStatus::Solved);
}

TEST(CubeText, InvertUndoesEverySequence) {
    // The order is reversed and each quarter turn changes direction, while a half turn is its own
    // inverse. Spaces are optional on input, a dot is skipped, and a typographic apostrophe counts
    // as a prime, but the output has one spelling.
    EXPECT_EQ(invert_moves("RUR'U'").text, "U R U' R'");
    EXPECT_EQ(invert_moves("F2 . B\u2019 D2'").text, "D2 B F2");
    EXPECT_EQ(invert_moves("").text, "");
    EXPECT_EQ(invert_moves("R x").error, "unknown move \"x\"");
    EXPECT_EQ(invert_moves("R x").status, SolveStatus::UnknownMove);
    for (const std::string_view moves : {"R U F D L B", "RUR'U'F2B'", "D' L2 . U2 R F'"}) {
        const std::string there = scramble(moves).text.value();
        EXPECT_EQ(scramble(invert_moves(moves).text.value(), there).text, kSolved) << moves;
    }
}

TEST(CubeText, PatternChecksBothCubes) {
    EXPECT_EQ(pattern(kAfterR, kAfterR).text, kSolved);
    // The result is the cube that the moves from start to goal would solve: U leads from the
    // solved cube to kAfterU, and U solves the cube after U'.
    EXPECT_EQ(pattern(kSolved, kAfterU).text, scramble("U'").text);
    const struct {
        std::string start, goal, error_start;
        SolveStatus status;
    } cases[]{
        {kTenU, kSolved, "START: ", SolveStatus::BadCount},
        {kSolved, kTenU, "GOAL: ", SolveStatus::BadCount},
        {std::string(54, 'X'), kSolved, "START: ", SolveStatus::BadCharacter},
        {"uuuuuuuuurrrrrrrrrfffffffffdddddddddlllllllllbbbbbbbbb", kSolved,
         "START: ", SolveStatus::BadCharacter},
        {kSolved, "UUU", "GOAL: ", SolveStatus::TooShort},
        {kSolved + "U", kSolved, "START: ", SolveStatus::TooLong},
    };
    for (const auto& c : cases) {
        const TextResult r = pattern(c.start, c.goal);
        EXPECT_FALSE(r.ok()) << c.start << " " << c.goal;
        // The expected prefix also tells which of the two cubes is at fault. Should
        // rejection_reason accept that cube, value_or supplies a "?" and the comparison fails,
        // where value() would throw.
        const std::string& bad = c.error_start == "START: " ? c.start : c.goal;
        EXPECT_EQ(r.error, c.error_start + rejection_reason(bad).value_or("?"));
        EXPECT_EQ(r.status, c.status) << r.error;
        EXPECT_TRUE(is_rejection(r.status));
    }
}

TEST(CubeText, ColorsAreReadThroughTheCentres) {
    // The cube after R in the window's palette letters, and in digits.
    std::string palette = kAfterR, digits = kAfterR;
    // A letter's index in "URFDLB" selects its replacement, so F, at index 2, becomes G here and 3
    // in the digits. The letters of kAfterR all occur in that string, so find always succeeds.
    for (char& c : palette) c = "WRGYOB"[std::string_view("URFDLB").find(c)];
    for (char& c : digits) c = "123456"[std::string_view("URFDLB").find(c)];
    EXPECT_EQ(facelets_from_colors(palette).text, kAfterR);
    EXPECT_EQ(facelets_from_colors(digits).text, kAfterR);
    EXPECT_EQ(facelets_from_colors(kSolved).text, kSolved);

    std::string twoWhite = palette;
    // Facelet index is face * 9 + place: the centre of F, the third face, is 2 * 9 + 4 = 22, and
    // R3 below is 1 * 9 + 2 = 11.
    twoWhite[22] = 'W';  // the F centre
    std::string stray = palette;
    stray[11] = 'X';  // R3
    const struct {
        std::string stickers, error;
    } cases[]{
        {palette.substr(1), "the sticker text has 53 characters; it needs exactly 54"},
        {twoWhite,
         "the centres must carry six distinct symbols; those of faces U and F both carry 'W'"},
        {stray, "sticker R3 carries 'X', which no centre carries"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(facelets_from_colors(c.stickers).error, c.error);
        EXPECT_EQ(facelets_from_colors(c.stickers).status, SolveStatus::BadColors);
    }
}

// Symbols are characters, so any letters of any script may stand for the
// faces, and a length counts characters.
TEST(CubeText, ColorsMayBeAnyCharacters) {
    std::string accented;
    // The replacement letter takes two bytes in UTF-8, so the text is longer than 54 bytes and
    // passes only if characters are counted.
    for (const char c : kAfterR) accented += c == 'B' ? std::string("\u00E9") : std::string(1, c);
    EXPECT_EQ(facelets_from_colors(accented).text, kAfterR);
    std::string oneAccent = kAfterR;
    oneAccent.replace(53, 1, "\u00E9");
    EXPECT_EQ(facelets_from_colors(oneAccent).error,
              "sticker B9 carries U+00E9, which no centre carries");
    EXPECT_EQ(facelets_from_colors(kAfterR + "\u00E9").error,
              "the sticker text has 55 characters; it needs exactly 54");
    // A byte that is not valid UTF-8 still counts as one character, so the length is right and the
    // complaint is about the sticker, named by its byte value.
    EXPECT_EQ(facelets_from_colors(kAfterR.substr(0, 53) + "\xFF").error,
              "sticker B9 carries 0xFF, which no centre carries");
}

TEST(CubeText, VerifySaysWhetherMovesSolveACube) {
    const Verification solves = verify(kAfterR, "R'");
    EXPECT_TRUE(solves.ok());
    EXPECT_TRUE(solves.solves);
    EXPECT_EQ(solves.cube, kSolved);
    // ok() says that the input could be read, solves that the cube ends up solved. Moves that lead
    // elsewhere are no error, and cube then holds where they led.
    const Verification leaves = verify(kAfterR, "R' U");
    EXPECT_TRUE(leaves.ok());
    EXPECT_FALSE(leaves.solves);
    EXPECT_EQ(leaves.cube, kAfterU);
    EXPECT_TRUE(verify(kSolved, "").solves);

    const Verification badMove = verify(kAfterR, "R' Q");
    EXPECT_EQ(badMove.status, SolveStatus::UnknownMove);
    EXPECT_EQ(badMove.error, "unknown move \"Q\"");
    EXPECT_FALSE(badMove.solves);
    // Rejected input leaves no resulting cube, so callers must look at the status before using it.
    EXPECT_TRUE(badMove.cube.empty());
    const Verification badCube = verify(kTenU, "R");
    EXPECT_EQ(badCube.status, SolveStatus::BadCount);
    EXPECT_EQ(badCube.error, rejection_reason(kTenU).value());
}

TEST(CubeText, MoveListsUseTheSolutionNotation) {
    EXPECT_EQ(move_list("L2 . D "), (std::vector<std::string>{"L2", "D"}));
    EXPECT_EQ(move_list("RUR'U' F2' B\u2019"),
              (std::vector<std::string>{"R", "U", "R'", "U'", "F2", "B'"}));
    // Empty text is a valid sequence of no moves and gives an empty list; nullopt is kept for text
    // with an unknown move.
    EXPECT_EQ(move_list(""), std::vector<std::string>{});
    EXPECT_EQ(move_list("R x"), std::nullopt);
}

// Lengths and positions count characters; bytes that begin no UTF-8
// sequence count one each.
TEST(CubeText, CharactersAreCountedAsUtf8) {
    // The four characters take one, two, three and four bytes, ten in all.
    EXPECT_EQ(character_count("R\u00E9\u20AC\U0001F600"), 4u);
    // 0xFF can begin no sequence, and 0xC3 announces a second byte that never comes, so each
    // counts by itself.
    EXPECT_EQ(character_count("\xFF\xC3"), 2u);
    EXPECT_EQ(character_count("\xE0\x80\x80"), 3u);  // an overlong form
    EXPECT_EQ(character_count("\xED\xA0\x80"), 3u);  // a surrogate
    const std::vector<Utf8Character> chars = utf8_characters("a\u00E9\xFF");
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[1].bytes, "\u00E9");
    EXPECT_EQ(chars[1].code_point, U'\u00E9');
    // A stray byte has no code point, which sets it apart from a real character of the same
    // number.
    EXPECT_EQ(chars[2].code_point, std::nullopt);

    // 53 letters leave room for one character. Length is judged before content: 52 letters and a
    // two-byte character make 54 bytes but 53 characters, hence TooShort, and the 55-character
    // case is TooLong although it also holds a foreign letter.
    const std::string cube = kAfterR.substr(0, 53);
    const struct {
        std::string text, reason;
        SolveStatus status;
    } cases[]{
        {cube + "\u00E9",
         "character U+00E9 at position 54 (facelet B9) is not a face letter (U, R, F, D, L or B)",
         SolveStatus::BadCharacter},
        {"\u00E9" + cube,
         "character U+00E9 at position 1 (facelet U1) is not a face letter (U, R, F, D, L or B)",
         SolveStatus::BadCharacter},
        {cube.substr(0, 52) + "\u00E9", "the facelet string has 53 characters; it needs 54",
         SolveStatus::TooShort},
        {cube + "B\u00E9", "the facelet string has 55 characters; it needs exactly 54",
         SolveStatus::TooLong},
        {cube + "\xFF",
         "character 0xFF at position 54 (facelet B9) is not a face letter (U, R, F, D, L or B)",
         SolveStatus::BadCharacter},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rejection_reason(c.text), c.reason);
        EXPECT_EQ(scramble("", c.text).status, c.status);
    }
}

TEST(CubeText, RandomCubesAreNamedByTheirSeed) {
    const std::vector<std::string> a = random_cubes(20, 7);
    EXPECT_EQ(a.size(), 20u);
    EXPECT_EQ(random_cubes(20, 7), a);
    EXPECT_NE(random_cubes(20, 8), a);
    // The count must not influence the draw: a shorter request with the same seed gives the first
    // cubes of the longer one.
    EXPECT_EQ(random_cubes(5, 7), std::vector<std::string>(a.begin(), a.begin() + 5));
    for (const std::string& cube : a) EXPECT_EQ(rejection_reason(cube), std::nullopt) << cube;
    EXPECT_TRUE(random_cubes(0, 1).empty());
    // The generator draws the same sequence, one cube at a time.
    RandomCubes source(7);
    for (const std::string& cube : a) EXPECT_EQ(source.next(), cube);
}

}  // namespace
}  // namespace kelvaro

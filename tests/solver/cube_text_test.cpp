// The public functions on facelet strings and move sequences.
#include <gtest/gtest.h>

#include <string>

#include "kelvaro/kelvaro.h"

namespace kelvaro {
namespace {

const std::string kSolved(SOLVED_CUBE);
const std::string kAfterR = "UUFUUFUUFRRRRRRRRRFFDFFDFFDDDBDDBDDBLLLLLLLLLUBBUBBUBB";
const std::string kAfterU = "UUUUUUUUUBBBRRRRRRRRRFFFFFFDDDDDDDDDFFFLLLLLLLLLBBBBBB";
const std::string kTenU = "UUUUUUUUUURRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB";

TEST(CubeText, ScrambleAppliesMovesToTheGivenCube) {
    EXPECT_EQ(scramble("R").text, kAfterR);
    EXPECT_EQ(scramble("U", kSolved).text, kAfterU);
    EXPECT_EQ(scramble("R", scramble("U").text.value()).text, scramble("U R").text);
    EXPECT_EQ(scramble("", kAfterR).text, kAfterR);
    EXPECT_EQ(scramble("R'", kAfterR).text, kSolved);

    const TextResult bad = scramble("R Q\x01");
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.error, "unknown move \"Q\\x01\"");
    EXPECT_EQ(bad.status, SolveStatus::UnknownMove);
    const TextResult badFrom = scramble("R", kTenU);
    EXPECT_FALSE(badFrom.ok());
    EXPECT_EQ(badFrom.error, rejection_reason(kTenU).value());
    EXPECT_EQ(badFrom.status, SolveStatus::BadCount);
    EXPECT_EQ(scramble("R").status, SolveStatus::Solved);
}

TEST(CubeText, InvertUndoesEverySequence) {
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
        const std::string& bad = c.error_start == "START: " ? c.start : c.goal;
        EXPECT_EQ(r.error, c.error_start + rejection_reason(bad).value_or("?"));
        EXPECT_EQ(r.status, c.status) << r.error;
        EXPECT_TRUE(is_rejection(r.status));
    }
}

TEST(CubeText, ColorsAreReadThroughTheCentres) {
    // The cube after R in the window's palette letters, and in digits.
    std::string palette = kAfterR, digits = kAfterR;
    for (char& c : palette) c = "WRGYOB"[std::string_view("URFDLB").find(c)];
    for (char& c : digits) c = "123456"[std::string_view("URFDLB").find(c)];
    EXPECT_EQ(facelets_from_colors(palette).text, kAfterR);
    EXPECT_EQ(facelets_from_colors(digits).text, kAfterR);
    EXPECT_EQ(facelets_from_colors(kSolved).text, kSolved);

    std::string twoWhite = palette;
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

TEST(CubeText, RandomCubesAreNamedByTheirSeed) {
    const std::vector<std::string> a = random_cubes(20, 7);
    EXPECT_EQ(a.size(), 20u);
    EXPECT_EQ(random_cubes(20, 7), a);
    EXPECT_NE(random_cubes(20, 8), a);
    EXPECT_EQ(random_cubes(5, 7), std::vector<std::string>(a.begin(), a.begin() + 5));
    for (const std::string& cube : a) EXPECT_EQ(rejection_reason(cube), std::nullopt) << cube;
    EXPECT_TRUE(random_cubes(0, 1).empty());
    // The generator draws the same sequence, one cube at a time.
    RandomCubes source(7);
    for (const std::string& cube : a) EXPECT_EQ(source.next(), cube);
}

}  // namespace
}  // namespace kelvaro

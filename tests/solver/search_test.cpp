#include "solver/search.h"
#include "solver/rejection.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "solver/coordcube.h"
#include "solver/cubiecube.h"
#include "solver/facecube.h"
#include "solver/table_preparation.h"
#include "test_support.h"

namespace kelvaro {
namespace {

constexpr std::string_view SOLVED = SOLVED_FACELETS;
constexpr std::string_view U_TURNED = "UUUUUUUUUBBBRRRRRRRRRFFFFFFDDDDDDDDDFFFLLLLLLLLLBBBBBB";
constexpr std::string_view D_PRIME_L2 = "DUUDUUDUURRRRRRBBBLFFBFFBRRUDDUDDUDDFFFLLLLLLBBRBBFLLF";
constexpr int32_t APP = 6767;  // the window's maximum length, time limit and separator switch

class SearchTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { (void)prepare_tables(test::shared_cache_dir()); }

    static std::optional<std::string> solve(std::string_view cube, int32_t maxLength = APP,
                                            int32_t timeLimit = APP, int32_t markPhases = APP) {
        return solution(cube, maxLength, timeLimit, markPhases, test::shared_cache_dir());
    }
};

// Applies move m (3 * axis + power - 1) to `cube`.
void apply_move(cubiecube_t& cube, int m) {
    for (int k = 0; k <= m % N_POWER; ++k)
        multiply(cube, moveCube[static_cast<std::size_t>(m / N_POWER)]);
}

// The moves of a solution text; fails the test on a token that is no move.
std::vector<int> parse_solution(const std::string& text) {
    std::vector<int> moves;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        if (token == ".") continue;
        const auto face = std::string_view("URFDLB").find(token[0]);
        EXPECT_NE(face, std::string_view::npos) << token;
        int power = 1;
        if (token.size() == 2) power = token[1] == '2' ? 2 : 3;
        moves.push_back(static_cast<int>(face) * N_POWER + power - 1);
    }
    return moves;
}

coordcube_t coordinates_of(std::string_view cube) {
    return get_coordcube(toCubieCube(get_facecube_fromstring(cube)));
}

// A record holding `cube` at level 0, as the solver entry loads it.
searchpath_t record_for(std::string_view cube) {
    return start_searchpath(coordinates_of(cube));
}

std::string facelets_of(const cubiecube_t& cube) {
    return to_String(toFaceCube(cube));
}

TEST_F(SearchTest, KnownCubesGiveTheirExactText) {
    const std::string patterned = "RUURUUFFFRBBRRRRRRDDDFFDFFDLLBDDBDDBFFLLLULLULLUUBBUBB";
    const struct {
        std::string_view cube;
        int32_t maxLength, timeLimit, markPhases;
        std::optional<std::string> expected;
    } cases[] = {
        {U_TURNED, APP, APP, APP, "U' . "},
        {D_PRIME_L2, APP, APP, APP, "L2 . D "},
        {D_PRIME_L2, APP, APP, 0, "L2 D "},
        {SOLVED, APP, APP, APP, "R L U2 R L' . B2 U2 R2 F2 L2 D2 L2 F2 "},
        {patterned, APP, APP, 0, "U' R' F "},
        // Length limits: one move still solves the U-turned cube, never the solved one.
        {U_TURNED, 1, APP, APP, "U' . "},
        {SOLVED, 1, APP, APP, std::nullopt},
        {U_TURNED, 0, APP, APP, std::nullopt},
        {SOLVED, -5, APP, APP, std::nullopt},
        // A negative time limit ends the search at the first used-up level,
        // after the U-turned cube has been solved already.
        {U_TURNED, APP, -1, APP, "U' . "},
        {SOLVED, APP, -1, APP, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(solve(c.cube, c.maxLength, c.timeLimit, c.markPhases), c.expected)
            << c.cube << " max " << c.maxLength << " time " << c.timeLimit;
}

// Answers of a plain transcription of the search, one node at a time, for
// random cubes: the faster search must give the same text, limit or not.
TEST_F(SearchTest, RandomCubesGetTheTextOfThePlainSearch) {
    const struct {
        std::string_view cube;
        int32_t maxLength;
        std::string_view expected;
    } cases[] = {
        {"UFFDUUUFFDBRFRRFRFBLLLFRBFUDULUDUDBDLLRRLBLLRUDBBBDRDB", APP,
         "U2 F' U2 B D' L U' F2 R U' F' . R2 L2 D' R2 F2 U' B2 D F2 L2 "},
        {"LUFFUDRRRBRDRRLULUUFDFFULBFDDRUDBFFBFDBBLLULBRBDDBRLUL", APP,
         "B' U2 R B2 U2 R2 U' R B' U2 R . B2 U' L2 U2 D' F2 L2 U2 R2 D "},
        {"BDULUULBFRRBFRFLFUFRDBFDBLFRBURDLBRFDUDULDDDULLRUBBRFL", APP,
         "U D R' B2 L2 B2 L2 B' U2 D R F' . U B2 D F2 U2 D' R2 F2 B2 U2 "},
        {"BDFUUUDUDFLLLRDFRFRBRFFFLBRDRULDDUUURRBDLRBBBDLUFBBLFL", APP,
         "L2 U2 F U' L2 F' L2 D2 B . R2 U L2 F2 U2 R2 U' F2 B2 U' "},
        {"BFLFUBRBBLUDRRLFRLDLDLFDRDRBBULDFURFUDFULDRFDFULUBRUBB", 21,
         "U R' D2 R F R B' L' B2 R2 D' L' . U2 B2 U R2 U' D2 B2 D' R2 "},
        {"RLBRUFRFULURFRDFBBULBRFDDFRLRUUDDLLDDUBDLBFBFDUFLBRLBU", 21,
         "U L2 B R' F' B2 L F2 D' R2 U R . B2 U F2 D R2 B2 D' L2 F2 "},
    };
    for (const auto& c : cases) EXPECT_EQ(solve(c.cube, c.maxLength), c.expected) << c.cube;
}

TEST_F(SearchTest, OutcomeTellsWhySearchGaveUp) {
    const struct {
        std::string_view cube;
        int32_t maxLength, timeLimit;
        SolveStatus status;
    } cases[] = {
        {SOLVED, 1, APP, SolveStatus::LengthLimit},
        {SOLVED, APP, -1, SolveStatus::TimeLimit},
        {U_TURNED, APP, APP, SolveStatus::Solved},
    };
    for (const auto& c : cases) {
        const SolveOutcome o =
            solve_cube(c.cube, c.maxLength, c.timeLimit, 1, test::shared_cache_dir());
        EXPECT_EQ(o.status, c.status) << c.cube;
        EXPECT_GT(o.stats.phase1_nodes, 0U);
    }
    const SolveOutcome solved = solve_cube(SOLVED, APP, APP, 1, test::shared_cache_dir());
    EXPECT_EQ(solved.length, 13);
    EXPECT_EQ(solved.phase1_length, 5);
    // Ten subgroup moves at length 1 and two sequences at length 5 reach phase two.
    EXPECT_EQ(solved.stats.phase2_calls, 12U);
}

TEST_F(SearchTest, ScramblesAreUndoneByTheirSolution) {
    std::mt19937 rng(20261220);
    for (int round = 0; round < 30; ++round) {
        cubiecube_t cube = get_cubiecube();
        const int scrambleLength = 1 + round % 25;
        for (int i = 0; i < scrambleLength; ++i) apply_move(cube, static_cast<int>(rng() % N_MOVE));
        const std::string facelets = facelets_of(cube);
        const int32_t maxLength = round % 3 == 0 ? 23 : APP;
        const auto text = solve(facelets, maxLength);
        ASSERT_TRUE(text) << facelets;
        const std::vector<int> moves = parse_solution(*text);
        EXPECT_LE(static_cast<int32_t>(moves.size()), maxLength);
        for (int m : moves) apply_move(cube, m);
        EXPECT_EQ(cube, get_cubiecube()) << facelets << " -> " << *text;
    }
}

// Stickers that form a cube which the conversion alone would misread, texts
// that are no facelet string, and each kind of impossible cube.
TEST_F(SearchTest, RejectsEveryKindOfInvalidText) {
    const auto swapped = [](std::string_view cube, int a, int b) {
        std::string s(cube);
        std::swap(s[static_cast<std::size_t>(a)], s[static_cast<std::size_t>(b)]);
        return s;
    };
    const auto with_cubies = [](auto change) {
        cubiecube_t c = get_cubiecube();
        change(c);
        return facelets_of(c);
    };
    std::string lowerCase(SOLVED);
    lowerCase[0] = 'u';
    std::string nul(SOLVED);
    nul[40] = '\0';
    std::string tenU(SOLVED);
    tenU[27] = 'U';  // D1 painted U: ten U, eight D
    const struct {
        std::string name;
        std::string cube;
        SolveStatus status;
        std::string reason;  // a part of the reason in words
    } cases[] = {
        {"empty", "", SolveStatus::TooShort, "has 0 characters"},
        {"53 letters", std::string(SOLVED.substr(1)), SolveStatus::TooShort, "has 53 characters"},
        {"lower case", lowerCase, SolveStatus::BadCharacter, "'u' at position 1 (facelet U1)"},
        {"NUL inside", nul, SolveStatus::BadCharacter, "0x00 at position 41 (facelet L5)"},
        {"ten U", tenU, SolveStatus::BadCount, "U 10 times, D 8 times"},
        {"mirrored corner", swapped(SOLVED, 9, 20), SolveStatus::NotACube,
         "corner position URF shows U, F, R"},
        {"U and D of two corners", swapped(SOLVED, 8, 29), SolveStatus::NotACube,
         "corner position URF shows D, R, F"},
        {"exchanged centres", swapped(SOLVED, 4, 13), SolveStatus::NotACube,
         "centre of face U shows R"},
        {"edge of one colour", swapped(SOLVED, 10, 3), SolveStatus::NotACube,
         "edge position UR shows U, U"},
        {"edge doubled", with_cubies([](cubiecube_t& c) {
             c.ep[UF] = UR;
             c.ep[DR] = DF;
         }),
         SolveStatus::EdgeMissing, "edge UF is missing and UR appears twice"},
        {"edge flipped", with_cubies([](cubiecube_t& c) { c.eo[UR] = 1; }),
         SolveStatus::EdgeFlipped, "edge is flipped"},
        {"corner doubled", with_cubies([](cubiecube_t& c) {
             c.cp[UFL] = URF;
             c.cp[UBR] = ULB;
         }),
         SolveStatus::CornerMissing, "corner UFL is missing and URF appears twice"},
        {"corner twisted", with_cubies([](cubiecube_t& c) { c.co[URF] = 1; }),
         SolveStatus::CornerTwisted, "corner is twisted"},
        {"two edges swapped", with_cubies([](cubiecube_t& c) { std::swap(c.ep[UR], c.ep[UF]); }),
         SolveStatus::Parity, "two pieces are swapped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(solve(c.cube), std::nullopt);
        const SolveOutcome o = solve_cube(c.cube, APP, APP, APP, test::shared_cache_dir());
        EXPECT_EQ(o.status, c.status);
        const auto reason = rejection_reason(c.cube);
        ASSERT_TRUE(reason);
        EXPECT_NE(reason->find(c.reason), std::string::npos) << *reason;
        EXPECT_EQ(describe_failure(o, c.cube, APP, APP), *reason);
    }
    EXPECT_EQ(rejection_reason(U_TURNED), std::nullopt);
}

TEST_F(SearchTest, ShortTextIsNotReadPastItsEnd) {
    // Exactly 53 characters with nothing behind them: a sanitizer build sees
    // any read of a 54th.
    const std::vector<char> text(SOLVED.begin(), SOLVED.begin() + 53);
    const std::string_view view(text.data(), text.size());
    EXPECT_EQ(solve(view), std::nullopt);
    EXPECT_TRUE(rejection_reason(view));
}

TEST_F(SearchTest, OnlyTheFirst54CharactersCount) {
    EXPECT_EQ(solve(std::string(U_TURNED) + "trailing text"), "U' . ");
}

// Phase two on its own, from records whose phase-one moves are set by hand.
TEST_F(SearchTest, PhaseTwoFindsTheFirstShortestContinuation) {
    searchpath_t p = record_for(U_TURNED);
    p.axis[0] = U;
    p.power[0] = 1;
    EXPECT_EQ(totalDepth(p, 1, APP), 2);
    EXPECT_EQ(p.axis[1], U);
    EXPECT_EQ(p.power[1], 2);

    p = record_for(D_PRIME_L2);
    p.axis[0] = L;
    p.power[0] = 2;
    EXPECT_EQ(totalDepth(p, 1, APP), 2);
    EXPECT_EQ(p.axis[1], D);
    EXPECT_EQ(p.power[1], 1);

    // Phase-one moves that solve the cube already.
    p = record_for(U_TURNED);
    p.axis[0] = U;
    p.power[0] = 3;
    EXPECT_EQ(totalDepth(p, 1, APP), 1);

    // No room left under the caller's maximum length.
    p = record_for(U_TURNED);
    p.axis[0] = U;
    p.power[0] = 1;
    EXPECT_EQ(totalDepth(p, 1, 1), -1);
}

// Phase-one moves near the top of the record: the continuation must fit in
// the levels that are left, and the phase-one moves stay as they were.
TEST_F(SearchTest, PhaseTwoStaysWithinTheRecord) {
    // U2 at every level but the last, which turns U by `lastPower`.
    const auto u_turns = [](int32_t phase1Length, int32_t lastPower) {
        searchpath_t p = record_for(U_TURNED);
        for (std::size_t i = 0; i < static_cast<std::size_t>(phase1Length); ++i) {
            p.axis[i] = U;
            p.power[i] = 2;
        }
        p.power[static_cast<std::size_t>(phase1Length - 1)] = lastPower;
        return p;
    };
    // 29 moves leave the cube two U turns from solved and one level free: U2 fits.
    searchpath_t p = u_turns(29, 1);
    const searchpath_t before = p;
    EXPECT_EQ(totalDepth(p, 29, APP), 30);
    EXPECT_EQ(p.axis[29], U);
    EXPECT_EQ(p.power[29], 2);
    for (std::size_t i = 0; i < 29; ++i) {
        EXPECT_EQ(p.axis[i], before.axis[i]);
        EXPECT_EQ(p.power[i], before.power[i]);
    }
    // 30 moves fill the record and leave the cube one turn from solved.
    p = u_turns(30, 2);
    EXPECT_EQ(totalDepth(p, 30, APP), -1);
    EXPECT_EQ(p.power[29], 2);
    EXPECT_EQ(p.power[0], 2);
    // Beyond the record nothing is replayed at all.
    EXPECT_EQ(totalDepth(p, 31, APP), -1);
    EXPECT_EQ(totalDepth(p, -1, APP), -1);
}

}  // namespace
}  // namespace kelvaro

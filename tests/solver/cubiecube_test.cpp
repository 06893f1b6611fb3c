/*
 * Checks the cubie model of the cube: its moves, product, inverse, parities and validity test. One
 * test compares move sequences with literal facelet strings; the others start from randomCube,
 * which multiplies moves onto the solved cube through turn, and check rules that hold for whatever
 * cube is drawn. Each generator has a fixed seed, so a failure comes back on the next run with the
 * same standard library.
 */
#include "solver/cubiecube.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "solver/facecube.h"

namespace kelvaro {
namespace {

// Applies `power` clockwise quarter turns of `face`.
void turn(cubiecube_t& cube, int face, int power) {
    for (int i = 0; i < power; ++i) multiply(cube, get_moveCube()[face]);
}

// A cube reached by `length` random moves; `quarterTurns` gets the number of
// quarter turns mod 2, which is the parity of both permutations.
cubiecube_t randomCube(std::mt19937& rng, int length, int* quarterTurns = nullptr) {
    cubiecube_t cube = get_cubiecube();
    std::uniform_int_distribution<int> move(0, N_MOVE - 1);
    int odd = 0;
    for (int i = 0; i < length; ++i) {
        const int m = move(rng);
        // Moves are numbered face by face, three powers each: move 5 is face 1, R, with 5 % 3 + 1
        // = 3 quarter turns.
        const int power = m % N_POWER + 1;
        turn(cube, m / N_POWER, power);
        // A half turn leaves the parity alone, and three quarter turns change it just as one does.
        odd ^= power & 1;
    }
    if (quarterTurns != nullptr) *quarterTurns = odd;
    return cube;
}

std::string facelets(const cubiecube_t& cube) {
    return to_String(toFaceCube(cube));
}

TEST(CubieCube, MovesGiveKnownFacelets) {
    const struct {
        std::vector<std::pair<int, int>> moves;  // face, power
        std::string_view expected;
    } cases[]{
        {{{R, 1}}, "UUFUUFUUFRRRRRRRRRFFDFFDFFDDDBDDBDDBLLLLLLLLLUBBUBBUBB"},
        {{{U, 1}}, "UUUUUUUUUBBBRRRRRRRRRFFFFFFDDDDDDDDDFFFLLLLLLLLLBBBBBB"},
        // D' then L2: the product applies its left factor first.
        {{{D, 3}, {L, 2}}, "DUUDUUDUURRRRRRBBBLFFBFFBRRUDDUDDUDDFFFLLLLLLBBRBBFLLF"},
    };
    for (const auto& c : cases) {
        cubiecube_t cube = get_cubiecube();
        for (const auto& [face, power] : c.moves) turn(cube, face, power);
        EXPECT_EQ(facelets(cube), c.expected);
    }
}

TEST(CubieCube, FourQuarterTurnsAreTheIdentity) {
    std::mt19937 rng(11);
    const cubiecube_t start = randomCube(rng, 30);
    for (int face = 0; face < N_FACE; ++face) {
        cubiecube_t cube = start;
        turn(cube, face, 1);
        // Without this check, moves that change nothing would pass the test.
        EXPECT_NE(cube, start) << "face " << face;
        turn(cube, face, 3);
        EXPECT_EQ(cube, start) << "face " << face;
    }
}

TEST(CubieCube, MultiplyingACubeByItselfGivesItsSquare) {
    std::mt19937 rng(12);
    for (int n = 0; n < 100; ++n) {
        const cubiecube_t x = randomCube(rng, 20);
        cubiecube_t aliased = x;
        // Both arguments are one object, so a multiply that overwrote its left factor while still
        // reading the right one would give another result than the separate copy below.
        multiply(aliased, aliased);
        cubiecube_t separate = x;
        multiply(separate, x);
        ASSERT_EQ(aliased, separate);
    }
}

TEST(CubieCube, InverseUndoesTheCubeFromBothSides) {
    std::mt19937 rng(13);
    for (int n = 0; n < 500; ++n) {
        const cubiecube_t x = randomCube(rng, n % 30);
        cubiecube_t inverse;
        invCubieCube(x, inverse);
        // Products depend on the order of their factors, so the inverse is checked on each side.
        cubiecube_t left = x;
        multiply(left, inverse);
        cubiecube_t right = inverse;
        multiply(right, x);
        ASSERT_EQ(left, get_cubiecube());
        ASSERT_EQ(right, get_cubiecube());
        ASSERT_EQ(verify(x), VERIFY_OK);
        ASSERT_EQ(verify(inverse), VERIFY_OK);
    }
}

TEST(CubieCube, ParityFollowsTheQuarterTurnCount) {
    std::mt19937 rng(14);
    for (int n = 0; n < 500; ++n) {
        int odd = 0;
        const cubiecube_t x = randomCube(rng, n % 25, &odd);
        // A quarter turn cycles four corners and four edges, an odd permutation of each: after R
        // and U2, three quarter turns, both parities are 1.
        ASSERT_EQ(cornerParity(x), odd);
        ASSERT_EQ(edgeParity(x), odd);
    }
}

// Pins the order of the tests in verify as well as its codes: with two faults the earlier test
// decides, edge count before corner count and edge flip before corner twist. Swapping two cubies
// keeps the counts and the orientation sums, so only the parity shows it.
TEST(CubieCube, VerifyNamesTheFirstFailingTest) {
    const struct {
        const char* what;
        std::function<void(cubiecube_t&)> change;
        int expected;
    } cases[]{
        {"solved", [](cubiecube_t&) {}, VERIFY_OK},
        {"edge twice", [](cubiecube_t& c) { c.ep[0] = c.ep[1]; }, VERIFY_EDGE_COUNT},
        {"one edge flipped", [](cubiecube_t& c) { c.eo[5] ^= 1; }, VERIFY_EDGE_FLIP},
        {"corner twice", [](cubiecube_t& c) { c.cp[7] = c.cp[2]; }, VERIFY_CORNER_COUNT},
        {"one corner twisted", [](cubiecube_t& c) { c.co[0] = (c.co[0] + 1) % 3; },
         VERIFY_CORNER_TWIST},
        {"two edges swapped", [](cubiecube_t& c) { std::swap(c.ep[2], c.ep[9]); }, VERIFY_PARITY},
        {"two corners swapped", [](cubiecube_t& c) { std::swap(c.cp[1], c.cp[6]); }, VERIFY_PARITY},
        {"edge flipped and corner twisted",
         [](cubiecube_t& c) {
             c.eo[3] ^= 1;
             c.co[3] = (c.co[3] + 2) % 3;
         },
         VERIFY_EDGE_FLIP},
        {"corner twice and edge twice",
         [](cubiecube_t& c) {
             c.cp[0] = c.cp[1];
             c.ep[0] = c.ep[1];
         },
         VERIFY_EDGE_COUNT},
        {"edge cubie out of range", [](cubiecube_t& c) { c.ep[4] = N_EDGE; }, VERIFY_EDGE_COUNT},
    };
    // The same faults on a scrambled cube, where nothing stands at home.
    std::mt19937 rng(15);
    const cubiecube_t scrambled = randomCube(rng, 40);
    for (const auto& c : cases) {
        for (const cubiecube_t& base : {get_cubiecube(), scrambled}) {
            // Each change gets its own copy, so the faults of different cases do not add up.
            cubiecube_t cube = base;
            c.change(cube);
            EXPECT_EQ(verify(cube), c.expected) << c.what;
        }
    }
}

}  // namespace
}  // namespace kelvaro

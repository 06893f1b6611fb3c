/*
 * Checks the functions that turn a cube's orientation and permutation arrays into single numbers
 * and back. A table pairs getters with setters and says which array and cubies they cover, and a
 * parameterised suite takes its entries through two round trips: value to cube to value, and cube
 * to value to a second cube. The separate tests pin known numbers and arrays, the value ranges
 * that mark phase-two positions, and the merge of two three-edge values into one six-edge value.
 * Random cubes come from generators with fixed seeds, so a failing case comes up again on the next
 * run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "solver/coordinates.h"
#include "solver/cubiecube.h"

namespace kelvaro {
namespace {

// The move number splits into a face, move / N_POWER, and a power, move % N_POWER, and the face's
// quarter turn is multiplied in once more than the power says. With three powers to a face, move 3
// is a single R and move 5 is R three times over, which is R'.
void applyMove(cubiecube_t& cube, int move) {
    for (int i = 0; i <= move % N_POWER; ++i) multiply(cube, get_moveCube()[move / N_POWER]);
}

// A cube reached by `length` random moves of the whole group, or of the
// phase-two subgroup <U, D, R2, F2, L2, B2>.
cubiecube_t randomCube(std::mt19937& rng, int length, bool phase2 = false) {
    cubiecube_t cube = get_cubiecube();
    // uniform_int_distribution includes its upper bound, so each limit is a count less one;
    // without that, the draw could index one past the end of PHASE2_MOVES.
    std::uniform_int_distribution<int> all(0, N_MOVE - 1);
    std::uniform_int_distribution<std::size_t> sub(0, PHASE2_MOVES.size() - 1);
    for (int i = 0; i < length; ++i) applyMove(cube, phase2 ? PHASE2_MOVES[sub(rng)] : all(rng));
    return cube;
}

cubiecube_t afterMove(int move) {
    cubiecube_t cube = get_cubiecube();
    applyMove(cube, move);
    return cube;
}

template <std::size_t N>
bool isPermutation(const std::array<int32_t, N>& p) {
    // Sorting a copy turns a permutation of 0 .. N - 1 into the identity, so a duplicate or
    // out-of-range cubie shows up as a mismatch: {0, 2, 2} fails at index 1.
    std::array<int32_t, N> sorted = p;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < N; ++i)
        if (sorted[i] != static_cast<int32_t>(i)) return false;
    return true;
}

TEST(Coordinates, Cnk) {
    const struct {
        int n, k, expected;
    } cases[]{{0, 0, 1},    {3, 4, 0},    {0, 1, 0},    {5, 0, 1},  {7, 7, 1},  {11, 4, 330},
              {12, 6, 924}, {12, 3, 220}, {12, 4, 495}, {8, 6, 28}, {7, 3, 35}, {11, 1, 11}};
    // The cases include k greater than n, where there is nothing to choose and the result must be
    // 0, and both k = 0 and k = n, where it must be 1.
    for (const auto& c : cases) EXPECT_EQ(Cnk(c.n, c.k), c.expected) << c.n << " over " << c.k;
}

TEST(Coordinates, RotationsMoveOneEndToTheOther) {
    using Fn = void (*)(int32_t*, int32_t, int32_t);
    const struct {
        Fn rotate;
        std::array<int32_t, 5> expected;
    } cases[]{
        {rotateLeft_corner, {1, 2, 3, 0, 4}},
        {rotateLeft_edge, {1, 2, 3, 0, 4}},
        {rotateRight_corner, {3, 0, 1, 2, 4}},
        {rotateRight_edge, {3, 0, 1, 2, 4}},
    };
    // Both bounds are inclusive: a left rotation of 0 .. 3 carries the 0 to index 3 and moves the
    // other three down by one, while the 4 just past the range must stay put.
    for (const auto& c : cases) {
        std::array<int32_t, 5> arr{0, 1, 2, 3, 4};
        c.rotate(arr.data(), 0, 3);
        EXPECT_EQ(arr, c.expected);
    }
}

using Getter = std::function<int32_t(const cubiecube_t&)>;
using Setter = std::function<void(cubiecube_t&, int32_t)>;

// The cubie array a coordinate's setter writes; the round trip expects the other three arrays to
// come through unchanged.
enum class Field { co, eo, cp, ep };

// One row of the parameterised suite. The tracked range has a meaning only for the permutation
// fields, so the orientation rows leave first and count at 0.
struct Coordinate {
    std::string name;
    int32_t size;
    int32_t stride;  // round trips visit 0, stride, 2 * stride, ... and size - 1
    Getter get;
    Setter set;
    Field field;
    int32_t first = 0;  // tracked cubies first .. first + count - 1
    int32_t count = 0;
    bool completes = false;  // the setter leaves a whole permutation
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so messages show
// the coordinate's name instead of the struct's raw bytes.
void PrintTo(const Coordinate& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<Coordinate>& coordinates() {
    static const std::vector<Coordinate> all{
        {"twist", N_TWIST, 1, getTwist,
         [](cubiecube_t& c, int32_t v) { setTwist(c, static_cast<int16_t>(v)); }, Field::co},
        {"flip", N_FLIP, 1, getFlip,
         [](cubiecube_t& c, int32_t v) { setFlip(c, static_cast<int16_t>(v)); }, Field::eo},
        {"FRtoBR", N_FRtoBR, 1, getFRtoBR,
         [](cubiecube_t& c, int32_t v) { setFRtoBR(c, static_cast<int16_t>(v)); }, Field::ep, FR, 4,
         true},
        {"URFtoDLF", N_URFtoDLF, 1, getURFtoDLF,
         [](cubiecube_t& c, int32_t v) { setURFtoDLF(c, static_cast<int16_t>(v)); }, Field::cp, URF,
         6, true},
        {"URtoDF", N_URtoDF_FULL, 1, getURtoDF, setURtoDF, Field::ep, UR, 6, true},
        {"URtoUL", N_URtoUL, 1, getURtoUL,
         [](cubiecube_t& c, int32_t v) { setURtoUL(c, static_cast<int16_t>(v)); }, Field::ep, UR, 3,
         false},
        {"UBtoDF", N_UBtoDF, 1, getUBtoDF,
         [](cubiecube_t& c, int32_t v) { setUBtoDF(c, static_cast<int16_t>(v)); }, Field::ep, UB, 3,
         false},
        {"URFtoDLB", N_URFtoDLB, 1, getURFtoDLB, setURFtoDLB, Field::cp, URF, N_CORNER, true},
        {"URtoBR", N_URtoBR, 47903, getURtoBR, setURtoBR, Field::ep, UR, N_EDGE, true},
    };
    return all;
}

class CoordinateTest : public testing::TestWithParam<Coordinate> {
  protected:
    bool tracked(int32_t cubie) const {
        return cubie >= GetParam().first && cubie < GetParam().first + GetParam().count;
    }

    // The setter's cube is a sound cube for its field.
    void expectWellFormed(const cubiecube_t& c, int32_t value) const {
        // A failed ASSERT returns from this function alone, so a caller that must stop too has to
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        const Coordinate& k = GetParam();
        switch (k.field) {
            case Field::co: {
                // Turning the faces of a real cube keeps the sum of the corner twists a multiple
                // of three, so the setter has to choose the last corner's twist to fit the others.
                int sum = 0;
                for (int8_t o : c.co) {
                    ASSERT_TRUE(o >= 0 && o <= 2) << value;
                    sum += o;
                }
                ASSERT_EQ(sum % 3, 0) << value;
                break;
            }
            case Field::eo: {
                // Edge flips likewise come in pairs, so their sum must be even.
                int sum = 0;
                for (int8_t o : c.eo) {
                    ASSERT_TRUE(o == 0 || o == 1) << value;
                    sum += o;
                }
                ASSERT_EQ(sum % 2, 0) << value;
                break;
            }
            case Field::cp:
                ASSERT_TRUE(isPermutation(c.cp)) << value;
                break;
            case Field::ep:
                if (k.completes) {
                    ASSERT_TRUE(isPermutation(c.ep)) << value;
                } else {
                    // A setter that places just three edges fills the remaining places with BR,
                    // which lies outside both three-edge ranges and so cannot pass for a tracked
                    // edge.
                    for (int32_t e : c.ep) ASSERT_TRUE(tracked(e) || e == BR) << value;
                }
                break;
        }
    }
};

TEST_P(CoordinateTest, SetterThenGetterGivesTheValueBack) {
    const Coordinate& k = GetParam();
    std::mt19937 rng(1);
    // Starting from a scrambled cube matters: on a solved one, a setter that wrongly reset another
    // array to its solved state would go unnoticed.
    const cubiecube_t base = randomCube(rng, 40);
    std::vector<int32_t> values;
    // The counter is 64 bits wide so that the final step past size cannot overflow. A stride above
    // 1 need not land on the last value, which is therefore added by hand; with stride 1 it is
    // simply tested twice.
    for (int64_t v = 0; v < k.size; v += k.stride) values.push_back(static_cast<int32_t>(v));
    values.push_back(k.size - 1);
    for (const int32_t v : values) {
        cubiecube_t cube = base;
        k.set(cube, v);
        ASSERT_EQ(k.get(cube), v) << k.name;
        ASSERT_NO_FATAL_FAILURE(expectWellFormed(cube, v));
        // Only the coordinate's own array is written.
        if (k.field != Field::co) {
            ASSERT_EQ(cube.co, base.co);
        }
        if (k.field != Field::eo) {
            ASSERT_EQ(cube.eo, base.eo);
        }
        if (k.field != Field::cp) {
            ASSERT_EQ(cube.cp, base.cp);
        }
        if (k.field != Field::ep) {
            ASSERT_EQ(cube.ep, base.ep);
        }
    }
}

// The value read from a cube, written into another cube, puts the tracked
// cubies where they stood (or gives the same orientations).
TEST_P(CoordinateTest, ValueCarriesWhatTheCoordinateTracks) {
    const Coordinate& k = GetParam();
    std::mt19937 rng(2);
    for (int n = 0; n < 1000; ++n) {
        // Lengths run from 0, the solved cube, to 29. As 30 is a multiple of 3, the subgroup cubes
        // are those whose length divides by 3, and the other lengths draw on the whole group.
        const cubiecube_t cube = randomCube(rng, n % 30, n % 3 == 0);
        cubiecube_t copy = get_cubiecube();
        k.set(copy, k.get(cube));
        switch (k.field) {
            case Field::co:
                ASSERT_EQ(copy.co, cube.co);
                break;
            case Field::eo:
                ASSERT_EQ(copy.eo, cube.eo);
                break;
            case Field::cp:
                // A place is compared if either cube has a tracked cubie there, which catches one
                // that went missing as well as one that turned up elsewhere. Places untracked in
                // both may differ, since the value says nothing of them.
                for (int j = 0; j < N_CORNER; ++j)
                    if (tracked(cube.cp[j]) || tracked(copy.cp[j])) {
                        ASSERT_EQ(copy.cp[j], cube.cp[j]);
                    }
                break;
            case Field::ep:
                for (int j = 0; j < N_EDGE; ++j)
                    if (tracked(cube.ep[j]) || tracked(copy.ep[j])) {
                        ASSERT_EQ(copy.ep[j], cube.ep[j]);
                    }
                break;
        }
    }
}

// The generator's result becomes part of the test name, so a coordinate's name has to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Coordinates, CoordinateTest, testing::ValuesIn(coordinates()),
                         [](const testing::TestParamInfo<Coordinate>& test) {
                             return test.param.name;
                         });

// The numbers fix the encoding itself, which a round trip cannot: a getter and setter that agreed
// on another numbering would still pass there. For instance, 1494 after R is 2001100 in base
// three, one digit for each of the first seven corners, and 550 after F is 01000100110 in binary,
// one bit for each of the first eleven edges. Parity is 1 after U because a cycle of four corners
// is an odd permutation.
TEST(Coordinates, ValuesOfSolvedAndTurnedCubes) {
    const Getter parity = [](const cubiecube_t& c) { return cornerParity(c); };
    const struct {
        const char* cube;
        cubiecube_t state;
        Getter get;
        const char* coordinate;
        int32_t expected;
    } cases[]{
        {"solved", get_cubiecube(), getTwist, "twist", 0},
        {"solved", get_cubiecube(), getFlip, "flip", 0},
        {"solved", get_cubiecube(), parity, "parity", 0},
        {"solved", get_cubiecube(), getFRtoBR, "FRtoBR", 0},
        {"solved", get_cubiecube(), getURFtoDLF, "URFtoDLF", 0},
        {"solved", get_cubiecube(), getURtoDF, "URtoDF", 0},
        {"solved", get_cubiecube(), getURtoUL, "URtoUL", 0},
        {"solved", get_cubiecube(), getUBtoDF, "UBtoDF", 114},
        {"solved", get_cubiecube(), getURFtoDLB, "URFtoDLB", 0},
        {"solved", get_cubiecube(), getURtoBR, "URtoBR", 0},
        {"U", afterMove(0), getTwist, "twist", 0},
        {"U", afterMove(0), getFlip, "flip", 0},
        {"U", afterMove(0), parity, "parity", 1},
        {"U", afterMove(0), getFRtoBR, "FRtoBR", 0},
        {"U", afterMove(0), getURFtoDLF, "URFtoDLF", 6},
        {"U", afterMove(0), getURtoDF, "URtoDF", 6},
        {"U", afterMove(0), getURtoUL, "URtoUL", 18},
        {"U", afterMove(0), getUBtoDF, "UBtoDF", 96},
        {"U", afterMove(0), getURFtoDLB, "URFtoDLB", 6},
        {"U", afterMove(0), getURtoBR, "URtoBR", 6},
        {"R", afterMove(3), getTwist, "twist", 1494},
        {"R", afterMove(3), getFlip, "flip", 0},
        {"R", afterMove(3), getFRtoBR, "FRtoBR", 8824},
        {"R", afterMove(3), getURtoUL, "URtoUL", 1006},
        {"F", afterMove(6), getFlip, "flip", 550},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.get(c.state), c.expected) << c.coordinate << " of " << c.cube;
}

TEST(Coordinates, SettersWriteKnownArrays) {
    cubiecube_t c = get_cubiecube();
    // The seventh corner is the lowest base-three digit and the eighth makes the sum divide by
    // three: value 1 gives twists 1 and 2, and the largest value gives seven 2s and a 1, a sum of
    // 15.
    setTwist(c, 1);
    EXPECT_EQ(c.co, (std::array<int8_t, N_CORNER>{0, 0, 0, 0, 0, 0, 1, 2}));
    setTwist(c, N_TWIST - 1);
    EXPECT_EQ(c.co, (std::array<int8_t, N_CORNER>{2, 2, 2, 2, 2, 2, 2, 1}));
    setFlip(c, 1);
    EXPECT_EQ(c.eo, (std::array<int8_t, N_EDGE>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
    setFlip(c, N_FLIP - 1);
    EXPECT_EQ(c.eo, (std::array<int8_t, N_EDGE>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));

    using Edges = std::array<int32_t, N_EDGE>;
    // The four slice edges have 24 orders within the middle layer, so value 1 only swaps FR and
    // FL, while 24 is the first value to move an edge out: FR takes DB's place and DB enters the
    // slice.
    setFRtoBR(c, 1);
    EXPECT_EQ(c.ep, (Edges{UR, UF, UL, UB, DR, DF, DL, DB, FL, FR, BL, BR}));
    setFRtoBR(c, 24);
    EXPECT_EQ(c.ep, (Edges{UR, UF, UL, UB, DR, DF, DL, FR, DB, FL, BL, BR}));
    setURtoUL(c, 0);
    EXPECT_EQ(c.ep, (Edges{UR, UF, UL, BR, BR, BR, BR, BR, BR, BR, BR, BR}));
    setUBtoDF(c, 114);
    EXPECT_EQ(c.ep, (Edges{BR, BR, BR, UB, DR, DF, BR, BR, BR, BR, BR, BR}));
}

// Whatever the cube, the slice coordinate is 0 exactly when FR..BR are in
// the middle layer, and URtoDF (URtoUL, UBtoDF) is in its phase-two range
// exactly when its edges are in the U and D layers.
TEST(Coordinates, RangesTellWhereTheEdgesAre) {
    // True if no edge of first .. first + count - 1 stands outside the places lo .. hi. Places and
    // edges share one numbering, so FR and BR can serve as bounds.
    auto allWithin = [](const cubiecube_t& c, int32_t first, int32_t count, int lo, int hi) {
        for (int j = 0; j < N_EDGE; ++j)
            if (c.ep[j] >= first && c.ep[j] < first + count && (j < lo || j > hi)) return false;
        return true;
    };
    std::mt19937 rng(3);
    int phase2Cubes = 0;
    // Of each four cubes, n % 4 == 0 stays in the subgroup, which makes 750 sure hits. For n % 4
    // == 2 the extra R always carries two slice edges away, and odd n seldom hits by chance, so
    // the count lands between the limits below.
    for (int n = 0; n < 3000; ++n) {
        cubiecube_t cube = randomCube(rng, 20, n % 2 == 0);
        if (n % 4 == 2) applyMove(cube, 3);  // one R from the subgroup: some edges leave
        const bool inSubgroup = allWithin(cube, FR, 4, FR, BR);
        phase2Cubes += inSubgroup;
        ASSERT_EQ(getFRtoBR(cube) / N_SLICE_ORDER == 0, inSubgroup);
        ASSERT_EQ(getFRtoBR(cube) < N_SLICE_ORDER, inSubgroup);
        ASSERT_EQ(getURtoDF(cube) < N_URtoDF, allWithin(cube, UR, 6, UR, DB));
        ASSERT_EQ(getURtoUL(cube) < N_MERGE, allWithin(cube, UR, 3, UR, DB));
        ASSERT_EQ(getUBtoDF(cube) < N_MERGE, allWithin(cube, UB, 3, UR, DB));
    }
    // Both answers occur often enough to matter.
    EXPECT_GT(phase2Cubes, 500);
    EXPECT_LT(phase2Cubes, 2500);
}

TEST(Coordinates, StandaloneMergeKnownValues) {
    // 0 and 114 are the solved cube's two halves and merge into its URtoDF of 0. Two zeros put
    // both edge triples on the same places, which the merge reports as -1.
    EXPECT_EQ(getURtoDF_standalone(0, 114), 0);
    EXPECT_EQ(getURtoDF_standalone(0, 0), -1);
    std::mt19937 rng(4);
    for (int n = 0; n < 500; ++n) {
        const cubiecube_t cube = randomCube(rng, n % 25, true);
        ASSERT_EQ(getURtoDF_standalone(getURtoUL(cube), getUBtoDF(cube)), getURtoDF(cube));
    }
}

TEST(Coordinates, StandaloneMergeCoversThePhase2RangeOnce) {
    std::vector<int> seen(N_URtoDF, 0);
    int clashes = 0;
    for (int16_t u = 0; u < N_MERGE; ++u) {
        for (int16_t d = 0; d < N_MERGE; ++d) {
            const int32_t v = getURtoDF_standalone(u, d);
            if (v == -1) {
                ++clashes;
                continue;
            }
            ASSERT_TRUE(v >= 0 && v < N_URtoDF) << u << ", " << d << " gave " << v;
            ++seen[v];
        }
    }
    // Three edges have 8 * 7 * 6 = 336 arrangements in the U and D layers, giving 336 * 336 =
    // 112896 pairs. Six edges have 20160 arrangements there, and the remaining 92736 pairs must
    // clash.
    EXPECT_EQ(clashes, 92736);
    // Requiring a count of exactly 1 for every value rules out gaps and duplicates together.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), N_URtoDF);
}

}  // namespace
}  // namespace kelvaro

/*
 * Checks the conversions between facelet text, facelet cube and cubie cube. Cubes made by random
 * turns must come back unchanged from both forms, while facelets altered by hand show how the
 * readers treat input that no turned cube gives. withFacelets makes such input from the solved
 * string, and the parameterized test feeds it through the text reader and toCubieCube before
 * looking at the one position altered.
 */
#include "solver/facecube.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "solver/cubiecube.h"

namespace kelvaro {
namespace {

// A cube reached from the identity by `length` random quarter turns.
cubiecube_t randomCube(std::mt19937& rng, int length) {
    cubiecube_t cube = get_cubiecube();
    std::uniform_int_distribution<int> face(0, N_FACE - 1);
    for (int i = 0; i < length; ++i) multiply(cube, get_moveCube()[face(rng)]);
    return cube;
}

// Works on its own copy of the text and does not check the indices, so each must lie inside the
// text.
std::string withFacelets(std::string text, const std::vector<std::pair<int, char>>& changes) {
    for (const auto& [index, letter] : changes) text[index] = letter;
    return text;
}

TEST(FaceCube, SolvedCubeInEveryForm) {
    EXPECT_EQ(to_String(get_facecube()), SOLVED_FACELETS);
    EXPECT_EQ(get_facecube_fromstring(SOLVED_FACELETS).f, get_facecube().f);
    EXPECT_EQ(toCubieCube(get_facecube()), get_cubiecube());
    EXPECT_EQ(toFaceCube(get_cubiecube()).f, get_facecube().f);
}

TEST(FaceCube, RandomCubesSurviveBothConversions) {
    std::mt19937 rng(20240601);
    for (int n = 0; n < 2000; ++n) {
        // Lengths run from 0 to 39, so the solved cube itself is among the cases.
        const cubiecube_t cube = randomCube(rng, n % 40);
        const facecube_t faces = toFaceCube(cube);
        ASSERT_EQ(toCubieCube(faces), cube) << "after " << n % 40 << " turns";
        const std::string text = to_String(faces);
        ASSERT_EQ(get_facecube_fromstring(text).f, faces.f) << text;
        for (char letter : std::string("URFDLB"))
            ASSERT_EQ(std::count(text.begin(), text.end(), letter), N_FACELET_PER_FACE) << text;
    }
}

// A character that is no face letter still takes up its place and reads as U, as do places past
// the end of a short text: six lower-case letters and RFDLB fill 11 places, and the other 43
// become U. A NUL inside the text does not end it.
TEST(FaceCube, ReadsOnlyTheFirst54FaceLetters) {
    const std::string solved(SOLVED_FACELETS);
    const struct {
        std::string input;
        std::string expected;
    } cases[]{
        {"", std::string(N_FACELET, 'U')},
        {"RRR", "RRR" + std::string(N_FACELET - 3, 'U')},
        {"urfdlbRFDLB", "UUUUUURFDLB" + std::string(N_FACELET - 11, 'U')},
        {withFacelets(solved, {{0, 'x'}, {9, '\0'}, {53, ' '}}),
         withFacelets(solved, {{9, 'U'}, {53, 'U'}})},
        {solved + "RRRR", solved},
    };
    for (const auto& c : cases)
        EXPECT_EQ(to_String(get_facecube_fromstring(c.input)), c.expected) << c.input;
}

TEST(FaceCube, ColourOutOfRangeLeavesNul) {
    facecube_t cube = get_facecube();
    cube.f[0] = -1;
    // The first value past the last face; with the -1 above, both ends of the range are tested.
    cube.f[53] = N_FACE;
    const std::string text = to_String(cube);
    // The length shows that the bad colours keep their places, the NUL at the end included.
    ASSERT_EQ(text.size(), static_cast<std::size_t>(N_FACELET));
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(text[53], '\0');
    EXPECT_EQ(text.substr(1, 52), std::string(SOLVED_FACELETS.substr(1, 52)));
}

// How a single corner or edge position is read, with everything else solved.
struct PositionCase {
    const char* name;
    std::vector<std::pair<int, char>> facelets;
    // Chooses the arrays to check: cp and co when true, ep and eo when false.
    bool corner;
    int position;
    int cubie;
    int orientation;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PositionCase; without it, failures would show the raw bytes of the struct.
void PrintTo(const PositionCase& c, std::ostream* os) {
    *os << c.name;
}

class ToCubieCubePosition : public testing::TestWithParam<PositionCase> {};

TEST_P(ToCubieCubePosition, ReadsCubieAndOrientation) {
    const PositionCase& c = GetParam();
    const cubiecube_t cube = toCubieCube(
        get_facecube_fromstring(withFacelets(std::string(SOLVED_FACELETS), c.facelets)));
    if (c.corner) {
        EXPECT_EQ(cube.cp[c.position], c.cubie);
        EXPECT_EQ(cube.co[c.position], c.orientation);
    } else {
        EXPECT_EQ(cube.ep[c.position], c.cubie);
        EXPECT_EQ(cube.eo[c.position], c.orientation);
    }
}

// A corner's orientation is the place of its U or D colour among its three facelets. URF has
// facelets 8, 9 and 20 in that order, so a U at 9 gives 1 and a U at 20 gives 2. Colours that
// match no cubie read as URF or UR with orientation 0. The names become parts of test names, so
// they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    FaceCube, ToCubieCubePosition,
    testing::Values(
        // URF showing U, F, R: F and R follow the U facelet, which is cubie DFR.
        PositionCase{"MirroredURFReadsAsDFR", {{8, 'U'}, {9, 'F'}, {20, 'R'}}, true, URF, DFR, 0},
        PositionCase{"TwistedClockwise", {{8, 'F'}, {9, 'U'}, {20, 'R'}}, true, URF, URF, 1},
        PositionCase{"TwistedAnticlockwise", {{8, 'R'}, {9, 'F'}, {20, 'U'}}, true, URF, URF, 2},
        PositionCase{
            "NoUDColourUsesFacelets1And2", {{8, 'L'}, {9, 'F'}, {20, 'R'}}, true, URF, DFR, 0},
        PositionCase{"UnmatchedCornerIsURF", {{29, 'R'}, {26, 'R'}, {15, 'R'}}, true, DFR, URF, 0},
        PositionCase{"FlippedEdge", {{5, 'R'}, {10, 'U'}}, false, UR, UR, 1},
        PositionCase{"MiddleEdgeFlipped", {{48, 'R'}, {14, 'B'}}, false, BR, BR, 1},
        PositionCase{"EqualColoursIsUR", {{28, 'F'}, {25, 'F'}}, false, DF, UR, 0},
        PositionCase{"UWithDIsUR", {{32, 'U'}, {16, 'D'}}, false, DR, UR, 0}),
    [](const testing::TestParamInfo<PositionCase>& test) { return std::string(test.param.name); });

TEST(FaceCube, CentresAreNeverRead) {
    std::mt19937 rng(7);
    const facecube_t faces = toFaceCube(randomCube(rng, 25));
    facecube_t changed = faces;
    for (int face = 0; face < N_FACE; ++face) {
        // The fifth of the face's nine facelets: face 2 has its centre at 2 * 9 + 4 = 22.
        const int centre = face * N_FACELET_PER_FACE + N_FACELET_PER_FACE / 2;
        changed.f[centre] = (faces.f[centre] + 1 + face) % N_FACE;
    }
    EXPECT_EQ(toCubieCube(changed), toCubieCube(faces));
}

}  // namespace
}  // namespace kelvaro

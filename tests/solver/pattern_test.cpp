/*
 * Checks that patternize turns a start and a goal cube into one cube, which the turns leading from
 * start to goal would solve.
 */
#include <gtest/gtest.h>

#include "solver/cubiecube.h"
#include "solver/facecube.h"
#include "solver/pattern.h"
#include "solver/search.h"

namespace kelvaro {
namespace {

// Turns a solved cube by one quarter per listed face, in list order, so a face listed three times
// is turned back by one quarter.
std::string turned(std::initializer_list<int> faces) {
    cubiecube_t c = get_cubiecube();
    for (int face : faces) multiply(c, moveCube[static_cast<std::size_t>(face)]);
    return to_String(toFaceCube(c));
}

TEST(PatternTest, GoalFromStartAsOneCube) {
    const std::string afterRU = "UUUUUUFFFUBBRRRRRRRRRFFDFFDDDBDDBDDBFFDLLLLLLLLLUBBUBB";
    const std::string afterF = "UUUUUULLLURRURRURRFFFFFFFFFRRRDDDDDDLLDLLDLLDBBBBBBBBB";
    EXPECT_EQ(turned({R, U}), afterRU);
    EXPECT_EQ(turned({F}), afterF);
    EXPECT_EQ(patternize(afterRU, afterF),
              "RUURUUFFFRBBRRRRRRDDDFFDFFDLLBDDBDDBFFLLLULLULLUUBBUBB");
    // Equal cubes give the solved cube; from the solved cube, the goal's inverse.
    EXPECT_EQ(patternize(afterRU, afterRU), SOLVED_FACELETS);
    EXPECT_EQ(patternize(SOLVED_FACELETS, turned({U})), turned({U, U, U}));
    // Undoing R then U takes the last turn first: three U turns, then three R.
    EXPECT_EQ(patternize(SOLVED_FACELETS, turned({R, U})), turned({U, U, U, R, R, R}));
}

}  // namespace
}  // namespace kelvaro

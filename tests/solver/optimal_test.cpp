// The optimal search against distances found without its tables: a
// meet-in-the-middle search over every cube within four moves of solved,
// exact for any cube within eight; its bounds against those distances and
// against known solutions; and its answers on every thread count.
#include "solver/optimal/optimal_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "kelvaro/kelvaro.h"
#include "solver/accel/symmetry.h"
#include "solver/cubiecube.h"
#include "solver/facecube.h"
#include "solver/optimal/edge_coordinates.h"
#include "solver/optimal/edge_table.h"
#include "solver/optimal/optimal_tables.h"
#include "solver/random_cube.h"
#include "solver/search_tables.h"
#include "solver/table_preparation.h"
#include "solver/table_workers.h"
#include "test_support.h"

namespace kelvaro {
namespace {

constexpr int BALL_RADIUS = 4;

void apply_move(cubiecube_t& cube, int m) {
    for (int k = 0; k <= m % N_POWER; ++k)
        multiply(cube, moveCube[static_cast<std::size_t>(m / N_POWER)]);
}

uint64_t key_of(const cubiecube_t& c) {
    uint64_t h = 0;
    for (std::size_t i = 0; i < N_CORNER; ++i)
        h = h * 24 + static_cast<uint64_t>(c.cp[i] * 3 + c.co[i]);
    uint64_t e = 0;
    for (std::size_t i = 0; i < N_EDGE; ++i)
        e = e * 24 + static_cast<uint64_t>(c.ep[i] * 2 + c.eo[i]);
    return h * 0x9E3779B97F4A7C15ULL ^ e;
}

// Every cube within BALL_RADIUS moves of solved with its distance, by
// breadth-first search on cubies alone.
struct Ball {
    std::unordered_map<uint64_t, int> distance;
    std::vector<cubiecube_t> cubes;
    Ball() {
        distance.emplace(key_of(get_cubiecube()), 0);
        cubes.push_back(get_cubiecube());
        std::size_t begin = 0;
        for (int d = 1; d <= BALL_RADIUS; ++d) {
            const std::size_t end = cubes.size();
            for (std::size_t i = begin; i < end; ++i)
                for (int m = 0; m < N_MOVE; ++m) {
                    cubiecube_t x = cubes[i];
                    apply_move(x, m);
                    if (distance.emplace(key_of(x), d).second) cubes.push_back(x);
                }
            begin = end;
        }
    }
    // The distance of `cube` when it is within 2 * BALL_RADIUS moves: the
    // fewest moves to a cube of the ball, plus its distance.
    [[nodiscard]] std::optional<int> distance_of(const cubiecube_t& cube) const {
        std::optional<int> best;
        search(cube, 0, NO_AXIS, best);
        return best;
    }

  private:
    void search(const cubiecube_t& cube, int made, int prev, std::optional<int>& best) const {
        if (best && made >= *best) return;
        if (const auto it = distance.find(key_of(cube)); it != distance.end())
            if (!best || made + it->second < *best) best = made + it->second;
        if (made == BALL_RADIUS) return;
        for (const int m : std::span(PHASE1_MOVE_LISTS[static_cast<std::size_t>(prev)].items.data(),
                                     PHASE1_MOVE_LISTS[static_cast<std::size_t>(prev)].count)) {
            cubiecube_t x = cube;
            apply_move(x, m);
            search(x, made + 1, m / N_POWER, best);
        }
    }
};

const Ball& ball() {
    static const Ball b;
    return b;
}

std::string facelets_of(const cubiecube_t& cube) {
    return to_String(toFaceCube(cube));
}

class OptimalTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        solver_ = new Solver(SolverOptions{.cache_dir = test::shared_cache_dir(),
                                           .sink = quiet_sink,
                                           .threads = 4,
                                           .optimal = true});
    }
    static void TearDownTestSuite() {
        delete solver_;
        solver_ = nullptr;
    }
    static SolveOutcome optimal(const std::string& cube, unsigned threads = 1) {
        SolveOptions options;
        options.optimal = true;
        options.threads = threads;
        return solver_->solve(cube, options);
    }
    // A cube made by `length` random moves, drawn from `rng`, in the search's
    // move order rules (no face twice in a row, no U after D, R after L, F
    // after B), so that few of them cancel.
    static cubiecube_t scrambled(std::mt19937_64& rng, int length) {
        cubiecube_t cube = get_cubiecube();
        int prev = NO_AXIS;
        for (int k = 0; k < length; ++k) {
            const MoveList<N_MOVE>& list = PHASE1_MOVE_LISTS[static_cast<std::size_t>(prev)];
            const int m = list.items[rng() % list.count];
            apply_move(cube, m);
            prev = m / N_POWER;
        }
        return cube;
    }
    static void expect_solves(const std::string& cube, const SolveOutcome& o) {
        const Verification v = verify(cube, o.text);
        EXPECT_TRUE(v.ok()) << v.error;
        EXPECT_TRUE(v.solves) << o.text;
        EXPECT_EQ(o.moves.size(), static_cast<std::size_t>(o.length));
        EXPECT_EQ(o.text.find('.'), std::string::npos);
    }
    static Solver* solver_;
};

Solver* OptimalTest::solver_ = nullptr;

TEST_F(OptimalTest, SolvedCubeAndSingleMoves) {
    const SolveOutcome solved = optimal(std::string(SOLVED_CUBE));
    ASSERT_TRUE(solved.solved());
    EXPECT_EQ(solved.text, "");
    EXPECT_EQ(solved.length, 0);
    EXPECT_TRUE(solved.optimal);
    for (int m = 0; m < N_MOVE; ++m) {
        cubiecube_t cube = get_cubiecube();
        apply_move(cube, m);
        const SolveOutcome o = optimal(facelets_of(cube));
        ASSERT_TRUE(o.solved());
        const int inverse = m / N_POWER * N_POWER + (2 - m % N_POWER);
        std::string expected(1, FACE_LETTERS[static_cast<std::size_t>(m / N_POWER)]);
        expected += POWER_SUFFIXES[static_cast<std::size_t>(inverse % N_POWER)];
        expected += ' ';
        EXPECT_EQ(o.text, expected);
        EXPECT_EQ(o.lower_bound, 1);
    }
}

TEST_F(OptimalTest, BoundsNeverExceedTheDistancesOfTheBall) {
    for (const cubiecube_t& cube : ball().cubes) {
        const int d = ball().distance.at(key_of(cube));
        ASSERT_LE(optimal_lower_bound(*optimal_tables(1), cube), d) << facelets_of(cube);
    }
}

TEST_F(OptimalTest, ScramblesOfFiveToEightMovesGetTheirExactDistance) {
    std::mt19937_64 rng(21);
    for (int length = 5; length <= 8; ++length)
        for (int k = 0; k < 6; ++k) {
            const cubiecube_t cube = scrambled(rng, length);
            const std::string facelets = facelets_of(cube);
            SCOPED_TRACE(facelets);
            const std::optional<int> d = ball().distance_of(cube);
            ASSERT_TRUE(d.has_value());
            EXPECT_LE(optimal_lower_bound(*optimal_tables(1), cube), *d);
            const SolveOutcome o = optimal(facelets);
            ASSERT_TRUE(o.solved()) << o.reason;
            EXPECT_EQ(o.length, *d);
            EXPECT_EQ(o.lower_bound, *d);
            EXPECT_TRUE(o.optimal);
            expect_solves(facelets, o);
        }
}

TEST_F(OptimalTest, LongerScramblesAreNoLongerThanTheirMovesNorTheTwoPhaseSolution) {
    std::mt19937_64 rng(12);
    for (int length = 12; length <= 14; ++length) {
        const std::string facelets = facelets_of(scrambled(rng, length));
        SCOPED_TRACE(facelets);
        const SolveOutcome o = optimal(facelets, 4);
        ASSERT_TRUE(o.solved()) << o.reason;
        EXPECT_LE(o.length, length);
        EXPECT_LE(o.length, solver_->solve(facelets).length);
        EXPECT_TRUE(o.optimal);
        expect_solves(facelets, o);
    }
}

// The nodes of deep searches, as counted when every table was read for
// every child: a change to the bounds that cuts off or keeps one child more
// (a bound taken for a distance it does not bound) shows here even when the
// answer stays the same.
TEST_F(OptimalTest, DeepSearchesKeepTheirNodes) {
    struct Case {
        const char* scramble;
        const char* text;
        uint64_t nodes;
    };
    for (const Case& c : {
             Case{"R U F' L2 D B' R2 U' F D2 L B U2 R'", "R U2 B' L' D2 F' U R2 B D' L2 F U' R' ",
                  166290},
             Case{"L2 B U' R F2 D L' B2 U R' F D2 B' L U2",
                  "U2 L' B D2 F' R U' B2 L D' F2 R' U B' L2 ", 1426112},
         }) {
        const SolveOutcome o = optimal(*scramble(c.scramble).text);
        ASSERT_TRUE(o.solved()) << c.scramble;
        EXPECT_EQ(o.text, c.text) << c.scramble;
        EXPECT_EQ(o.stats.optimal_nodes, c.nodes) << c.scramble;
    }
}

TEST_F(OptimalTest, BoundsOfRandomCubesStayWithinTheirSolutions) {
    for (const std::string& cube : random_cubes(200, 5)) {
        const SolveOutcome known = solver_->solve(cube);
        ASSERT_TRUE(known.solved());
        EXPECT_LE(
            optimal_lower_bound(*optimal_tables(1), toCubieCube(get_facecube_fromstring(cube))),
            known.length)
            << cube;
    }
}

TEST_F(OptimalTest, SameTextAndNodesOnEveryThreadCount) {
    std::mt19937_64 rng(3);
    std::vector<std::string> cubes;
    for (const int length : {9, 13, 14}) cubes.push_back(facelets_of(scrambled(rng, length)));
    // Patterns with many shortest solutions, in different subtrees that the
    // threads search at once: the first in search order must win.
    for (const char* pattern :
         {"U2 D2 F2 B2 L2 R2", "U D' R L' F B' U D'", "F2 R2 U2 F' B D2 L2 F B"})
        cubes.push_back(*scramble(pattern).text);
    for (const std::string& facelets : cubes) {
        const SolveOutcome one = optimal(facelets, 1);
        ASSERT_TRUE(one.solved()) << facelets;
        for (int round = 0; round < 3; ++round)
            for (const unsigned threads : {2U, 4U}) {
                const SolveOutcome many = optimal(facelets, threads);
                EXPECT_EQ(many.text, one.text) << facelets << " on " << threads;
                EXPECT_EQ(many.stats.optimal_nodes, one.stats.optimal_nodes);
            }
    }
}

// The search that skips the subtrees a cube's symmetries make alike against
// the search of every subtree: the same text at every depth, fewer nodes
// for a symmetric cube and the same nodes for any other.
class OptimalSymmetryTest : public OptimalTest {
  protected:
    static SolveOutcome level1(const std::string& facelets, bool symmetries) {
        SolveOptions options;
        options.optimal = true;
        return solve_optimal_with(*optimal_tables(1), facelets, options, nullptr, 0, nullptr, {},
                                  nullptr, symmetries);
    }
    // Whether the search with symmetries took fewer nodes.
    static bool expect_same_answer(const std::string& facelets, int length) {
        SCOPED_TRACE(facelets);
        const cubiecube_t cube = toCubieCube(get_facecube_fromstring(facelets));
        const SolveOutcome all = level1(facelets, false);
        const SolveOutcome skipped = level1(facelets, true);
        EXPECT_TRUE(all.solved()) << all.reason;
        EXPECT_TRUE(skipped.solved()) << skipped.reason;
        EXPECT_EQ(skipped.text, all.text);
        EXPECT_EQ(skipped.length, length);
        EXPECT_TRUE(skipped.optimal);
        EXPECT_TRUE(verify(facelets, skipped.text).solves) << skipped.text;
        // Only pieces before the answer's count, and depths of five moves on
        // are cut into pieces.
        if (optimal_symmetry_count(cube) == 1 || length < 5)
            EXPECT_EQ(skipped.stats.optimal_nodes, all.stats.optimal_nodes);
        else
            EXPECT_LE(skipped.stats.optimal_nodes, all.stats.optimal_nodes);
        return skipped.stats.optimal_nodes < all.stats.optimal_nodes;
    }
};

TEST_F(OptimalSymmetryTest, PatternsKeepTheirAnswerOnEveryThreadCount) {
    const struct {
        const char* moves;
        int symmetries;
        int length;
    } patterns[] = {
        {"", 48, 0},
        {"U R2 F B R B2 R U2 L B2 R U' D' R2 F R' L B2 U2 F2", 48, 20},  // every edge flipped
        {"U2 D2 F2 B2 L2 R2", 48, 6},
        {"U D' R L' F B' U D'", 6, 8},
        {"F2 B2 U D' R2 L2 U D'", 16, 8},
        {"F2 R2 U2 F' B D2 L2 F B", 6, 9},
        {"U F B' L2 U2 L2 F' B U2 L2 U", 8, 11},
        {"U2 R2 L2 U2 R2 L2", 8, 6},
        {"U D'", 8, 2},
        {"R U R' U'", 1, 4},
    };
    for (const auto& p : patterns) {
        const std::string facelets = *scramble(p.moves).text;
        SCOPED_TRACE(p.moves);
        EXPECT_EQ(optimal_symmetry_count(toCubieCube(get_facecube_fromstring(facelets))),
                  p.symmetries);
        if (p.length > 12) continue;  // beyond the time of a test at level 1
        EXPECT_EQ(expect_same_answer(facelets, p.length), p.symmetries > 1 && p.length >= 5);
        const SolveOutcome one = optimal(facelets, 1);
        for (const unsigned threads : {2U, 4U}) {
            const SolveOutcome many = optimal(facelets, threads);
            EXPECT_EQ(many.text, one.text) << threads;
            EXPECT_EQ(many.stats.optimal_nodes, one.stats.optimal_nodes) << threads;
        }
    }
}

// Products of cubes within four moves of solved that one symmetry keeps are
// kept by it too: symmetric cubes of up to eight moves, with every kind of
// symmetry (mirror images among them) and their exact distances.
TEST_F(OptimalSymmetryTest, ProductsOfSymmetricCubesKeepTheirAnswerAndDistance) {
    std::vector<cubiecube_t> symmetric;
    for (const cubiecube_t& cube : ball().cubes)
        if (optimal_symmetry_count(cube) > 1 && ball().distance.at(key_of(cube)) >= 2)
            symmetric.push_back(cube);
    ASSERT_GT(symmetric.size(), 100U);
    std::mt19937_64 rng(48);
    int checked = 0;
    int fewer = 0;
    for (int attempt = 0; attempt < 20000 && checked < 40; ++attempt) {
        cubiecube_t cube = symmetric[rng() % symmetric.size()];
        multiply(cube, symmetric[rng() % symmetric.size()]);
        if (optimal_symmetry_count(cube) == 1) continue;
        const std::optional<int> d = ball().distance_of(cube);
        ASSERT_TRUE(d.has_value());
        if (*d < 5) continue;
        fewer += expect_same_answer(facelets_of(cube), *d) ? 1 : 0;
        ++checked;
    }
    EXPECT_EQ(checked, 40);
    EXPECT_GT(fewer, checked / 2);
}

// The pieces of three moves kept, against the cubes after them: a piece is
// skipped exactly when a symmetry of the cube makes the cube after its moves
// that after earlier moves (seen on the facelets, whatever the search makes
// of the moves), and among the pieces alike only the first is kept.
TEST_F(OptimalSymmetryTest, PiecesAreSkippedForEarlierImagesOnly) {
    std::vector<std::pair<FaceletArrangement, FaceletArrangement>> motions;
    FaceletArrangement turn = symmetry_arrangement(0);
    for (int k = 0; k < 3; ++k) {
        for (int s = 0; s < N_SYM; ++s) {
            const FaceletArrangement m = arrangement_product(turn, symmetry_arrangement(s));
            motions.emplace_back(m, inverse_arrangement(m));
        }
        turn = arrangement_product(turn, diagonal_turn_arrangement());
    }
    const struct {
        const char* moves;
        std::size_t most;  // pieces kept at most
    } cubes[] = {{"U R2 F B R B2 R U2 L B2 R U' D' R2 F R' L B2 U2 F2", 80},
                 {"U2 D2 F2 B2 L2 R2", 80},
                 {"U D' R L' F B' U D'", 600},
                 {"F2 B2 U D' R2 L2 U D'", 240},
                 {"U R2 F2 L2 B2 D'", 3240}};
    for (const auto& c : cubes) {
        SCOPED_TRACE(c.moves);
        const cubiecube_t cube = toCubieCube(get_facecube_fromstring(*scramble(c.moves).text));
        std::vector<std::array<uint8_t, 3>> pieces;
        std::vector<cubiecube_t> after;
        std::unordered_map<uint64_t, std::size_t> first;  // the first piece to a cube
        for (const uint8_t a : PHASE1_MOVE_LISTS[NO_AXIS].items)
            for (int kb = 0; kb < PHASE1_MOVE_LISTS[a / N_POWER].count; ++kb) {
                const uint8_t b = PHASE1_MOVE_LISTS[a / N_POWER].items[kb];
                for (int kc = 0; kc < PHASE1_MOVE_LISTS[b / N_POWER].count; ++kc) {
                    const uint8_t m = PHASE1_MOVE_LISTS[b / N_POWER].items[kc];
                    cubiecube_t x = cube;
                    for (const int move : {a, b, m}) apply_move(x, move);
                    first.emplace(key_of(x), pieces.size());
                    pieces.push_back({a, b, m});
                    after.push_back(x);
                }
            }
        ASSERT_EQ(pieces.size(), 3240U);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            bool earlier = false;
            for (const auto& [motion, inverse] : motions) {
                if (!(conjugate_by_motion(cube, motion, inverse) == cube)) continue;
                const auto it = first.find(key_of(conjugate_by_motion(after[i], motion, inverse)));
                ASSERT_NE(it, first.end());
                earlier = earlier || it->second < i;
            }
            const bool keep = optimal_piece_kept(cube, pieces[i]);
            ASSERT_EQ(keep, !earlier)
                << int{pieces[i][0]} << " " << int{pieces[i][1]} << " " << int{pieces[i][2]};
            kept += keep ? 1 : 0;
        }
        EXPECT_LE(kept, c.most);
    }
}

TEST_F(OptimalSymmetryTest, CubesWithoutSymmetryKeepTextAndNodes) {
    std::mt19937_64 rng(5);
    for (const int length : {6, 8, 10, 11}) {
        const cubiecube_t cube = scrambled(rng, length);
        ASSERT_EQ(optimal_symmetry_count(cube), 1);
        const std::optional<int> d = ball().distance_of(cube);
        expect_same_answer(facelets_of(cube), d.value_or(level1(facelets_of(cube), false).length));
    }
    EXPECT_EQ(optimal_symmetry_count(toCubieCube(get_facecube_fromstring(random_cubes(1, 2)[0]))),
              1);
}

TEST_F(OptimalTest, LimitsEndTheSearchWithTheBoundProvenSoFar) {
    std::mt19937_64 rng(8);
    const std::string facelets = facelets_of(scrambled(rng, 14));
    const SolveOutcome full = optimal(facelets);
    ASSERT_TRUE(full.solved());

    SolveOptions shorter;
    shorter.optimal = true;
    shorter.max_length = full.length - 1;
    const SolveOutcome none = solver_->solve(facelets, shorter);
    EXPECT_EQ(none.status, SolveStatus::LengthLimit);
    EXPECT_EQ(none.lower_bound, full.length);

    SolveOptions cancelled;
    cancelled.optimal = true;
    cancelled.cancel = CancelToken();
    cancelled.cancel->cancel();
    cancelled.max_length = 30;
    // A random cube needs far more nodes than the first look at the flag.
    const std::string hard = random_cubes(1, 1)[0];
    const SolveOutcome stopped = solver_->solve(hard, cancelled);
    EXPECT_EQ(stopped.status, SolveStatus::Cancelled);
    EXPECT_GT(stopped.lower_bound, 0);
    EXPECT_LE(stopped.lower_bound, 20);

    // With a budget the two-phase solution stands until the search beats it.
    SolveOptions budget;
    budget.optimal = true;
    budget.budget = 0.3;
    const SolveOutcome best = solver_->solve(hard, budget);
    ASSERT_TRUE(best.solved());
    EXPECT_FALSE(best.optimal);
    EXPECT_LE(best.lower_bound, best.length);
    expect_solves(hard, best);
}

// The edge tables of the slice coordinate, made in the table itself: their
// distances are the phase-one distances, so they check the fill, its bands
// and the symmetry reduction, and, in place of the larger tables, let the
// search of levels 2 and 3 run here with the bounds of level 1.
struct SliceTables {
    // The phase-one distances reach 12: with the bands above 9, the last
    // band holds them exactly too, so levels 2 and 3 bound as level 1 does;
    // the bands above 7 check the fill with a floor whose code is not 0
    // mod 3 and a last band of several distances.
    static constexpr unsigned FLOOR = 9;
    static constexpr unsigned LOW_FLOOR = 7;
    EdgeCoordinate edges;
    std::vector<uint8_t> bands;
    std::vector<uint8_t> lowBands;
    OptimalTables level2;
    OptimalTables level3;
    EdgeTable low;

    explicit SliceTables(const OptimalTables& level1) {
        TableWorkers workers(4);
        edges = build_edge_coordinate(EdgeCoordinateKind::Slice, workers);
        const auto none = [](uint64_t) {};
        bands.resize(edge_table_bytes(edges.classes()));
        generate_edge_table(edges, *level1.sym, search_tables(), FLOOR, bands.data(), workers,
                            none);
        lowBands.resize(edge_table_bytes(edges.classes()));
        generate_edge_table(edges, *level1.sym, search_tables(), LOW_FLOOR, lowBands.data(),
                            workers, none);
        low = {&edges, level1.sym, lowBands.data(), LOW_FLOOR};
        level2 = level1;
        level2.level = 2;
        level2.edges = {&edges, level1.sym, bands.data(), FLOOR};
        level3 = level2;
        level3.level = 3;
    }
};

// One test, so that the tables are made once: first their distances, then
// the search of levels 2 and 3 on them.
TEST_F(OptimalTest, SliceEdgeTablesHoldThePhaseOneDistancesAndSearchAsLevelOne) {
    const OptimalTables& level1 = *optimal_tables(1);
    const SliceTables t(level1);
    std::vector<cubiecube_t> cubes = ball().cubes;
    for (const std::string& cube : random_cubes(300, 9))
        cubes.push_back(toCubieCube(get_facecube_fromstring(cube)));
    for (const cubiecube_t& cube : cubes) {
        const PhaseOneCoordinates c = coordinates_of(cubies_of(cube));
        const auto expected =
            static_cast<unsigned>(level1.phase1_distance(c.flip, c.twist, c.slice));
        const auto slice = static_cast<uint32_t>(c.slice);
        const auto flip = static_cast<uint32_t>(c.flip);
        const auto twist = static_cast<uint32_t>(c.twist);
        ASSERT_EQ(t.level2.edges.code(slice, flip, twist), band_of(expected, t.FLOOR))
            << facelets_of(cube);
        ASSERT_EQ(t.low.code(slice, flip, twist), band_of(expected, t.LOW_FLOOR))
            << facelets_of(cube);
    }

    std::mt19937_64 rng(33);
    std::vector<std::string> scrambles;
    for (const int length : {5, 6, 7, 8, 11})
        scrambles.push_back(facelets_of(scrambled(rng, length)));
    scrambles.push_back(*scramble("U2 D2 F2 B2 L2 R2").text);
    SolveOptions options;
    options.optimal = true;
    for (const std::string& facelets : scrambles) {
        SCOPED_TRACE(facelets);
        const SolveOutcome one = optimal(facelets);
        ASSERT_TRUE(one.solved());
        // Level 2's tables hold the same distances, and level 3's bands
        // bound as closely wherever they can cut a cube off, with the
        // phase-one distance below them: the same search.
        for (const OptimalTables* level : {&t.level2, &t.level3}) {
            const SolveOutcome o =
                solve_optimal_with(*level, facelets, options, nullptr, 0, nullptr, {}, nullptr);
            ASSERT_TRUE(o.solved()) << o.reason;
            EXPECT_EQ(o.text, one.text);
            EXPECT_EQ(o.stats.optimal_nodes, one.stats.optimal_nodes);
            EXPECT_EQ(optimal_lower_bound(*level, toCubieCube(get_facecube_fromstring(facelets))),
                      optimal_lower_bound(*optimal_tables(1),
                                          toCubieCube(get_facecube_fromstring(facelets))));
        }
    }
}

// The coordinates of the larger levels, checked on random cubes against the
// cube model: their moves, and that cubes the symmetries make alike fall
// into one class.
TEST(EdgeCoordinates, FollowTheCubeAndItsSymmetries) {
    TableWorkers workers(4);
    const struct {
        EdgeCoordinateKind kind;
        uint32_t size;
        std::size_t classes;
    } kinds[] = {{EdgeCoordinateKind::SortedSlice, N_SORTED_SLICE, N_SORTED_SLICE_CLASS},
                 {EdgeCoordinateKind::Layers, N_LAYERS, N_LAYERS_CLASS},
                 {EdgeCoordinateKind::Slice, N_SLICE, 0}};
    std::mt19937_64 rng(4);
    for (const auto& k : kinds) {
        const EdgeCoordinate c = build_edge_coordinate(k.kind, workers);
        EXPECT_EQ(c.size, k.size);
        if (k.classes != 0) {
            EXPECT_EQ(c.classes(), k.classes);
        }
        EXPECT_EQ(c.value_of(cubies_of(get_cubiecube()).edge), c.solved);
        for (int n = 0; n < 200; ++n) {
            const cubiecube_t cube = toCubieCube(get_facecube_fromstring(random_cube(rng)));
            const uint32_t v = c.value_of(cubies_of(cube).edge);
            ASSERT_LT(v, c.size);
            for (int m = 0; m < N_MOVE; ++m) {
                cubiecube_t after = cube;
                apply_move(after, m);
                ASSERT_EQ(c.move[std::size_t{v} * N_MOVE + static_cast<std::size_t>(m)],
                          c.value_of(cubies_of(after).edge));
            }
            for (int s = 0; s < N_SYM; ++s) {
                const uint32_t w = c.value_of(cubies_of(conjugate(cube, s)).edge);
                ASSERT_EQ(class_of(c.classOf[w]), class_of(c.classOf[v]));
            }
            const ClassSym cs = c.classOf[v];
            EXPECT_EQ(c.value_of(cubies_of(conjugate(cube, sym_of(cs))).edge), c.rep[class_of(cs)]);
        }
    }
}

// A move made before a cube (a move of the inverse's parent made after it
// is one made before the inverse) that the target of a table holds leaves
// every coordinate that table reads as it was: U and D turns for every
// level's tables, any half turn for the phase-one coordinates. The search
// takes the inverse's distance from its parent's there without a lookup.
TEST(EdgeCoordinates, MovesOfTheTargetMadeBeforeACubeKeepItsCoordinates) {
    TableWorkers workers(4);
    const EdgeCoordinate sorted = build_edge_coordinate(EdgeCoordinateKind::SortedSlice, workers);
    std::mt19937_64 rng(12);
    for (int n = 0; n < 200; ++n) {
        const cubiecube_t cube = toCubieCube(get_facecube_fromstring(random_cube(rng)));
        const Cubies q = cubies_of(cube);
        for (int m = 0; m < N_MOVE; ++m) {
            SCOPED_TRACE(m);
            cubiecube_t before = get_cubiecube();
            apply_move(before, m);
            multiply(before, cube);
            const Cubies b = cubies_of(before);
            const bool upDown = m / N_POWER == U || m / N_POWER == D;
            const bool half = m % N_POWER == 1;
            EXPECT_EQ(upDown || half, coordinates_of(b) == coordinates_of(q));
            EXPECT_EQ(upDown, layers_of(b.edge) == layers_of(q.edge));
            if (upDown) {
                EXPECT_EQ(sorted.value_of(b.edge), sorted.value_of(q.edge));
            }
        }
    }
}

// The coordinates read off the edge bytes at once, against their plain
// definitions, on every arrangement of the middle-layer and the U-layer
// edges' places (flips at random): the stored tables of level 3 are
// numbered by the layers coordinate, so a value that moves makes them wrong.
TEST(EdgeCoordinates, BitReadingsMatchTheirDefinitions) {
    std::mt19937_64 rng(8);
    std::vector<bool> seen(N_LAYERS, false);
    for (unsigned middle = 0; middle < (1U << N_EDGE); ++middle) {
        if (std::popcount(middle) != 4) continue;
        for (unsigned up = 0; up < (1U << N_EDGE); ++up) {
            if (std::popcount(up) != 4 || (up & middle) != 0) continue;
            std::array<uint8_t, N_EDGE> edge{};
            int nextMiddle = FR;
            int nextUp = UR;
            int nextDown = DR;
            int flip = 0;
            unsigned upAmongOthers = 0;  // bit k: the k-th place outside the middle
            unsigned other = 0;
            for (unsigned i = 0; i < N_EDGE; ++i) {
                const bool inMiddle = ((middle >> i) & 1U) != 0;
                const bool inUp = ((up >> i) & 1U) != 0;
                const int e = inMiddle ? nextMiddle++ : inUp ? nextUp++ : nextDown++;
                const auto flipped = static_cast<int>(rng() & 1U);
                edge[i] = static_cast<uint8_t>(2 * e + flipped);
                if (i + 1 < N_EDGE) flip = 2 * flip + flipped;
                if (!inMiddle) upAmongOthers |= (inUp ? 1U : 0U) << other++;
            }
            uint32_t rank = 0;
            int found = 0;
            for (int j = 7; j >= 0; --j)
                if ((upAmongOthers >> j) & 1U) rank += static_cast<uint32_t>(Cnk(7 - j, ++found));
            const EdgePlaces places = edge_places(edge);
            ASSERT_EQ(slice_of(places), slice_of_places(middle));
            ASSERT_EQ(flip_of(places), flip);
            const uint32_t layers = layers_of(edge);
            ASSERT_EQ(layers, static_cast<uint32_t>(slice_of_places(middle)) * 70 + rank);
            ASSERT_LT(layers, N_LAYERS);
            seen[layers] = true;
        }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), N_LAYERS);
}

TEST(OptimalLevels, SizesAndTheLevelsInACache) {
    ASSERT_EQ(optimal_level(1)->bytes, OPTIMAL_TABLE_BYTES);
    for (int level = 1; level < OPTIMAL_LEVELS; ++level)
        EXPECT_LT(optimal_level(level)->bytes, optimal_level(level + 1)->bytes);
    EXPECT_LE(optimal_level(OPTIMAL_LEVELS)->bytes, std::size_t{8} << 30);
    EXPECT_FALSE(optimal_level(0));
    EXPECT_FALSE(optimal_level(OPTIMAL_LEVELS + 1));

    // Files of the right sizes (sparse, so they take no room) stand for
    // tables; a file of another size does not.
    const test::TempDir dir;
    EXPECT_EQ(cached_optimal_level(dir.path().string()), 0);
    const auto make = [&](int level, std::size_t cut) {
        for (const MappedTableEntry& f : optimal_level_files(level)) {
            std::ofstream(dir.path() / std::string(f.name)).close();
            std::filesystem::resize_file(dir.path() / std::string(f.name), f.bytes - cut);
        }
    };
    make(1, 0);
    EXPECT_EQ(cached_optimal_level(dir.path().string()), 1);
    make(3, 0);
    EXPECT_EQ(cached_optimal_level(dir.path().string()), 3);
    EXPECT_FALSE(optimal_level_cached(2, dir.path().string()));
    make(3, 1);
    make(1, 0);  // the corners' table is level 1's too
    EXPECT_EQ(cached_optimal_level(dir.path().string()), 1);
    EXPECT_FALSE(optimal_level_unfit(1));
}

}  // namespace
}  // namespace kelvaro

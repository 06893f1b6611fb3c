#include "solver/accel/accel_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "solver/accel/accel_generate.h"
#include "solver/coordcube.h"
#include "solver/coordinates.h"
#include "solver/cubiecube.h"
#include "solver/facecube.h"
#include "solver/random_cube.h"
#include "solver/search.h"
#include "solver/search_internal.h"
#include "solver/search_tables.h"
#include "solver/table_preparation.h"
#include "test_support.h"

namespace kelvaro {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

constexpr std::array<int, 10> PHASE2{0, 1, 2, 4, 7, 9, 10, 11, 13, 16};

void apply_move(cubiecube_t& cube, int m) {
    for (int k = 0; k <= m % N_POWER; ++k)
        multiply(cube, moveCube[static_cast<std::size_t>(m / N_POWER)]);
}

// The tables come from the cache directory that the test fixture fills once
// for the whole run (they are generated here only when it is missing).
class AccelTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { (void)open_acceleration(test::shared_cache_dir(), quiet_sink); }
    static const AccelTables& accel() { return *acceleration(); }
    static const SolverTables& solver() { return prepared_tables(); }

    static int pair_bound(const cubiecube_t& h) {
        return accel().phase2_bound(getURFtoDLF(h), getURtoDF(h), getFRtoBR(h), cornerParity(h));
    }
    static int twist_flip(const cubiecube_t& c) {
        return accel().twist_flip_bound(getTwist(c), getFlip(c));
    }
    static int phase1_exact(const cubiecube_t& c) {
        return phase1_distance(accel(), search_tables(), getFlip(c), getTwist(c),
                               getFRtoBR(c) / N_SLICE_ORDER);
    }
};

// ---- The tables against breadth-first searches on cubes ----

// Breadth-first search from the solved cube over `moves` to `depth`, keyed
// by `key`: the distance of every key reached.
template <typename Key>
std::map<uint64_t, int> reach(std::span<const int> moves, int depth, Key&& key) {
    std::map<uint64_t, int> seen{{key(get_cubiecube()), 0}};
    std::vector<cubiecube_t> frontier{get_cubiecube()};
    for (int d = 1; d <= depth; ++d) {
        std::vector<cubiecube_t> next;
        for (const cubiecube_t& c : frontier)
            for (const int m : moves) {
                cubiecube_t x = c;
                apply_move(x, m);
                if (seen.emplace(key(x), d).second) next.push_back(x);
            }
        frontier = std::move(next);
    }
    return seen;
}

std::vector<int> all_moves() {
    std::vector<int> m(N_MOVE);
    for (int i = 0; i < N_MOVE; ++i) m[static_cast<std::size_t>(i)] = i;
    return m;
}

TEST_F(AccelTest, EntriesNearTheGoalAreTheirBreadthFirstDistances) {
    const std::vector<int> moves = all_moves();
    // Phase one: every cube within four moves, told apart by flip, twist, slice.
    std::map<uint64_t, cubiecube_t> phase1Cubes;
    const auto phase1Key = [&](const cubiecube_t& c) {
        const uint64_t k = (uint64_t(getFlip(c)) * N_TWIST + uint64_t(getTwist(c))) * N_SLICE +
                           uint64_t(getFRtoBR(c) / N_SLICE_ORDER);
        phase1Cubes.emplace(k, c);
        return k;
    };
    for (const auto& [k, d] : reach(moves, 4, phase1Key))
        ASSERT_EQ(phase1_exact(phase1Cubes.at(k)), d);

    std::map<uint64_t, cubiecube_t> tfCubes;
    const auto tfKey = [&](const cubiecube_t& c) {
        const uint64_t k = uint64_t(getTwist(c)) * N_FLIP + uint64_t(getFlip(c));
        tfCubes.emplace(k, c);
        return k;
    };
    for (const auto& [k, d] : reach(moves, 4, tfKey)) ASSERT_EQ(twist_flip(tfCubes.at(k)), d);

    // Phase two: the corner and U/D-edge permutations within six moves.
    std::map<uint64_t, cubiecube_t> pairCubes;
    const auto pairKey = [&](const cubiecube_t& c) {
        const uint64_t k = uint64_t(corner8_of_cube(c)) * N_EDGE8 + edge8_of_cube(c);
        pairCubes.emplace(k, c);
        return k;
    };
    for (const auto& [k, d] : reach(PHASE2, 6, pairKey)) ASSERT_EQ(pair_bound(pairCubes.at(k)), d);
}

// A table of exact distances has 0 only at the goal and, elsewhere, a
// neighbour one closer and none closer still. Checked on random cubes, far
// from the goal too.
TEST_F(AccelTest, RandomEntriesHaveANeighbourOneCloser) {
    std::mt19937_64 g(5);
    for (int i = 0; i < 300; ++i) {
        const cubiecube_t c = toCubieCube(get_facecube_fromstring(random_cube(g)));
        const int v = twist_flip(c);
        int closest = 99;
        for (int m = 0; m < N_MOVE; ++m) {
            cubiecube_t x = c;
            apply_move(x, m);
            closest = std::min(closest, twist_flip(x));
        }
        EXPECT_EQ(closest, v - 1);

        cubiecube_t h = get_cubiecube();
        for (int k = 0; k < 30; ++k) apply_move(h, PHASE2[uniform_below(g, PHASE2.size())]);
        const int p = pair_bound(h);
        if (p == 0 || p == PHASE2_PAIR_CAP) continue;
        closest = 99;
        for (const int m : PHASE2) {
            cubiecube_t x = h;
            apply_move(x, m);
            closest = std::min(closest, pair_bound(x));
        }
        EXPECT_EQ(closest, p - 1);
    }
}

// Depth-first search for the phase-one distance with the two plain bounds,
// independent of the symmetry reduction.
bool reaches_subgroup(const SolverTables& t, int flip, int twist, int slice, int left) {
    if (flip == 0 && twist == 0 && slice == 0) return true;
    const int bound =
        std::max(getPruning(t.Slice_Flip_Prun.data(), uint32_t(N_SLICE * flip + slice)),
                 getPruning(t.Slice_Twist_Prun.data(), uint32_t(N_SLICE * twist + slice)));
    if (bound > left || left == 0) return false;
    for (int m = 0; m < N_MOVE; ++m) {
        const auto row = [m](int x) { return std::size_t(x) * N_MOVE + std::size_t(m); };
        if (reaches_subgroup(t, t.flipMove[row(flip)], t.twistMove[row(twist)],
                             t.FRtoBR_Move[row(slice * N_SLICE_ORDER)] / N_SLICE_ORDER, left - 1))
            return true;
    }
    return false;
}

TEST_F(AccelTest, ExactPhaseOneDistanceOfRandomCubes) {
    std::mt19937_64 g(9);
    for (int i = 0; i < (SANITIZED ? 3 : 20); ++i) {
        const cubiecube_t c = toCubieCube(get_facecube_fromstring(random_cube(g)));
        const int d = phase1_exact(c);
        const int flip = getFlip(c), twist = getTwist(c), slice = getFRtoBR(c) / N_SLICE_ORDER;
        EXPECT_TRUE(reaches_subgroup(solver(), flip, twist, slice, d)) << i;
        EXPECT_FALSE(reaches_subgroup(solver(), flip, twist, slice, d - 1)) << i;
    }
}

// ---- The accelerated search gives the plain search's answers ----

struct IdentityCase {
    const char* name;
    int32_t maxLength;
    int32_t markPhases;
    int cubes;
    int sanitizedCubes;
    friend std::ostream& operator<<(std::ostream& os, const IdentityCase& c) {
        return os << c.name;
    }
};

class AccelIdentityTest : public AccelTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(AccelIdentityTest, SameTextsAsThePlainSearch) {
    const IdentityCase& c = GetParam();
    std::mt19937_64 g(1);
    const int count = SANITIZED ? c.sanitizedCubes : c.cubes;
    for (int i = 0; i < count; ++i) {
        const std::string cube = random_cube(g);
        const SolveOutcome plain = solve_cube_with(cube, c.maxLength, 6767, c.markPhases, nullptr);
        const SolveOutcome fast = solve_cube_with(cube, c.maxLength, 6767, c.markPhases, &accel());
        ASSERT_EQ(fast.status, plain.status) << cube;
        ASSERT_EQ(fast.text, plain.text) << cube;
        EXPECT_EQ(fast.phase1_length, plain.phase1_length);
        EXPECT_EQ(fast.stats.phase2_calls, plain.stats.phase2_calls) << cube;
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, AccelIdentityTest,
                         ::testing::Values(IdentityCase{"Default", 6767, 1, 100, 10},
                                           IdentityCase{"NoSeparator", 6767, 0, 20, 3},
                                           IdentityCase{"MaxLength21", 21, 1, 50, 5},
                                           IdentityCase{"MaxLength20", 20, 1, 5, 2}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(AccelTest, SpecialCubesAndLimits) {
    const struct {
        std::string_view cube;
        int32_t maxLength;
    } cases[]{
        {SOLVED_FACELETS, 6767},
        {SOLVED_FACELETS, 1},
        {"UUUUUUUUUBBBRRRRRRRRRFFFFFFDDDDDDDDDFFFLLLLLLLLLBBBBBB", 1},
        {"DUUDUUDUURRRRRRBBBLFFBFFBRRUDDUDDUDDFFFLLLLLLBBRBBFLLF", 6767},
        {"UBULURUFURURFRBRDRFUFLFRFDFDFDLDRDBDLULBLFLDLBUBRBLBDB", 6767},  // superflip
        {"UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBU", 6767},  // no cube
    };
    for (const auto& c : cases) {
        const SolveOutcome plain = solve_cube_with(c.cube, c.maxLength, 6767, 1, nullptr);
        const SolveOutcome fast = solve_cube_with(c.cube, c.maxLength, 6767, 1, &accel());
        EXPECT_EQ(fast.status, plain.status) << c.cube << " " << c.maxLength;
        EXPECT_EQ(fast.text, plain.text) << c.cube << " " << c.maxLength;
    }
}

TEST_F(AccelTest, SolutionUsesTheTablesOncePrepared) {
    // After the preparation, the public entry takes the accelerated path,
    // which does far fewer phase-one nodes for the same text.
    std::mt19937_64 g(3);
    const std::string cube = random_cube(g);
    const SolveOutcome viaEntry = solve_cube(cube, 6767, 6767, 1, test::shared_cache_dir());
    const SolveOutcome plain = solve_cube_with(cube, 6767, 6767, 1, nullptr);
    EXPECT_EQ(viaEntry.text, plain.text);
    EXPECT_LT(viaEntry.stats.phase1_nodes * 4, plain.stats.phase1_nodes);
}

// Each solver searches with the acceleration tables only when it was
// opened with them, whatever another solver of the process prepared; the
// texts are the same either way.
TEST_F(AccelTest, EachSolverKeepsItsOwnChoice) {
    const Solver fast(SolverOptions{test::shared_cache_dir(), true, quiet_sink, 2});
    const Solver plain(SolverOptions{test::shared_cache_dir(), false, quiet_sink, 2});
    EXPECT_TRUE(fast.accelerated());
    EXPECT_FALSE(plain.accelerated());
    for (const std::string& cube : random_cubes(3, 21)) {
        const uint64_t plainNodes =
            solve_cube_with(cube, 6767, 6767, 1, nullptr).stats.phase1_nodes;
        const uint64_t fastNodes =
            solve_cube_with(cube, 6767, 6767, 1, &accel()).stats.phase1_nodes;
        for (const unsigned threads : {1U, 2U}) {
            SolveOptions options;
            options.threads = threads;
            const SolveOutcome a = fast.solve(cube, options);
            const SolveOutcome p = plain.solve(cube, options);
            EXPECT_EQ(a.text, p.text);
            EXPECT_EQ(p.stats.phase1_nodes, plainNodes) << threads;
            EXPECT_EQ(a.stats.phase1_nodes, fastNodes) << threads;
        }
    }
}

// An accelerated solver on a new directory writes all fifteen files from
// the tables in memory, byte for byte those of the shared cache.
TEST_F(AccelTest, AnAcceleratedSolverCompletesItsDirectory) {
    const test::TempDir dir;
    std::size_t notices = 0;
    const Solver solver(SolverOptions{dir.str(), true,
                                      [&](const Message& m) {
                                          if (m.kind == MessageKind::Notice) ++notices;
                                      },
                                      1});
    const PreparationReport& report = solver.report();
    ASSERT_EQ(report.tables.size(), 15U);
    EXPECT_TRUE(report.all_saved());
    for (std::size_t i = 0; i < report.tables.size(); ++i) {
        const TableReport& table = report.tables[i];
        EXPECT_EQ(table.acceleration, i >= 12) << table.name;
        EXPECT_EQ(table.source, TableSource::Generated) << table.name;
        EXPECT_EQ(test::read_file(dir.path() / table.name),
                  test::read_file(std::filesystem::path(test::shared_cache_dir()) / table.name))
            << table.name;
    }
    EXPECT_EQ(notices, 15U);
}

// The progress of a generation: fractions that only grow, at most one per
// hundredth, the last one 1, each with an empty text and the table's name.
TEST(AccelProgressTest, SendsAtMostAHundredFractionsPerTable) {
    std::vector<double> fractions;
    AccelProgress progress(
        [&](const Message& m) {
            EXPECT_EQ(m.kind, MessageKind::Progress);
            EXPECT_TRUE(m.text.empty());
            EXPECT_EQ(m.table, "someTable");
            fractions.push_back(m.fraction);
        },
        "someTable", 100'000);
    for (int step = 0; step < 5000; ++step) progress.add(step % 7);
    progress.finish();
    ASSERT_FALSE(fractions.empty());
    EXPECT_LE(fractions.size(), 101U);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_EQ(fractions.back(), 1.0);
}

}  // namespace
}  // namespace kelvaro

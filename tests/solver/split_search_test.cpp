#include "solver/split/split_search.h"

#include <gtest/gtest.h>

#include "kelvaro/kelvaro.h"

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "solver/accel/accel_tables.h"
#include "solver/coordcube.h"
#include "solver/random_cube.h"
#include "solver/search_internal.h"
#include "solver/table_preparation.h"
#include "test_support.h"

namespace kelvaro {
namespace {

constexpr int32_t APP = 6767;  // the window's maximum length and time limit
constexpr std::string_view SOLVED = "UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB";
constexpr std::string_view D_PRIME_L2 = "DUUDUUDUURRRRRRBBBLFFBFFBRRUDDUDDUDDFFFLLLLLLBBRBBFLLF";

std::vector<std::string> random_set(std::size_t count, uint64_t seed) {
    std::mt19937_64 g(seed);
    std::vector<std::string> cubes;
    for (std::size_t i = 0; i < count; ++i) cubes.push_back(random_cube(g));
    return cubes;
}

SplitLimits limits(int32_t maxLength, int32_t timeLimit = APP) {
    return {maxLength, timeLimit, std::time(nullptr), std::nullopt, nullptr, std::nullopt, 1};
}

void expect_same(const SolveOutcome& split, const SolveOutcome& plain, const std::string& what) {
    EXPECT_EQ(split.status, plain.status) << what;
    EXPECT_EQ(split.text, plain.text) << what;
    EXPECT_EQ(split.reason, plain.reason) << what;
    EXPECT_EQ(split.length, plain.length) << what;
    EXPECT_EQ(split.phase1_length, plain.phase1_length) << what;
    // The pieces up to the answer's do exactly the one-thread search's work.
    EXPECT_EQ(split.stats.phase1_nodes, plain.stats.phase1_nodes) << what;
    EXPECT_EQ(split.stats.phase2_calls, plain.stats.phase2_calls) << what;
    EXPECT_EQ(split.stats.phase2_nodes, plain.stats.phase2_nodes) << what;
}

class SplitSearchTest : public ::testing::TestWithParam<unsigned> {
  protected:
    static void SetUpTestSuite() { (void)prepare_tables(test::shared_cache_dir()); }

    // A pool with helpers for `threads` threads in all (the caller is one).
    static SplitPool& pool() {
        static SplitPool p(7);
        return p;
    }

    static SolveOutcome split(std::string_view cube, const SplitLimits& l, int32_t markPhases = 1) {
        return solve_split(cube, l, markPhases, test::shared_cache_dir(), &pool(), GetParam() - 1);
    }
};

// Random cubes at the default limits and at lengths 21 and 20, and cubes
// that end at the length limit or before the search begins: every count of
// threads gives the one-thread outcome.
TEST_P(SplitSearchTest, GivesTheOneThreadOutcome) {
    const struct {
        std::size_t count;
        uint64_t seed;
        int32_t maxLength;
    } sets[] = {{12, 11, APP}, {6, 12, 21}, {3, 13, 20}};
    for (const auto& set : sets)
        for (const std::string& cube : random_set(set.count, set.seed)) {
            const SolveOutcome plain =
                solve_cube(cube, set.maxLength, APP, 1, test::shared_cache_dir());
            expect_same(split(cube, limits(set.maxLength)), plain,
                        cube + " max " + std::to_string(set.maxLength));
        }
    const struct {
        std::string_view cube;
        int32_t maxLength;
        int32_t markPhases;
    } edges[] = {
        {SOLVED, APP, 1},       // the first lengths are searched whole
        {SOLVED, 1, 1},         // length limit after the first length
        {D_PRIME_L2, 2, 0},     // two moves, no separator
        {D_PRIME_L2, 1, 1},     // one move too few
        {SOLVED, 40, 1},        // the record would overflow: depth limit
        {"UUUUUUUUU", APP, 1},  // rejected before any search
    };
    for (const auto& e : edges) {
        const std::string what = std::string(e.cube) + " max " + std::to_string(e.maxLength);
        expect_same(split(e.cube, limits(e.maxLength), e.markPhases),
                    solve_cube(e.cube, e.maxLength, APP, e.markPhases, test::shared_cache_dir()),
                    what);
    }
}

// A limit that has run out ends the search without an answer, and the call
// returns with every thread done (the pool is used again right after).
TEST_P(SplitSearchTest, LimitsThatRunOutGiveNoAnswer) {
    const std::string cube = random_set(1, 14)[0];
    const std::atomic<bool> aborted{true};
    SplitLimits cases[] = {limits(20, -1), limits(20), limits(20)};
    cases[1].deadline = std::chrono::steady_clock::now();
    cases[2].abort = &aborted;
    for (const SplitLimits& l : cases) {
        const SolveOutcome o = split(cube, l);
        EXPECT_EQ(o.status, SolveStatus::TimeLimit);
        EXPECT_TRUE(o.text.empty());
    }
    // A deadline in the middle of a long search.
    SplitLimits soon = limits(16);
    soon.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    const SolveOutcome o = split(cube, soon);
    EXPECT_NE(o.status, SolveStatus::Solved);
}

// The time limit counts from the start of the solve, not from each piece's:
// one second ends a search that could not finish in minutes (a guard
// deadline keeps a fault from running on that long).
TEST_P(SplitSearchTest, TimeLimitCountsFromTheSolvesStart) {
    const auto began = std::chrono::steady_clock::now();
    SplitLimits l = limits(16, 1);
    l.deadline = began + std::chrono::seconds(40);
    const SolveOutcome o = split(random_set(1, 14)[0], l);
    EXPECT_EQ(o.status, SolveStatus::TimeLimit);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
}

// With the acceleration tables: the split search gives the accelerated
// one-thread outcome, which is the plain search's text.
class AcceleratedSplitTest : public SplitSearchTest {
  protected:
    static void SetUpTestSuite() {
        SplitSearchTest::SetUpTestSuite();
        (void)open_acceleration(test::shared_cache_dir(), quiet_sink);
    }
};

TEST_P(AcceleratedSplitTest, GivesTheOneThreadOutcome) {
    const AccelTables* accel = acceleration();
    ASSERT_NE(accel, nullptr);
    const struct {
        std::size_t count;
        uint64_t seed;
        int32_t maxLength;
    } sets[] = {{20, 31, APP}, {10, 32, 21}, {8, 33, 20}};
    for (const auto& set : sets)
        for (const std::string& cube : random_set(set.count, set.seed)) {
            const SolveOutcome one = solve_cube_with(cube, set.maxLength, APP, 1, accel);
            SplitLimits l = limits(set.maxLength);
            l.accel = accel;
            const std::string what = cube + " max " + std::to_string(set.maxLength);
            expect_same(split(cube, l), one, what);
            EXPECT_EQ(one.text, solve_cube_with(cube, set.maxLength, APP, 1, nullptr).text) << what;
        }
}

INSTANTIATE_TEST_SUITE_P(Threads, AcceleratedSplitTest, ::testing::Values(2U, 8U),
                         [](const auto& test) { return std::to_string(test.param) + "Threads"; });

INSTANTIATE_TEST_SUITE_P(Threads, SplitSearchTest, ::testing::Values(1U, 2U, 3U, 8U),
                         [](const auto& test) { return std::to_string(test.param) + "Threads"; });

class BudgetTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { (void)prepare_tables(test::shared_cache_dir()); }
};

// Each solution a budget reports is shorter than the one before, and the
// result is exactly what the search gives with its length as the limit; an
// unlimited budget on a short scramble goes on until no shorter one exists.
TEST_F(BudgetTest, ShortensToWhatItsLengthGives) {
    SplitPool pool(3);
    const struct {
        std::string cube;
        double budget;
    } cases[] = {
        {random_set(1, 15)[0], 0.3},
        {std::string(D_PRIME_L2), std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> lengths;
        const auto began = std::chrono::steady_clock::now();
        const SolveOutcome best =
            solve_within_budget(c.cube, limits(APP), 1, test::shared_cache_dir(), &pool, 3,
                                c.budget, began, [&](const SolveOutcome& o, double seconds) {
                                    EXPECT_GE(seconds, 0);
                                    if (!lengths.empty()) {
                                        EXPECT_LT(o.length, lengths.back());
                                    }
                                    lengths.push_back(o.length);
                                });
        ASSERT_TRUE(best.solved());
        ASSERT_FALSE(lengths.empty());
        EXPECT_EQ(best.length, lengths.back());
        EXPECT_EQ(best.text,
                  solve_cube(c.cube, best.length, APP, 1, test::shared_cache_dir()).text);
    }
    // The scramble's shortest answer within the limits is its two moves.
    EXPECT_EQ(solve_within_budget(D_PRIME_L2, limits(APP), 1, test::shared_cache_dir(), &pool, 3,
                                  std::numeric_limits<double>::infinity(),
                                  std::chrono::steady_clock::now(), {})
                  .text,
              "L2 . D ");
}

// No budget, one that is not a positive number, or one already spent when
// the call began (the budget counts from `began`): the first solution.
TEST_F(BudgetTest, NoBudgetLeftGivesTheFirstSolution) {
    // Its first solution has 21 moves; the search finds one of 20 within
    // milliseconds, so any budget left would shorten it.
    const std::string cube = "LFFRUFRDLFDRDRBLBUUBDFFLFUURFBLDLBULDBBRLRRUDULBUBDFRD";
    const std::string first = solve_cube(cube, APP, APP, 1, test::shared_cache_dir()).text;
    const auto now = std::chrono::steady_clock::now();
    const struct {
        double budget;
        std::chrono::steady_clock::time_point began;
    } cases[] = {
        {0.0, now},
        {-1.0, now},
        {std::numeric_limits<double>::quiet_NaN(), now},
        {0.5, now - std::chrono::minutes(1)},
    };
    for (const auto& c : cases) {
        int calls = 0;
        const SolveOutcome o =
            solve_within_budget(cube, limits(APP), 1, test::shared_cache_dir(), nullptr, 0,
                                c.budget, c.began, [&](const SolveOutcome&, double) { ++calls; });
        EXPECT_EQ(o.text, first) << c.budget;
        EXPECT_EQ(calls, 1) << c.budget;
    }
}

// The public solve(): any thread count gives the one-thread outcome, and a
// budget reports its solutions and ends with the last of them.
TEST_F(BudgetTest, PublicSolveSplitsAndShortens) {
    for (const std::string& cube : random_set(3, 17)) {
        const SolveOutcome one = solve(cube);
        for (const unsigned threads : {2U, 0U}) {
            SolveOptions options;
            options.threads = threads;
            const SolveOutcome split = solve(cube, options);
            EXPECT_EQ(split.text, one.text) << threads;
            EXPECT_EQ(split.stats.phase1_nodes, one.stats.phase1_nodes) << threads;
        }
        SolveOptions budget;
        budget.threads = 3;
        budget.budget = 0.1;
        std::vector<int32_t> lengths;
        budget.on_improvement = [&](const SolveOutcome& o, double) { lengths.push_back(o.length); };
        const SolveOutcome best = solve(cube, budget);
        ASSERT_FALSE(lengths.empty());
        EXPECT_EQ(lengths.front(), one.length);
        EXPECT_EQ(lengths.back(), best.length);
        SolveOptions exact;
        exact.max_length = best.length;
        EXPECT_EQ(solve(cube, exact).text, best.text);
    }
}

}  // namespace
}  // namespace kelvaro

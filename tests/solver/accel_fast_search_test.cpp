// The fast search order (SolveOptions::fast): its views carry solutions
// back to the cube, every answer solves its cube within the limit (checked
// by making its moves on the cube), and the answer is the same for every
// thread count, with and without the acceleration tables, in solve_many and
// under a budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kelvaro/kelvaro.h"
#include "solver/cubiecube.h"
#include "solver/facecube.h"
#include "solver/fast/views.h"
#include "solver/moves.h"
#include "test_support.h"

namespace kelvaro {
namespace {

class FastSearchTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        plain_ = new Solver({.cache_dir = test::shared_cache_dir(), .sink = quiet_sink});
        accelerated_ = new Solver(
            {.cache_dir = test::shared_cache_dir(), .accelerate = true, .sink = quiet_sink});
    }
    static void TearDownTestSuite() {
        delete plain_;
        delete accelerated_;
    }

    static SolveOptions fast(int32_t maxLength) {
        SolveOptions options;
        options.max_length = maxLength;
        options.fast = true;
        return options;
    }

    // The checks every fast answer passes, made on the cube itself.
    static void expect_sound(const std::string& cube, const SolveOutcome& outcome,
                             int32_t maxLength) {
        ASSERT_TRUE(outcome.solved()) << cube << ": " << outcome.reason;
        EXPECT_LE(outcome.length, maxLength) << cube;
        const Verification v = verify(cube, outcome.text);
        ASSERT_TRUE(v.ok()) << v.error;
        EXPECT_TRUE(v.solves) << cube << " by " << outcome.text;
        EXPECT_EQ(outcome.moves, move_list(outcome.text).value_or(std::vector<std::string>{}));
        EXPECT_EQ(static_cast<int32_t>(outcome.moves.size()), outcome.length);
        // One separator, after phase1_length moves.
        const std::size_t dot = outcome.text.find('.');
        ASSERT_NE(dot, std::string::npos) << outcome.text;
        EXPECT_EQ(outcome.text.find('.', dot + 1), std::string::npos) << outcome.text;
        EXPECT_EQ(static_cast<int32_t>(move_list(outcome.text.substr(0, dot))->size()),
                  outcome.phase1_length)
            << outcome.text;
    }

    static void expect_same(const SolveOutcome& a, const SolveOutcome& b, const std::string& what) {
        EXPECT_EQ(a.status, b.status) << what;
        EXPECT_EQ(a.text, b.text) << what;
        EXPECT_EQ(a.phase1_length, b.phase1_length) << what;
        EXPECT_EQ(a.stats.phase1_nodes, b.stats.phase1_nodes) << what;
        EXPECT_EQ(a.stats.phase2_calls, b.stats.phase2_calls) << what;
        EXPECT_EQ(a.stats.phase2_nodes, b.stats.phase2_nodes) << what;
    }

    static Solver* plain_;
    static Solver* accelerated_;
};

Solver* FastSearchTest::plain_ = nullptr;
Solver* FastSearchTest::accelerated_ = nullptr;

// Each view's cube, solved by the default search, gives moves that solve
// the cube once carried back.
TEST_F(FastSearchTest, ViewsCarryTheirSolutionsBackToTheCube) {
    for (const std::string& facelets : random_cubes(8, 23)) {
        const cubiecube_t cube = toCubieCube(get_facecube_fromstring(facelets));
        for (int view = 0; view < fast::N_VIEWS; ++view) {
            const std::string seen = to_String(toFaceCube(fast::view_cube(cube, view)));
            const SolveOutcome outcome = plain_->solve(seen);
            ASSERT_TRUE(outcome.solved()) << seen;
            const std::vector<int> back =
                fast::moves_from_view(parse_moves(outcome.text).moves, view);
            EXPECT_EQ(apply_moves(cube, back), get_cubiecube())
                << facelets << " view " << view << ": " << outcome.text;
            if (view == 0)
                EXPECT_EQ(seen, facelets);
            else
                EXPECT_NE(seen, facelets) << "view " << view;
        }
    }
}

// At 20 and 21 moves every answer solves its cube within the limit, and
// the acceleration tables and solve_many's threads leave it as it is.
TEST_F(FastSearchTest, AnswersSolveTheirCubesWithinTheLimit) {
    for (const int32_t maxLength : {20, 21}) {
        const std::vector<std::string> cubes = random_cubes(40, 2026 + maxLength);
        BatchOptions batch;
        batch.threads = 3;
        const std::vector<SolveOutcome> outcomes =
            accelerated_->solve_many(cubes, fast(maxLength), batch);
        for (std::size_t i = 0; i < cubes.size(); ++i) {
            expect_sound(cubes[i], outcomes[i], maxLength);
            expect_same(outcomes[i], accelerated_->solve(cubes[i], fast(maxLength)), cubes[i]);
            // The plain search is slower: every fourth cube.
            if (i % 4 == 0) {
                EXPECT_EQ(outcomes[i].text, plain_->solve(cubes[i], fast(maxLength)).text)
                    << cubes[i];
            }
        }
    }
}

TEST_F(FastSearchTest, ThreadCountsGiveTheSameAnswer) {
    const Solver solver({.cache_dir = test::shared_cache_dir(),
                         .accelerate = true,
                         .sink = quiet_sink,
                         .threads = 8});
    for (const std::string& cube : random_cubes(12, 77)) {
        SolveOptions options = fast(20);
        const SolveOutcome one = solver.solve(cube, options);
        expect_sound(cube, one, 20);
        for (const unsigned threads : {2U, 3U, 8U}) {
            options.threads = threads;
            expect_same(solver.solve(cube, options), one,
                        cube + " on " + std::to_string(threads) + " threads");
        }
    }
}

// Without the separator the moves stay the same; a cube in the subgroup and
// the solved cube get answers too.
TEST_F(FastSearchTest, SeparatorAndEasyCubes) {
    for (const std::string& cube : {std::string(SOLVED_CUBE), *scramble("U R2 D").text,
                                    *scramble("F' L2 B D R U' F2").text, random_cubes(1, 5)[0]}) {
        const SolveOutcome with = accelerated_->solve(cube, fast(21));
        expect_sound(cube, with, 21);
        SolveOptions options = fast(21);
        options.separator = false;
        const SolveOutcome without = accelerated_->solve(cube, options);
        EXPECT_EQ(without.text.find('.'), std::string::npos) << without.text;
        EXPECT_EQ(without.moves, with.moves) << cube;
    }
}

TEST_F(FastSearchTest, LimitsThatRunOutGiveNoAnswer) {
    const std::string cube = random_cubes(1, 9)[0];
    const SolveOutcome none = accelerated_->solve(cube, fast(0));
    EXPECT_EQ(none.status, SolveStatus::LengthLimit);
    EXPECT_EQ(none.reason, "no solution of at most 0 moves found");

    SolveOptions timed = fast(16);
    timed.time_limit = -1;
    EXPECT_EQ(accelerated_->solve(cube, timed).status, SolveStatus::TimeLimit);

    SolveOptions cancelled = fast(16);
    cancelled.cancel = CancelToken();
    cancelled.cancel->cancel();
    const SolveOutcome stopped = accelerated_->solve(cube, cancelled);
    EXPECT_EQ(stopped.status, SolveStatus::Cancelled);
    EXPECT_EQ(stopped.reason, "the solve was cancelled");

    EXPECT_EQ(accelerated_->solve("UUU", fast(21)).status, SolveStatus::TooShort);
}

// Each solution a budget reports is shorter than the one before, and the
// result is exactly what a fast solve with its length as the limit gives.
TEST_F(FastSearchTest, BudgetKeepsTheShortestFound) {
    for (const std::string& cube : random_cubes(4, 41)) {
        SolveOptions options = fast(22);
        options.budget = 0.2;
        std::vector<int32_t> lengths;
        options.on_improvement = [&](const SolveOutcome& found, double) {
            lengths.push_back(found.length);
        };
        const SolveOutcome best = accelerated_->solve(cube, options);
        expect_sound(cube, best, 22);
        ASSERT_FALSE(lengths.empty());
        EXPECT_TRUE(std::is_sorted(lengths.rbegin(), lengths.rend()));
        EXPECT_EQ(std::adjacent_find(lengths.begin(), lengths.end()), lengths.end());
        EXPECT_EQ(lengths.back(), best.length);
        EXPECT_EQ(lengths.front(), accelerated_->solve(cube, fast(22)).length);
        EXPECT_EQ(best.text, accelerated_->solve(cube, fast(best.length)).text) << cube;
    }
}

}  // namespace
}  // namespace kelvaro

// The Solver handle: its cache directory, its threads, cancellation, and
// the streaming batches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kelvaro/kelvaro.h"
#include "test_support.h"

namespace kelvaro {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The cube with every edge flipped in place: its shortest solution has 20
// moves, so a search within 19 never ends by itself.
constexpr std::string_view SUPERFLIP = "UBULURUFURURFRBRDRFUFLFRFDFDFDLDRDBDLULBLFLDLBUBRBLBDB";
constexpr int32_t NEVER_ENDS = 19;

// The threads of this process.
std::size_t thread_count() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// The threads of this process once no more than `expected` are left, or
// after a while: a thread that was joined may stay listed for a moment.
std::size_t settled_thread_count(std::size_t expected) {
    const auto until = Clock::now() + std::chrono::seconds(10);
    std::size_t count = thread_count();
    while (count > expected && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = thread_count();
    }
    return count;
}

// The messages a sink received.
struct Messages {
    std::mutex mutex;
    std::vector<std::pair<MessageKind, std::string>> list;

    MessageSink sink() {
        return [this](const Message& message) {
            const std::lock_guard lock(mutex);
            list.emplace_back(message.kind, std::string(message.text));
        };
    }
    std::size_t count(MessageKind kind) {
        const std::lock_guard lock(mutex);
        return static_cast<std::size_t>(std::count_if(
            list.begin(), list.end(), [&](const auto& m) { return m.first == kind; }));
    }
};

class SolverTest : public ::testing::Test {
  protected:
    // The solver on the cache shared by the tests of this build.
    static const Solver& shared() {
        static const Solver solver(SolverOptions{test::shared_cache_dir(), false, quiet_sink, 4});
        return solver;
    }
    static void SetUpTestSuite() { (void)shared(); }

    static std::vector<std::string> cubes(std::size_t count, uint64_t seed) {
        return random_cubes(count, seed);
    }
};

// Two solvers on two new directories, with the tables ready in memory: each
// writes every file of its own directory, byte for byte the shared cache's.
TEST_F(SolverTest, EachDirectoryGetsCompleteFiles) {
    const test::TempDir dir;
    for (const std::string name : {"one", "two"}) {
        Messages messages;
        const Solver solver(SolverOptions{dir.str() + "/" + name, false, messages.sink(), 1});
        const PreparationReport& report = solver.report();
        ASSERT_EQ(report.tables.size(), 12U);
        EXPECT_TRUE(report.all_saved());
        for (const TableReport& table : report.tables) {
            EXPECT_EQ(table.source, TableSource::Generated) << table.name;
            EXPECT_EQ(test::read_file(dir.path() / name / table.name),
                      test::read_file(fs::path(test::shared_cache_dir()) / table.name))
                << name << "/" << table.name;
        }
        EXPECT_EQ(messages.count(MessageKind::Notice), 12U);
        EXPECT_EQ(messages.count(MessageKind::Warning), 0U);
        EXPECT_EQ(solver.cache_dir(), dir.str() + "/" + name);
    }
    // Opened again, the directory is found complete.
    const Solver again(SolverOptions{dir.str() + "/one", false, quiet_sink, 1});
    for (const TableReport& table : again.report().tables)
        EXPECT_EQ(table.source, TableSource::Loaded) << table.name;
}

// A directory that cannot be made (its parent is a file): the solver solves
// all the same, and its report and warnings say that nothing was saved.
TEST_F(SolverTest, AnUnwritableDirectoryLeavesItSolving) {
    const test::TempDir dir;
    test::write_file(dir.path() / "file", {});
    Messages messages;
    const Solver solver(
        SolverOptions{(dir.path() / "file" / "cache").string(), false, messages.sink(), 1});
    EXPECT_FALSE(solver.report().all_saved());
    for (const TableReport& table : solver.report().tables) EXPECT_FALSE(table.saved);
    EXPECT_EQ(messages.count(MessageKind::Warning), 12U);
    EXPECT_EQ(solver.solve(SOLVED_CUBE).status, SolveStatus::Solved);
    EXPECT_EQ(solver.solve(cubes(1, 3)[0]).text, shared().solve(cubes(1, 3)[0]).text);
}

// Without a sink of its own, a solver writes to standard error each failure
// with its path and reason, once, however many tables it fails.
TEST_F(SolverTest, TheDefaultSinkNamesAFailureOnce) {
    const test::TempDir dir;
    test::write_file(dir.path() / "file", {});
    const std::string cache = (dir.path() / "file" / "cache").string();
    testing::internal::CaptureStderr();
    {
        const Solver solver(SolverOptions{cache, false, {}, 1});
        EXPECT_FALSE(solver.report().all_saved());
    }
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = "cannot create cache directory " + cache + ": Not a directory\n";
    EXPECT_EQ(said.find(line), said.rfind(line)) << said;
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find("cannot create cache tables directory"), std::string::npos) << said;
}

// A cancel token ends a solve under way within a moment, on one thread or
// split, and before it starts when it is cancelled already.
TEST_F(SolverTest, CancelledSolvesEndPromptly) {
    for (const unsigned threads : {1U, 4U}) {
        CancelToken token;
        SolveOptions options;
        options.max_length = NEVER_ENDS;
        options.threads = threads;
        options.cancel = token;
        std::thread canceller([token]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            token.cancel();
        });
        const auto began = Clock::now();
        const SolveOutcome outcome = shared().solve(SUPERFLIP, options);
        const auto took = Clock::now() - began;
        canceller.join();
        EXPECT_EQ(outcome.status, SolveStatus::Cancelled) << threads;
        EXPECT_EQ(outcome.reason, "the solve was cancelled");
        EXPECT_TRUE(outcome.text.empty());
        EXPECT_LT(took, std::chrono::seconds(5)) << threads;
        // Already cancelled: the same at once.
        EXPECT_EQ(shared().solve(SUPERFLIP, options).status, SolveStatus::Cancelled);
    }
}

// A budget solve that is cancelled keeps the shortest solution found.
TEST_F(SolverTest, ACancelledBudgetKeepsTheBestSolution) {
    const std::string cube = cubes(1, 8)[0];
    CancelToken token;
    SolveOptions options;
    options.budget = MAX_BUDGET;
    options.cancel = token;
    std::string first;
    options.on_improvement = [&](const SolveOutcome& found, double) {
        if (first.empty()) first = found.text;
        token.cancel();
    };
    const SolveOutcome outcome = shared().solve(cube, options);
    EXPECT_EQ(outcome.status, SolveStatus::Solved);
    EXPECT_EQ(outcome.text, first);
    EXPECT_EQ(outcome.text, shared().solve(cube).text);
}

// A cancelled batch gives each cube Cancelled, except the texts that are no
// cube at all.
TEST_F(SolverTest, ACancelledBatchCancelsEveryCube) {
    std::vector<std::string> inputs = cubes(6, 4);
    inputs.emplace_back("not a cube");
    SolveOptions options;
    options.cancel.emplace();
    options.cancel->cancel();
    for (const bool split : {false, true}) {
        BatchOptions batch;
        batch.split = split;
        const std::vector<SolveOutcome> outcomes = shared().solve_many(inputs, options, batch);
        ASSERT_EQ(outcomes.size(), inputs.size());
        for (std::size_t i = 0; i + 1 < inputs.size(); ++i)
            EXPECT_EQ(outcomes[i].status, SolveStatus::Cancelled) << i;
        EXPECT_EQ(outcomes.back().status, SolveStatus::TooShort);
    }
}

// A solver's threads start when a solve needs them, and close() (or the
// destructor) joins every one.
TEST_F(SolverTest, ClosingLeavesNoThreadBehind) {
    // The thread sanitizer's runtime starts a thread of its own with the
    // first thread a program makes: one made and joined first keeps it out
    // of the count.
    std::thread([] {}).join();
    const std::size_t before = settled_thread_count(thread_count());
    {
        Solver solver(SolverOptions{test::shared_cache_dir(), false, quiet_sink, 4});
        EXPECT_LE(settled_thread_count(before), before);
        SolveOptions split;
        split.threads = 0;
        const std::string cube = cubes(1, 9)[0];
        const std::string text = solver.solve(cube, split).text;
        EXPECT_GT(thread_count(), before);
        (void)solver.solve_many(cubes(10, 2));
        solver.close();
        EXPECT_LE(settled_thread_count(before), before);
        EXPECT_EQ(solver.threads(), 1U);
        EXPECT_EQ(solver.solve(cube, split).text, text);  // on the calling thread
        Solver other(SolverOptions{test::shared_cache_dir(), false, quiet_sink, 3});
        std::size_t delivered = 0;
        const std::vector<std::string> inputs = cubes(5, 6);
        (void)other.solve_stream(inputs.begin(), inputs.end(),
                                 [&](std::size_t, SolveOutcome&&) { return ++delivered > 0; });
    }
    EXPECT_LE(settled_thread_count(before), before);
}

// A stream delivers in input order on the calling thread, exactly what
// solve() gives for each input, for every way of sharing out the inputs.
TEST_F(SolverTest, StreamsDeliverInInputOrder) {
    std::vector<std::string> inputs = cubes(20, 12);
    inputs.insert(inputs.begin() + 5, "x");
    std::vector<std::string> expected;
    for (const std::string& cube : inputs) {
        const SolveOutcome outcome = shared().solve(cube);
        expected.push_back(outcome.reason + outcome.text);
    }
    const auto caller = std::this_thread::get_id();
    for (const unsigned threads : {1U, 2U, 0U}) {
        for (const bool split : {false, true}) {
            BatchOptions batch;
            batch.threads = threads;
            batch.split = split;
            std::vector<std::string> got;
            const std::size_t delivered = shared().solve_stream(
                inputs.begin(), inputs.end(),
                [&](std::size_t index, SolveOutcome&& outcome) {
                    EXPECT_EQ(index, got.size());
                    EXPECT_EQ(std::this_thread::get_id(), caller);
                    got.push_back(outcome.reason + outcome.text);
                    return true;
                },
                {}, batch);
            EXPECT_EQ(delivered, inputs.size());
            EXPECT_EQ(got, expected) << threads << " threads, split " << split;
        }
    }
}

// Returning false stops the reading and the solves under way; so does a
// callback that throws, whose exception comes out of the call. An empty
// source delivers nothing.
TEST_F(SolverTest, StreamsStopEarlyAndEndOnEmptyInput) {
    // After the solved cube, cubes whose solves never end by themselves.
    std::atomic<std::size_t> read{0};
    const CubeSource endless = [&]() -> std::optional<std::string> {
        return std::string(read++ == 0 ? SOLVED_CUBE : SUPERFLIP);
    };
    SolveOptions options;
    options.max_length = NEVER_ENDS;
    auto began = Clock::now();
    EXPECT_EQ(shared().solve_stream(
                  endless, [](std::size_t, SolveOutcome&&) { return false; }, options),
              1U);
    EXPECT_LT(Clock::now() - began, std::chrono::seconds(10));
    EXPECT_LE(read.load(), 16U * shared().threads() + 2);  // the read-ahead, no more

    read = 1;
    BatchOptions waiting;
    int waits = 0;
    waiting.on_wait = [&] {
        if (++waits == 3) throw std::runtime_error("stop waiting");
    };
    began = Clock::now();
    EXPECT_THROW((void)shared().solve_stream(
                     endless, [](std::size_t, SolveOutcome&&) { return true; }, options, waiting),
                 std::runtime_error);
    EXPECT_LT(Clock::now() - began, std::chrono::seconds(10));

    bool delivered = false;
    EXPECT_EQ(shared().solve_stream([]() -> std::optional<std::string> { return std::nullopt; },
                                    [&](std::size_t, SolveOutcome&&) { return delivered = true; }),
              0U);
    EXPECT_FALSE(delivered);
}

// A batch callback that throws on any thread of the batch ends it, and its
// exception comes out of the call.
TEST_F(SolverTest, ACallbackThatThrowsEndsTheBatch) {
    const std::vector<std::string> inputs = cubes(12, 14);
    BatchOptions batch;
    batch.on_solved = [](std::size_t index, const SolveOutcome&) {
        if (index == 3) throw std::runtime_error("on_solved");
    };
    for (const bool split : {false, true}) {
        batch.split = split;
        EXPECT_THROW((void)shared().solve_many(inputs, {}, batch), std::runtime_error);
        EXPECT_THROW((void)shared().solve_stream(
                         inputs.begin(), inputs.end(),
                         [](std::size_t, SolveOutcome&&) { return true; }, {}, batch),
                     std::runtime_error);
    }
    std::size_t calls = 0;
    EXPECT_THROW((void)shared().solve_stream(
                     [&]() -> std::optional<std::string> {
                         if (++calls == 5) throw std::runtime_error("source");
                         return std::string(SOLVED_CUBE);
                     },
                     [](std::size_t, SolveOutcome&&) { return true; }),
                 std::runtime_error);
}

// An outcome is delivered while the source blocks waiting for it.
TEST_F(SolverTest, StreamsDeliverWhileTheSourceBlocks) {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t delivered = 0;
    std::size_t calls = 0;
    const CubeSource source = [&]() -> std::optional<std::string> {
        std::unique_lock lock(mutex);
        if (calls++ == 0) return std::string(SOLVED_CUBE);
        // The second input only comes once the first answer is out.
        const bool answered =
            changed.wait_for(lock, std::chrono::seconds(30), [&] { return delivered > 0; });
        if (!answered || calls > 2) return std::nullopt;
        return std::string(SOLVED_CUBE);
    };
    const std::size_t count = shared().solve_stream(source, [&](std::size_t, SolveOutcome&& o) {
        EXPECT_TRUE(o.solved());
        const std::lock_guard lock(mutex);
        ++delivered;
        changed.notify_all();
        return true;
    });
    EXPECT_EQ(count, 2U);
}

// The free functions give what a solver gives.
TEST_F(SolverTest, FreeFunctionsGiveTheSolversTexts) {
    PrepareOptions prepare_options;
    prepare_options.cache_dir = test::shared_cache_dir();
    (void)prepare(prepare_options);
    const std::vector<std::string> inputs = cubes(5, 13);
    const std::vector<SolveOutcome> many = solve_many(inputs, {}, 2);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string text = shared().solve(inputs[i]).text;
        EXPECT_EQ(solve(inputs[i]).text, text);
        EXPECT_EQ(many[i].text, text);
    }
    EXPECT_EQ(rejection_reason("UUU"), shared().rejection_reason("UUU"));
}

}  // namespace
}  // namespace kelvaro

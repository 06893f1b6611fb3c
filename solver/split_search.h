// One cube's search spread over several threads. Each phase-one length is
// cut into pieces, the subtrees below its first moves (a thread that takes a
// piece may split it into the pieces below its next move instead), which are
// taken in the order the one-thread search visits them; threads search them
// at once, and the answer is the one of the first piece, in that order, that
// has one. Every earlier piece must first have finished without
// one, and later pieces are called off as soon as an earlier piece has an
// answer. The text is therefore always the one-thread search's text.
//
// Threads join a solve through a SplitPool: the caller of solve_split()
// always works on its own solve, and up to `helpers` threads of the pool
// join it until its answer is known.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "search.h"

namespace kelvaro {

class SplitJob;
struct AccelTables;

// A lock for the short steps of split solves: threads that find it held
// spin (letting the holder run now and then) instead of sleeping, since it is
// held only for a moment and sleeping would cost more than the wait.
class SpinMutex {
  public:
    void lock() noexcept;
    bool try_lock() noexcept;
    void unlock() noexcept;

  private:
    std::atomic<bool> locked_{false};
};

// Threads that help split solves: its own threads, and any thread that
// lends itself through assist().
class SplitPool {
  public:
    // Starts `threads` threads of the pool's own.
    explicit SplitPool(unsigned threads = 0);
    SplitPool(const SplitPool&) = delete;
    SplitPool& operator=(const SplitPool&) = delete;
    // Stops and joins the pool's threads; no solve may still be running.
    ~SplitPool();

    // Starts threads until the pool has at least `threads` of its own.
    void grow(unsigned threads);
    [[nodiscard]] unsigned threads() const;

    // Lends the calling thread to the pool's solves until `done()` is true.
    // `done` is asked with the pool's lock held, before each solve it helps
    // and after every wake(); it must not wait for a lock held by a caller of
    // wake() or of solve_split().
    void assist(const std::function<bool()>& done);
    // Has every assisting thread ask its `done` again.
    void wake();

  private:
    friend class SplitJob;
    void helper_loop(const std::function<bool()>* done);
    void post(SplitJob& job);
    void withdraw(SplitJob& job);

    mutable SpinMutex mutex_;
    std::condition_variable_any changed_;  // a solve was posted, a wake(), the pool stops
    std::condition_variable_any left_;     // the last helper of a solve left it
    // Counts the solves posted, the wake() calls and the stop, so that a
    // thread can tell whether one came while it looked away.
    std::atomic<uint64_t> generation_{0};
    std::vector<SplitJob*> jobs_;  // solves that take helpers (not owned)
    unsigned sleeping_ = 0;        // threads waiting on changed_
    std::vector<std::thread> own_;
    bool stopping_ = false;
};

// The process's pool for solves that name a thread count: it grows to the
// largest number of helpers asked for, and its threads wait idle between
// solves. Thread-safe.
[[nodiscard]] SplitPool& shared_split_pool(unsigned helpers);

// Calls solve(i, pool, helpers) once for every cube i in [0, count) on
// `threads` threads (the calling thread one of them), cubes taken in order:
// while more cubes are left than threads, each call gets no pool and solves
// its cube alone; the last cubes get a pool and threads - 1 helpers, and
// the threads without a cube left join their solves. Returns when every
// call has returned.
void solve_batch(std::size_t count, unsigned threads,
                 const std::function<void(std::size_t, SplitPool*, unsigned)>& solve);

// Limits of one split solve.
struct SplitLimits {
    int32_t maxLength = 0;
    int32_t timeLimit = 0;
    // When the solve began: the time limit counts whole seconds from here.
    std::time_t start = 0;
    // The search ends at this instant as if the time limit had run out.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // Set by another thread: the search ends as if the time limit had run out.
    const std::atomic<bool>* abort = nullptr;
    // The acceleration tables to search with (nullptr: none); nothing: the
    // process's, once they are prepared, as solve_cube() does.
    std::optional<const AccelTables*> accel;
    // The first phase-one length searched: the lengths below it must be
    // known to hold no answer within these limits (a search with a higher
    // maxLength found none there), so that the outcome stays the same.
    int32_t firstLength = 1;
};

// Solves `cubeString` as solve_cube() does, with up to `helpers` threads of
// `pool` joining the calling thread (none when `pool` is null or `helpers`
// is 0). The outcome is solve_cube()'s: the same status and text, and the
// same search work, which counts the pieces up to the answer's and none
// after it, just as the one-thread search stops there. Returns when no
// thread works on this solve any more.
[[nodiscard]] SolveOutcome solve_split(std::string_view cubeString, const SplitLimits& limits,
                                       int32_t markPhases, std::string_view tableDir,
                                       SplitPool* pool, unsigned helpers);

// A budget search: the first solution as solve_split() gives it, then the
// same solve with maxLength one below the length found, and so on, until a
// solve has no solution or `budgetSeconds` (counted from `began`) have
// passed, which ends a solve at once. Returns the shortest outcome found
// (exactly the outcome for maxLength = its length), with the work of all
// the solves; without a first solution, that solve's outcome. Calls
// `onSolution` for the first solution and each shorter one, with the seconds
// since `began`. A budget that is not a positive number means no budget; an
// infinite one ends only when no shorter solution exists.
using SolutionCallback = std::function<void(const SolveOutcome&, double seconds)>;
[[nodiscard]] SolveOutcome solve_within_budget(std::string_view cubeString, SplitLimits limits,
                                               int32_t markPhases, std::string_view tableDir,
                                               SplitPool* pool, unsigned helpers,
                                               double budgetSeconds,
                                               std::chrono::steady_clock::time_point began,
                                               const SolutionCallback& onSolution);

}  // namespace kelvaro

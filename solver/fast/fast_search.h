// The fast search order: the first solution of at most maxLength moves in
// six views of the cube at once (see views.h). Phase-one lengths are taken
// in turn; at each, the six views in their order and, in each view, the
// subtrees below its eighteen first moves in move order. Those subtrees are
// the pieces of the search, numbered in that order, and the answer is the
// first solution of the first piece that has one, carried back to the cube
// as given. Several threads take the pieces in order, and a piece after one
// that has an answer is called off: every piece before it has ended without
// one, so the text is the one-thread search's text.
//
// Each piece is the default order's phase-one search below a fixed first
// move, with the same tables (and the acceleration tables when given), but
// phase two may add up to twelve moves instead of ten: a view then often
// has an answer at a shorter phase one, which is much cheaper to reach.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

#include "kelvaro/kelvaro.h"
#include "solver/split/split_pool.h"
#include "solver/split/split_search.h"

namespace kelvaro {

struct AccelTables;

// Limits of one fast solve.
struct FastLimits {
    int32_t maxLength = 0;
    int32_t timeLimit = 0;
    // When the solve began: the time limit counts whole seconds from here.
    std::time_t start = 0;
    // The search ends at this instant as if the time limit had run out.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // When it becomes true, the search ends with status Cancelled.
    const std::atomic<bool>* cancel = nullptr;
    // The acceleration tables to search with, or nullptr for none.
    const AccelTables* accel = nullptr;
};

// Solves `cubeString` in the fast order on the calling thread and up to
// `helpers` threads of `pool` (none when `pool` is null). The text has
// ". " (with `markPhases` nonzero) where the moves of the two phases meet:
// after the phase-one moves when a view of the cube itself won, and before
// the inverted phase-one moves, which come last, when a view of its inverse
// won; phase1_length counts the moves before that place. The same input and
// limits give the same text and the same work for every number of threads.
//
// With a positive `budgetSeconds` (counted from `began`), the solve is then
// repeated with maxLength one below the length found, until one has no
// solution or the budget is spent, which ends the solve under way at once;
// the outcome is the shortest one found (exactly the outcome for maxLength =
// its length), with the work of all the solves. `onSolution` is called for
// the first solution and for each shorter one, with the seconds since
// `began`.
[[nodiscard]] SolveOutcome solve_fast(std::string_view cubeString, FastLimits limits,
                                      int32_t markPhases, SplitPool* pool, unsigned helpers,
                                      double budgetSeconds,
                                      std::chrono::steady_clock::time_point began,
                                      const SolutionCallback& onSolution);

}  // namespace kelvaro

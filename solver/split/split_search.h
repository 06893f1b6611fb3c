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
//
// The parts, each in a file of its own here: piece_store (the pieces in
// search order, and the lock-free protocol by which threads take and end
// them), schedule (which pieces are split, what a piece is expected to cost,
// when a stuck piece runs a second time), piece_search (the search of one
// piece), split_pool (the threads that join solves), and
// split_search.cpp (one solve on top of them, and the budget search).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string_view>

#include "solver/search.h"
#include "solver/split/split_pool.h"

namespace kelvaro {

struct AccelTables;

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

// The budget loop of a search order: given the first outcome `best`, calls
// `shorter(best, deadline)` for a solve with maxLength best.length - 1 that
// ends at the deadline (nothing: no deadline), while it finds one and the
// budget lasts; the outcome and the callbacks as solve_within_budget()
// gives them.
using ShorterSearch = std::function<SolveOutcome(
    const SolveOutcome& best,
    const std::optional<std::chrono::steady_clock::time_point>& deadline)>;
[[nodiscard]] SolveOutcome shorten_within_budget(SolveOutcome best, double budgetSeconds,
                                                 std::chrono::steady_clock::time_point began,
                                                 const SolutionCallback& onSolution,
                                                 const ShorterSearch& shorter);
[[nodiscard]] SolveOutcome solve_within_budget(std::string_view cubeString, SplitLimits limits,
                                               int32_t markPhases, std::string_view tableDir,
                                               SplitPool* pool, unsigned helpers,
                                               double budgetSeconds,
                                               std::chrono::steady_clock::time_point began,
                                               const SolutionCallback& onSolution);

}  // namespace kelvaro

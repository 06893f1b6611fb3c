// The optimal search: iterative-deepening A* on the whole cube, which finds
// a shortest solution in the face-turn metric and proves it shortest by
// ruling out every shorter sequence first.
//
// Each depth is searched in a fixed move order (move index order, never the
// same face twice in a row, never U after D, R after L, F after B), and the
// answer is the first solution in that order at the first depth that has
// one. A node is cut off when a lower bound of the moves the cube still
// needs exceeds the moves left: the largest of the exact phase-one
// distances of the cube seen along each of the three axes and of its
// inverse seen so, and of the distance of its corners (optimal_tables.h).
//
// The subtrees that a symmetry of the cube carries to subtrees earlier in
// search order hold no answer and are skipped (see Stabiliser in the
// source): the answer stays the same, with fewer nodes for a symmetric cube.
//
// One cube is spread over several threads by cutting each depth into the
// subtrees below its first moves, taken in search order; the answer is the
// first subtree's, in that order, that holds one, so the text and the
// nodes counted are the same for every thread count.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>

#include "kelvaro/kelvaro.h"
#include "solver/split/split_search.h"

namespace kelvaro {

struct AccelTables;

// Solves `facelets` (54 single-byte letters) optimally within the limits of
// `options` (max_length, time_limit, budget, on_improvement through
// `onImprovement`), with up to `helpers` threads of `pool` joining the
// caller, the two-phase search for a first solution on `accel` (when a
// budget is set), with the tables of `level`. Prepares them from `tableDir` with
// messages to `sink` when nothing prepared them yet. A budget that runs
// out ends the search with the shortest solution found so far (the
// two-phase one, without its separator) and the lower bound proven so far;
// without a budget, the search runs until it has proven its answer, the
// time limit runs out or `cancel` becomes true.
[[nodiscard]] SolveOutcome solve_optimal(std::string_view facelets, const SolveOptions& options,
                                         SplitPool* pool, unsigned helpers,
                                         const std::atomic<bool>* cancel,
                                         const SolutionCallback& onImprovement,
                                         const AccelTables* accel, int level,
                                         std::string_view tableDir, const MessageSink& sink);

struct cubiecube_t;
struct OptimalTables;

// The same search on `tables`, which hold the tables of their level
// (optimal_tables.h); without `symmetries`, it searches every subtree that
// the cube's symmetries make alike (the same answer, more nodes).
[[nodiscard]] SolveOutcome solve_optimal_with(const OptimalTables& tables,
                                              std::string_view facelets,
                                              const SolveOptions& options, SplitPool* pool,
                                              unsigned helpers, const std::atomic<bool>* cancel,
                                              const SolutionCallback& onImprovement,
                                              const AccelTables* accel, bool symmetries = true);

// How many of the 48 symmetries of the whole cube (its turns, each with or
// without a mirror image) keep `cube`: 1 for almost every cube, 48 for the
// solved cube.
[[nodiscard]] int optimal_symmetry_count(const cubiecube_t& cube);

// Whether the search of `cube` keeps a piece whose first moves are `moves`
// (in its move order, at most 30 of them): false when a symmetry that
// keeps the cube carries every sequence that starts so to an earlier one.
[[nodiscard]] bool optimal_piece_kept(const cubiecube_t& cube, std::span<const uint8_t> moves);

// The largest of the bounds the optimal search reads for `cube` (no more
// than the moves it needs) from `tables`.
[[nodiscard]] int optimal_lower_bound(const OptimalTables& tables, const cubiecube_t& cube);

}  // namespace kelvaro

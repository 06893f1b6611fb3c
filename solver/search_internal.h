// Pieces of the search shared between its source files.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>

#include "coordcube.h"
#include "cube_check.h"
#include "rejection.h"
#include "search.h"
#include "search_tables.h"

namespace kelvaro {

struct AccelTables;

// How far the phase-two coordinates of a record are known: those of the
// corners and the middle layer (URFtoDLF, FRtoBR, parity) at levels
// 1..corners, those of the U/D edges (URtoUL, UBtoDF) at levels 1..edges
// belong to the moves below them.
struct Replayed {
    int32_t corners = 0;
    int32_t edges = 0;
    // A move was set at level n: the coordinates above it are unknown again.
    void forget_from(int32_t n) {
        corners = std::min(corners, n);
        edges = std::min(edges, n);
    }
};

// Brings the corners and the middle layer of `path` (URFtoDLF, FRtoBR,
// parity) up to level `to`, from the first level that `replayed` does not
// know, by the moves of the record.
inline void replay_corners(searchpath_t& path, int32_t to, const SolverTables& tables,
                           Replayed& replayed) {
    const auto at = [](int32_t level) { return static_cast<std::size_t>(level); };
    for (int32_t i = std::clamp(replayed.corners, 0, to); i < to; ++i) {
        const auto m = static_cast<std::size_t>(move_index(path.axis[at(i)], path.power[at(i)]));
        const auto row = [&](int32_t coord) {
            return static_cast<std::size_t>(coord) * N_MOVE + m;
        };
        path.parity[at(i + 1)] = parityMove[row(path.parity[at(i)])];
        path.URFtoDLF[at(i + 1)] = tables.URFtoDLF_Move[row(path.URFtoDLF[at(i)])];
        path.FRtoBR[at(i + 1)] = tables.FRtoBR_Move[row(path.FRtoBR[at(i)])];
    }
    replayed.corners = to;
}

// totalDepth with the tables at hand and a count of the phase-two nodes,
// with phase two at most `cap` moves long, from the coordinates known as
// `replayed` says (which it brings up to date). The U/D edges are replayed
// only when the corners' bound leaves room.
[[nodiscard]] int32_t phase_two(searchpath_t& path, int32_t phase1Length, int32_t maxLength,
                                const SearchTables& t, uint64_t& nodes, Replayed& replayed,
                                const AccelTables* accel = nullptr,
                                int32_t cap = MAX_PHASE2_LENGTH);

// solve_cube on prepared tables, with the acceleration tables `accel` or,
// for nullptr, without them; the text is the same either way. When `cancel`
// is given and becomes true, the search ends (where it checks its time
// limit) with status Cancelled.
[[nodiscard]] SolveOutcome solve_cube_with(std::string_view cubeString, int32_t maxLength,
                                           int32_t timeLimit, int32_t markPhases,
                                           const AccelTables* accel,
                                           const std::atomic<bool>* cancel = nullptr);

// The nanoseconds from `began` until now.
[[nodiscard]] inline uint64_t nanoseconds_since(std::chrono::steady_clock::time_point began) {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now() - began)
                                     .count());
}

// The frame of every solve: the text checked, `search(cube, outcome)` run
// for an acceptable cube on its cubies (it fills the status, the solution
// and the work), then the time taken and, for no solution, the reason in
// words.
template <typename Search>
[[nodiscard]] SolveOutcome framed_cube_solve(std::string_view cubeString, int32_t maxLength,
                                             int32_t timeLimit, Search&& search) {
    const auto began = std::chrono::steady_clock::now();
    SolveOutcome outcome;
    const CubeCheck check = check_cube_string(cubeString);
    if (check.rejection)
        outcome.status = *check.rejection;
    else
        search(check.cube, outcome);
    outcome.nanoseconds = nanoseconds_since(began);
    if (!outcome.solved())
        outcome.reason = describe_failure(outcome, cubeString, maxLength, timeLimit);
    return outcome;
}

// The same, with `search(start, outcome)` run on the cube's start record.
template <typename Search>
[[nodiscard]] SolveOutcome framed_solve(std::string_view cubeString, int32_t maxLength,
                                        int32_t timeLimit, Search&& search) {
    return framed_cube_solve(cubeString, maxLength, timeLimit,
                             [&](const cubiecube_t& cube, SolveOutcome& outcome) {
                                 search(start_searchpath(get_coordcube(cube)), outcome);
                             });
}

// Phase one may deepen to `length` only if phase two behind it stays within
// the record.
[[nodiscard]] constexpr bool phase1_fits(int32_t length, int32_t maxLength) {
    return std::min(length + MAX_PHASE2_LENGTH, maxLength) <= MAX_SEARCH_LEVEL;
}

// How one phase-one length ended.
enum class PhaseOneStop : uint8_t {
    None,       // every sequence of that length was tried, none accepted
    Accepted,   // phase two accepted one
    Timeout,    // the time limit ran out
    Cancelled,  // the part's stop() asked for it, or the solve was cancelled
};

// Deepest level a part of the phase-one search can fix or collect at.
inline constexpr int32_t MAX_PART_LEVEL = 6;

// A part of one phase-one length. The search takes the same steps as the
// whole search, except that
// - at levels below `fixedLevels` the only move tried is the one in `fixed`
//   (a one-move list, or an empty list for none), so only the subtree below
//   those moves is searched;
// - a cube reached at level `collectLevel` is not searched below but handed
//   to `collect` with the record (moves at levels 0..collectLevel-1) and its
//   bound, the largest of its distances;
// - where the search checks its time limit it also asks `stop`, and ends
//   with Cancelled when it answers true;
// - phase two may add up to `phase2Cap` moves (still within the record).
struct PhaseOnePart {
    int32_t phase2Cap = MAX_PHASE2_LENGTH;
    int32_t fixedLevels = 0;
    std::array<MoveList<N_MOVE>, MAX_PART_LEVEL> fixed{};
    int32_t collectLevel = -1;
    void (*collect)(void* context, const searchpath_t& path, int bound) = nullptr;
    bool (*stop)(void* context) = nullptr;
    void* context = nullptr;
};

// The distances of the start cube at level 0 of a record that phase one
// starts from: in Slice_Flip_Prun, in Slice_Twist_Prun and, with the
// acceleration tables, its exact distance to the subgroup (else 0).
struct PhaseOneRoot {
    int flipDistance = 0;
    int twistDistance = 0;
    int exactDistance = 0;
};
[[nodiscard]] PhaseOneRoot phase_one_root(const searchpath_t& path, const SearchTables& t,
                                          const AccelTables* accel);

// Searches phase-one length `length` (or the part of it that `part` names)
// from the cube at level 0 of `path`, with the limits of the whole search
// (`start` is when the solve began), with the acceleration tables `accel`
// or, for nullptr, without them. Accepted leaves the solution in `path` and
// its total length in `total`.
[[nodiscard]] PhaseOneStop phase_one_depth(searchpath_t& path, int32_t length, int32_t maxLength,
                                           int32_t timeLimit, std::time_t start,
                                           const SearchTables& t, const AccelTables* accel,
                                           const PhaseOneRoot& root, SearchStats& stats,
                                           PhaseOnePart& part, int32_t& total);

}  // namespace kelvaro

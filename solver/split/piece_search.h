// The search of single pieces of one split solve: the phase-one search of
// a piece's subtree, whole or only to the next level (a split, which lists
// the moves the search would enter there). Every search stops early once
// the solve's cutoff lies below its piece, at the deadline or on the abort.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>

#include "solver/cube_defs.h"
#include "solver/search.h"
#include "solver/search_internal.h"
#include "solver/search_tables.h"
#include "solver/split/piece_store.h"
#include "solver/split/split_search.h"

namespace kelvaro::split {

// How a search of a whole piece ended.
struct PieceRun {
    PieceState state;
    SearchStats work;
    int32_t total;  // the solution's length when Found
};

// How a split of a piece ended: the moves one level below its fixed moves
// that the search enters, in search order, and the work of finding them.
struct PieceSplit {
    PieceState state = PieceState::Empty;
    SearchStats work;
    std::array<uint8_t, N_MOVE> moves{};
    std::array<uint8_t, N_MOVE> bounds{};  // of the cubes they reach
    uint8_t count = 0;
};

class PieceSearch {
  public:
    // Pieces of the solve of `start` within `limits`. Every piece searches
    // alike, with the acceleration tables that `limits` names (or those
    // prepared now), even if they become ready meanwhile.
    PieceSearch(const searchpath_t& start, const SearchTables& tables, const SplitLimits& limits);
    PieceSearch(const PieceSearch&) = delete;
    PieceSearch& operator=(const PieceSearch&) = delete;

    // The start cube's bound: no shorter length holds a sequence.
    [[nodiscard]] int32_t bound() const { return bound_; }
    [[nodiscard]] const AccelTables* accel() const { return accel_; }
    [[nodiscard]] const SplitLimits& limits() const { return limits_; }

    // Searches `piece` into `path`.
    [[nodiscard]] PieceRun run(const Subtree& piece, searchpath_t& path) const;
    // Splits `piece`, searching into `path`.
    [[nodiscard]] PieceSplit split(const Subtree& piece, searchpath_t& path) const;

    // Pieces after the cutoff's key stop: it is lowered to the first piece
    // with an answer, and to 0 once the outcome is final. Changed with the
    // solve's lock held.
    [[nodiscard]] uint64_t cutoff() const { return cutoff_.load(std::memory_order_relaxed); }
    void lower_cutoff(uint64_t key) {
        if (key < cutoff_.load()) cutoff_.store(key);
    }

  private:
    struct Watch;
    struct Collector;
    static bool stop_piece(void* context);
    static bool stop_split(void* context);
    static void collect_move(void* context, const searchpath_t& path, int bound);
    bool limit_reached(uint32_t& countdown) const;
    [[nodiscard]] PieceState ended_state(PhaseOneStop stop, uint64_t key) const;

    const SearchTables& tables_;
    const AccelTables* const accel_;
    const PhaseOneRoot root_;
    const int32_t bound_;
    const SplitLimits limits_;
    // On a cache line of its own: every search reads it all the time.
    alignas(CACHE_LINE) std::atomic<uint64_t> cutoff_{std::numeric_limits<uint64_t>::max()};
};

}  // namespace kelvaro::split

// How a split solve spreads its work: which pieces are split rather than
// searched, what a piece is expected to cost, and when a piece that another
// thread searches is searched a second time. These choose only who searches
// what and when; the answer and the work counted stay those of the
// one-thread search.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "solver/search_internal.h"
#include "solver/split/piece_store.h"

namespace kelvaro::split {

// A piece is split
// - while it has fewer moves than its length has beyond the start cube's
//   bound (less one from the fourth on): the more moves beyond the bound,
//   the larger the subtrees below the same first moves (without the
//   acceleration tables, whose exact distance makes the bound, fewer by
//   PLAIN_BOUND_GAP);
// - with the acceleration tables, in the lengths at most SHORT_LENGTHS moves
//   beyond the bound, where most answers lie and pieces are small, while
//   its search would take more than PIECE_TIME_US by piece_cost();
// - below ADAPTIVE_LEVELS moves, while at most WAITING_PER_THREAD pieces per
//   thread wait to be taken, so that no thread waits for work.
// Pieces never reach the last UNSPLIT_LEVELS levels, where phase two
// begins, nor more than MAX_PART_LEVEL moves.
inline constexpr int32_t PLAIN_BOUND_GAP = 2;
inline constexpr int32_t SHORT_LENGTHS = 2;
inline constexpr double PIECE_TIME_US = 20;
inline constexpr int32_t ADAPTIVE_LEVELS = 3;
inline constexpr std::size_t WAITING_PER_THREAD = 1;
inline constexpr int32_t UNSPLIT_LEVELS = 2;

// How many of the first pieces not yet ended a thread out of work looks at
// for one to search a second time.
inline constexpr std::size_t SECOND_RUN_WINDOW = 64;
// A piece among the first STUCK_WINDOW not yet ended is searched a second
// time, even while other pieces wait, once its search has taken
// STUCK_FACTOR times what piece_cost() expects, and at least STUCK_LEAST_US.
inline constexpr std::size_t STUCK_WINDOW = 8;
inline constexpr double STUCK_FACTOR = 4;
inline constexpr double STUCK_LEAST_US = 100;

// About how many microseconds one thread takes to search a piece with
// `slack` moves beyond its cube's bound and `left` moves below its fixed
// moves (medians measured with the acceleration tables): each move of slack
// multiplies the work by about three, and so do the last moves left.
inline double piece_cost(int32_t slack, int32_t left) {
    static constexpr std::array<std::array<double, 13>, 4> MEASURED = {{
        {3, 3, 3, 3, 3, 3, 3.6, 4.3, 6, 8, 20, 130, 800},
        {5, 5, 5, 5, 5, 5, 5, 7, 10, 20, 50, 260, 1500},
        {16, 16, 16, 16, 16, 16, 16, 16, 28, 55, 105, 550, 3000},
        {60, 60, 60, 60, 60, 60, 60, 60, 60, 120, 260, 920, 5000},
    }};
    if (slack < 0) return 0;
    double cost = MEASURED[static_cast<std::size_t>(std::min(slack, 3))]
                          [static_cast<std::size_t>(std::clamp(left, 0, 12))];
    for (int32_t s = 3; s < slack; ++s) cost *= 3;
    for (int32_t l = 12; l < left; ++l) cost *= 3;
    return cost;
}

inline double piece_cost(const Subtree& piece) {
    return piece_cost(piece.slack, piece.length - piece.fixedLevels);
}

// Whether a piece taken `nanoseconds` ago, still not ended, is stuck: its
// thread has most likely lost its processor while every later answer waits
// for it, and another thread searches it too.
inline bool is_stuck(const Subtree& piece, int64_t nanoseconds) {
    const auto late =
        static_cast<int64_t>(1000 * std::max(STUCK_LEAST_US, STUCK_FACTOR * piece_cost(piece)));
    return nanoseconds > late;
}

// When a thread that takes a piece of one solve splits it.
class SplitRule {
  public:
    // `bound`: the start cube's bound; `exactBound`: whether the
    // acceleration tables' exact distance is part of it; `helpers`: the
    // threads that may join the caller (none: pieces are never split).
    SplitRule(int32_t bound, bool exactBound, unsigned helpers)
        : bound_(bound),
          exactBound_(exactBound),
          helpers_(helpers),
          waitingWanted_(static_cast<int64_t>(WAITING_PER_THREAD * (std::size_t{helpers} + 1))) {}

    // The deepest level a piece of `length` may be split to.
    [[nodiscard]] int32_t split_levels(int32_t length) const {
        return helpers_ == 0 ? 0 : std::min(MAX_PART_LEVEL, length - UNSPLIT_LEVELS);
    }

    // Whether `piece` lies above the deepest level a piece may be split to.
    [[nodiscard]] bool may_split(const Subtree& piece) const {
        return piece.fixedLevels < split_levels(piece.length);
    }

    // Whether a piece that may be split is split; `waiting()` tells how many
    // pieces wait to be taken, asked only when that decides.
    template <typename Waiting>
    [[nodiscard]] bool wants_split(const Subtree& piece, Waiting&& waiting) const {
        const int32_t beyond = piece.length - bound_;
        if (!exactBound_) {
            // Without the exact distance the bound lies lower, about two
            // moves below it, and the cost of pieces is not known.
            if (piece.fixedLevels < beyond - PLAIN_BOUND_GAP) return true;
        } else {
            if (piece.fixedLevels < (beyond <= 3 ? beyond : beyond - 1)) return true;
            if (beyond <= SHORT_LENGTHS && piece_cost(piece) > PIECE_TIME_US) return true;
        }
        return piece.fixedLevels < ADAPTIVE_LEVELS && waiting() <= waitingWanted_;
    }

  private:
    const int32_t bound_;
    const bool exactBound_;
    const unsigned helpers_;
    const int64_t waitingWanted_;
};

}  // namespace kelvaro::split

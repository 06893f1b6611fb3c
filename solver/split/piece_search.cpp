#include "piece_search.h"

#include <algorithm>
#include <chrono>

#include "solver/accel/accel_tables.h"

namespace kelvaro::split {

namespace {

// Pieces ask the clock for the deadline only every this many checks.
constexpr uint32_t CLOCK_CHECK_INTERVAL = 64;

// The part of the phase-one search below a piece's fixed moves.
PhaseOnePart part_below(const Subtree& piece) {
    PhaseOnePart part;
    part.fixedLevels = piece.fixedLevels;
    for (int32_t n = 0; n < piece.fixedLevels; ++n) {
        auto& list = part.fixed[static_cast<std::size_t>(n)];
        list.items[0] = piece.moves[static_cast<std::size_t>(n)];
        list.count = 1;
    }
    return part;
}

}  // namespace

PieceSearch::PieceSearch(const searchpath_t& start, const SearchTables& tables,
                         const SplitLimits& limits)
    : tables_(tables),
      accel_(limits.accel ? *limits.accel : acceleration()),
      root_(phase_one_root(start, tables, accel_)),
      bound_(std::max({root_.flipDistance, root_.twistDistance, root_.exactDistance})),
      limits_(limits) {}

// What the stop check of a piece's search reads.
struct PieceSearch::Watch {
    const PieceSearch* search;
    uint64_t key;
    uint32_t countdown = 1;  // the first check reads the clock
};

// What a split's search hands the cubes it reaches to.
struct PieceSearch::Collector {
    Watch watch;
    PieceSplit* split;
    int32_t level;
};

bool PieceSearch::stop_piece(void* context) {
    auto& watch = *static_cast<Watch*>(context);
    return watch.search->cutoff_.load(std::memory_order_relaxed) < watch.key ||
           watch.search->limit_reached(watch.countdown);
}

bool PieceSearch::stop_split(void* context) {
    return stop_piece(&static_cast<Collector*>(context)->watch);
}

void PieceSearch::collect_move(void* context, const searchpath_t& path, int bound) {
    auto& c = *static_cast<Collector*>(context);
    const auto at = static_cast<std::size_t>(c.level);
    c.split->moves[c.split->count] =
        static_cast<uint8_t>(path.axis[at] * N_POWER + path.power[at] - 1);
    c.split->bounds[c.split->count++] = static_cast<uint8_t>(bound);
}

// The deadline or the abort, the clock read once every few calls.
bool PieceSearch::limit_reached(uint32_t& countdown) const {
    if (limits_.abort != nullptr && limits_.abort->load(std::memory_order_relaxed)) return true;
    if (!limits_.deadline || --countdown != 0) return false;
    countdown = CLOCK_CHECK_INTERVAL;
    return std::chrono::steady_clock::now() >= *limits_.deadline;
}

// How a search or a split that stopped with `stop` ended.
PieceState PieceSearch::ended_state(PhaseOneStop stop, uint64_t key) const {
    switch (stop) {
        case PhaseOneStop::None:
            return PieceState::Empty;
        case PhaseOneStop::Accepted:
            return PieceState::Found;
        case PhaseOneStop::Cancelled:
            if (cutoff() < key) return PieceState::Cancelled;
            break;
        case PhaseOneStop::Timeout:
            break;
    }
    return PieceState::Stopped;
}

PieceRun PieceSearch::run(const Subtree& piece, searchpath_t& path) const {
    Watch watch{this, piece.key};
    PhaseOnePart part = part_below(piece);
    part.stop = &stop_piece;
    part.context = &watch;
    SearchStats stats;
    int32_t total = 0;
    const PhaseOneStop stop =
        phase_one_depth(path, piece.length, limits_.maxLength, limits_.timeLimit, limits_.start,
                        tables_, accel_, root_, stats, part, total);
    // The fixed moves were counted once each; the whole search counted
    // them with the other moves of their levels, in the split above.
    stats.phase1_nodes -= static_cast<uint64_t>(piece.fixedLevels);
    return {ended_state(stop, piece.key), stats, total};
}

PieceSplit PieceSearch::split(const Subtree& piece, searchpath_t& path) const {
    PieceSplit split;
    Collector collector{{this, piece.key}, &split, piece.fixedLevels};
    PhaseOnePart part = part_below(piece);
    part.collectLevel = piece.fixedLevels + 1;
    part.collect = &collect_move;
    part.stop = &stop_split;
    part.context = &collector;
    int32_t total = 0;
    const PhaseOneStop stop =
        phase_one_depth(path, piece.length, limits_.maxLength, limits_.timeLimit, limits_.start,
                        tables_, accel_, root_, split.work, part, total);
    split.work.phase1_nodes -= static_cast<uint64_t>(piece.fixedLevels);
    split.state = ended_state(stop, piece.key);
    return split;
}

}  // namespace kelvaro::split

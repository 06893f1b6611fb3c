#include "fast_search.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "solver/fast/views.h"
#include "solver/moves.h"
#include "solver/search_internal.h"
#include "solver/search_tables.h"
#include "solver/split/piece_store.h"

namespace kelvaro {

namespace {

using fast::N_VIEWS;

constexpr uint32_t PIECES_PER_LENGTH = N_VIEWS * N_MOVE;
constexpr uint32_t NO_PIECE = std::numeric_limits<uint32_t>::max();
// Phase two may be longer here than in the default order: a short phase one
// with a longer phase two is often found much sooner.
constexpr int32_t FAST_PHASE2_CAP = 12;
// A search asks for the clock once in this many of its stop checks.
constexpr uint32_t CLOCK_INTERVAL = 256;

// How a piece ended.
enum class PieceEnd : uint8_t {
    None,       // no solution in it
    Found,      // a solution
    TimeLimit,  // the time limit ran out
    Deadline,   // the deadline passed
    Cancelled,  // the solve was cancelled
    CalledOff,  // an earlier piece has an answer
};

// One view's start: its record and the distances of its cube, whose largest
// is a bound below which no phase-one length holds a sequence.
struct View {
    searchpath_t start{};
    PhaseOneRoot root;
    int32_t bound = 0;
};

// The phase-one lengths searched within `maxLength`: up to the first after
// which the one-view search would stop.
int32_t length_count(int32_t maxLength) {
    int32_t lengths = 1;
    while (lengths < maxLength && phase1_fits(lengths + 1, maxLength)) ++lengths;
    return lengths;
}

// The answer: the moves of the solution of a view's record carried back to
// the cube, with the separator where the phases meet.
struct Answer {
    std::vector<int> moves;
    int32_t separatorAt = 0;  // moves before the separator
};

Answer answer_of(const searchpath_t& path, int32_t total, int32_t phase1, int view) {
    std::vector<int> moves;
    moves.reserve(static_cast<std::size_t>(total));
    for (int32_t i = 0; i < total; ++i)
        moves.push_back(move_index(path.axis[static_cast<std::size_t>(i)],
                                   path.power[static_cast<std::size_t>(i)]));
    return {fast::moves_from_view(moves, view),
            fast::is_inverse_view(view) ? total - phase1 : phase1};
}

std::string text_of(const Answer& answer, bool markPhases) {
    std::string text;
    const auto separator = [&](std::size_t at) {
        if (markPhases && at == static_cast<std::size_t>(answer.separatorAt)) text += ". ";
    };
    for (std::size_t i = 0; i < answer.moves.size(); ++i) {
        separator(i);
        text += move_name(answer.moves[i]);
        text += ' ';
    }
    separator(answer.moves.size());
    return text;
}

// One fast solve: its views, its pieces from `first` on, and how each
// ended. Threads take the pieces in order without a lock; the first piece
// with an answer is kept under the lock.
class FastJob final : public PoolJob {
  public:
    FastJob(const cubiecube_t& cube, const FastLimits& limits, uint32_t first, unsigned helpers)
        : PoolJob(helpers),
          tables_(search_tables()),
          limits_(limits),
          lengths_(length_count(limits.maxLength)),
          first_(first),
          end_(static_cast<uint32_t>(lengths_) * PIECES_PER_LENGTH),
          next_(first) {
        for (int v = 0; v < N_VIEWS; ++v) {
            View& view = views_[static_cast<std::size_t>(v)];
            view.start = start_searchpath(get_coordcube(fast::view_cube(cube, v)));
            view.root = phase_one_root(view.start, tables_, limits.accel);
            view.bound = std::max(
                {view.root.flipDistance, view.root.twistDistance, view.root.exactDistance});
        }
        const std::size_t count = end_ > first_ ? end_ - first_ : 0;
        ends_.assign(count, PieceEnd::None);
        work_.assign(count, SearchStats{});
    }

    // Searches pieces in order until none is left before the answer.
    void work() override {
        searchpath_t path;
        for (;;) {
            const uint32_t k = next_.fetch_add(1, std::memory_order_relaxed);
            if (k >= end_ || k > decided_.load(std::memory_order_relaxed)) return;
            run(k, path);
        }
    }

    [[nodiscard]] bool open() const override {
        return next_.load(std::memory_order_relaxed) <
               std::min(end_, decided_.load(std::memory_order_relaxed));
    }

    // The first piece that did not end without an answer (NO_PIECE: none),
    // once every thread has left.
    [[nodiscard]] uint32_t decided() const { return decided_.load(); }

    // The outcome, once every thread has left; `piece` is set to the
    // piece that decided it.
    [[nodiscard]] SolveOutcome outcome(int32_t markPhases, uint32_t& piece) const {
        SolveOutcome outcome;
        piece = decided_.load();
        const uint32_t last = std::min(piece, end_ == 0 ? 0 : end_ - 1);
        for (uint32_t k = first_; k <= last && k < end_; ++k)
            split::add_work(outcome.stats, work_[k - first_]);
        if (piece == NO_PIECE) {
            outcome.status =
                lengths_ >= limits_.maxLength ? SolveStatus::LengthLimit : SolveStatus::DepthLimit;
            return outcome;
        }
        switch (ends_[piece - first_]) {
            case PieceEnd::Found: {
                const int view = static_cast<int>(piece / N_MOVE % N_VIEWS);
                const int32_t phase1 = static_cast<int32_t>(piece / PIECES_PER_LENGTH) + 1;
                const Answer answer = answer_of(foundPath_, foundTotal_, phase1, view);
                outcome.status = SolveStatus::Solved;
                outcome.length = foundTotal_;
                outcome.phase1_length = answer.separatorAt;
                outcome.text = text_of(answer, markPhases != 0);
                break;
            }
            case PieceEnd::Cancelled:
                outcome.status = SolveStatus::Cancelled;
                break;
            default:
                outcome.status = SolveStatus::TimeLimit;
                break;
        }
        return outcome;
    }

  private:
    // What a piece's stop checks read.
    struct Watch {
        FastJob* job;
        uint32_t piece;
        uint32_t countdown = CLOCK_INTERVAL;
        PieceEnd end = PieceEnd::None;
    };

    static bool stop_piece(void* context) {
        Watch& w = *static_cast<Watch*>(context);
        const FastJob& job = *w.job;
        if (w.piece > job.decided_.load(std::memory_order_relaxed)) {
            w.end = PieceEnd::CalledOff;
            return true;
        }
        if (job.limits_.cancel != nullptr && job.limits_.cancel->load(std::memory_order_relaxed)) {
            w.end = PieceEnd::Cancelled;
            return true;
        }
        if (job.limits_.deadline && --w.countdown == 0) {
            w.countdown = CLOCK_INTERVAL;
            if (std::chrono::steady_clock::now() >= *job.limits_.deadline) {
                w.end = PieceEnd::Deadline;
                return true;
            }
        }
        return false;
    }

    void run(uint32_t k, searchpath_t& path) {
        const auto length = static_cast<int32_t>(k / PIECES_PER_LENGTH) + 1;
        const View& view = views_[k / N_MOVE % N_VIEWS];
        const std::size_t at = k - first_;
        // No sequence of this length reaches the subgroup.
        if (view.bound > length) return;
        path = view.start;
        PhaseOnePart part;
        part.phase2Cap = FAST_PHASE2_CAP;
        part.fixedLevels = 1;
        part.fixed[0].items[0] = static_cast<uint8_t>(k % N_MOVE);
        part.fixed[0].count = 1;
        Watch watch{this, k};
        part.stop = &stop_piece;
        part.context = &watch;
        int32_t total = 0;
        const PhaseOneStop stop =
            phase_one_depth(path, length, limits_.maxLength, limits_.timeLimit, limits_.start,
                            tables_, limits_.accel, view.root, work_[at], part, total);
        PieceEnd end = PieceEnd::None;
        switch (stop) {
            case PhaseOneStop::None:
                return;
            case PhaseOneStop::Accepted:
                end = PieceEnd::Found;
                break;
            case PhaseOneStop::Timeout:
                end = PieceEnd::TimeLimit;
                break;
            case PhaseOneStop::Cancelled:
                end = watch.end;
                break;
        }
        ends_[at] = end;
        if (end == PieceEnd::CalledOff) return;
        const std::lock_guard lock(mutex_);
        if (k >= decided_.load(std::memory_order_relaxed)) return;
        if (end == PieceEnd::Found) {
            foundPath_ = path;
            foundTotal_ = total;
        }
        decided_.store(k);
    }

    const SearchTables& tables_;
    const FastLimits limits_;
    const int32_t lengths_;
    const uint32_t first_;
    const uint32_t end_;
    std::array<View, N_VIEWS> views_{};
    // Per piece from first_ on; each written by the thread that runs it.
    std::vector<PieceEnd> ends_;
    std::vector<SearchStats> work_;

    std::mutex mutex_;  // guards the answer of the piece decided_
    searchpath_t foundPath_{};
    int32_t foundTotal_ = 0;

    alignas(split::CACHE_LINE) std::atomic<uint32_t> next_;
    alignas(split::CACHE_LINE) std::atomic<uint32_t> decided_{NO_PIECE};
};

// One fast solve from piece `first` on; `decided` is set to the piece that
// decided it.
SolveOutcome solve_once(std::string_view cubeString, const FastLimits& limits, int32_t markPhases,
                        SplitPool* pool, unsigned helpers, uint32_t first, uint32_t& decided) {
    if (pool == nullptr) helpers = 0;
    return framed_cube_solve(cubeString, limits.maxLength, limits.timeLimit,
                             [&](const cubiecube_t& cube, SolveOutcome& outcome) {
                                 FastJob job(cube, limits, first, helpers);
                                 if (helpers > 0) pool->post(job);
                                 job.work();
                                 if (helpers > 0) pool->withdraw(job);
                                 outcome = job.outcome(markPhases, decided);
                             });
}

}  // namespace

SolveOutcome solve_fast(std::string_view cubeString, FastLimits limits, int32_t markPhases,
                        SplitPool* pool, unsigned helpers, double budgetSeconds,
                        std::chrono::steady_clock::time_point began,
                        const SolutionCallback& onSolution) {
    uint32_t decided = NO_PIECE;
    SolveOutcome first = solve_once(cubeString, limits, markPhases, pool, helpers, 0, decided);
    return shorten_within_budget(std::move(first), budgetSeconds, began, onSolution,
                                 [&](const SolveOutcome& best, const auto& deadline) {
                                     limits.deadline = deadline;
                                     limits.maxLength = best.length - 1;
                                     // Every piece before the one that decided held no solution
                                     // within a higher limit, so none within this one: the search
                                     // starts there.
                                     uint32_t next = NO_PIECE;
                                     SolveOutcome shorter =
                                         solve_once(cubeString, limits, markPhases, pool, helpers,
                                                    decided, next);
                                     if (shorter.solved()) decided = next;
                                     return shorter;
                                 });
}

}  // namespace kelvaro

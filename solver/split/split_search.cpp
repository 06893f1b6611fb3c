#include "split_search.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <span>

#include "solver/search_internal.h"
#include "solver/search_tables.h"
#include "solver/solution_text.h"
#include "solver/split/piece_search.h"
#include "solver/split/piece_store.h"
#include "solver/split/schedule.h"
#include "solver/table_preparation.h"

namespace kelvaro {

namespace {

using split::FirstUntaken;
using split::PieceState;
using split::PieceStore;
using split::Subtree;

// One split solve: its pieces (the store), how they are searched, which are
// split, and the answer. Pieces are taken, searched and ended without a
// lock; adding pieces (a split, the next length), recording an answer and
// the final outcome take the solve's lock.
class SplitJob final : public PoolJob {
  public:
    SplitJob(const searchpath_t& start, const SearchTables& tables, const SplitLimits& limits,
             unsigned helpers)
        : PoolJob(helpers),
          start_(start),
          search_(start, tables, limits),
          rule_(search_.bound(), search_.accel() != nullptr, helpers),
          enumerated_(std::max(0, limits.firstLength - 1)) {
        std::lock_guard lock(mutex_);
        // The lengths below the start cube's bound end at once, each in one
        // step: they come in together, up to the first that may hold an
        // answer.
        do {
            add_next_length();
        } while (enumerated_ < search_.bound() && !exhausted_.load());
    }

    // Searches and splits pieces until the answer is known.
    void work() override {
        searchpath_t path = start_;
        for (;;) {
            const uint64_t seen = store_.changes();
            const std::optional<Task> task = take();
            if (!task) {
                // Until the answer is known, pieces may still come (from a
                // split) or be left behind by a thread that lost its
                // processor: a moment's wait, then a new look.
                if (finalFlag_.load()) break;
                (void)spin_until([&] {
                    return store_.changes() != seen || finalFlag_.load(std::memory_order_relaxed);
                });
                continue;
            }
            if (task->split) {
                const split::PieceSplit split = search_.split(task->piece, path);
                if (add_split(task->index, split)) continue;
                // No room for its pieces: the piece is searched whole.
            }
            end_piece(task->index, search_.run(task->piece, path), path);
        }
    }

    // Waits until the answer is known.
    void wait() {
        if (spin_until([&] { return finalFlag_.load(std::memory_order_acquire); })) return;
        std::unique_lock lock(mutex_);
        answerKnown_.wait(lock, [&] { return final_; });
    }

    // The outcome, once the answer is known.
    [[nodiscard]] SolveOutcome outcome(int32_t markPhases) {
        std::lock_guard lock(mutex_);
        SolveOutcome outcome;
        outcome.stats = store_.work_through(finalIndex_);
        const PieceStore::Piece& piece = store_.at(finalIndex_);
        switch (piece.state.load()) {
            case PieceState::Found:
                outcome.status = SolveStatus::Solved;
                outcome.length = piece.total;
                outcome.phase1_length = piece.subtree.length;
                outcome.text = solutionToString(foundPath_, piece.total,
                                                markPhases != 0 ? piece.subtree.length : -1);
                break;
            case PieceState::LengthLimit:
                outcome.status = SolveStatus::LengthLimit;
                break;
            case PieceState::DepthLimit:
                outcome.status = SolveStatus::DepthLimit;
                break;
            default:
                outcome.status = SolveStatus::TimeLimit;
                break;
        }
        return outcome;
    }

    // Whether a helper joining now can still help: until the answer is known.
    [[nodiscard]] bool open() const override { return !finalFlag_.load(std::memory_order_relaxed); }

  private:
    // A piece taken, with what its search reads.
    struct Task {
        uint32_t index;
        Subtree piece;
        bool split;
    };

    // Adds the next phase-one length as one piece and, when the one-thread
    // search would stop after it, the mark of the limit that stops it; with
    // the lock held.
    void add_next_length() {
        const int32_t length = ++enumerated_;
        Subtree piece;
        piece.key = split::length_key(length);
        piece.length = length;
        piece.slack = length - search_.bound();
        store_.append(piece);
        const int32_t maxLength = search_.limits().maxLength;
        std::optional<PieceState> limit;
        if (length >= maxLength)
            limit = PieceState::LengthLimit;
        else if (!phase1_fits(length + 1, maxLength))
            limit = PieceState::DepthLimit;
        if (limit) {
            Subtree mark;
            mark.key = split::length_key(length) | split::KEY_LIMIT_MARK;
            mark.length = length;
            store_.append_mark(mark, *limit);
            exhausted_.store(true);
        }
    }

    // Whether a thread that takes `piece` splits it rather than searching it.
    [[nodiscard]] bool splits(const Subtree& piece) const {
        return rule_.may_split(piece) && store_.has_room_for_split() &&
               rule_.wants_split(piece, [&] { return store_.waiting(); });
    }

    // The first piece in search order that nobody has taken, taken: split
    // when the rule says so. Else a piece that another thread searches, for
    // a second run: a thread may lose its processor for a while, and the
    // answer waits for the first pieces.
    std::optional<Task> take() {
        if (std::optional<Task> stuck = take_again(split::STUCK_WINDOW, true)) return stuck;
        for (;;) {
            if (finalFlag_.load(std::memory_order_relaxed)) return std::nullopt;
            const FirstUntaken first =
                store_.take_first(search_.cutoff(), [&](const Subtree& p) { return splits(p); });
            switch (first.end) {
                case FirstUntaken::End::Took:
                    return Task{first.index, store_.at(first.index).subtree, first.split};
                case FirstUntaken::End::PastCutoff:
                    return take_again(split::SECOND_RUN_WINDOW, false);
                case FirstUntaken::End::Moved:
                    continue;
                case FirstUntaken::End::AllTaken:
                    break;
            }
            // Every piece is taken: the next length, if there is one.
            if (exhausted_.load()) return take_again(split::SECOND_RUN_WINDOW, false);
            {
                std::lock_guard lock(mutex_);
                if (exhausted_.load() || !store_.all_taken()) continue;
                add_next_length();
            }
            settle();
        }
    }

    // A piece among the first `window` not yet ended that another thread
    // searches (or splits: then it is searched whole), for a second run; with
    // `onlyStuck`, only one that is_stuck().
    std::optional<Task> take_again(std::size_t window, bool onlyStuck) {
        const uint64_t cut = search_.cutoff();
        const int64_t now = onlyStuck ? store_.since_start() : 0;
        const std::optional<uint32_t> i =
            store_.take_second_run(window, cut, [&](const Subtree& p, int64_t takenAt) {
                return !onlyStuck || split::is_stuck(p, now - takenAt);
            });
        if (!i) return std::nullopt;
        return Task{*i, store_.at(*i).subtree, false};
    }

    // Records a split: the piece ends with the split's work, and the pieces
    // below its moves follow it, unless a second run of it ended first.
    // False when there is no room for them.
    bool add_split(uint32_t index, const split::PieceSplit& split) {
        {
            std::lock_guard lock(mutex_);
            switch (store_.record_split(index, split.state, split.work,
                                        std::span(split.moves).first(split.count),
                                        std::span(split.bounds).first(split.count))) {
                case PieceStore::SplitRecord::NoRoom:
                    return false;
                case PieceStore::SplitRecord::AlreadyEnded:
                    return true;
                case PieceStore::SplitRecord::Recorded:
                    break;
            }
        }
        settle();
        return true;
    }

    // Records how a search ended. Of two runs of a piece (or of its split and
    // a run) the first to end counts; both search alike.
    void end_piece(uint32_t index, const split::PieceRun& run, const searchpath_t& path) {
        if (!store_.claim_end(index)) return;
        if (run.state == PieceState::Found) {
            const uint64_t key = store_.at(index).subtree.key;
            std::lock_guard lock(mutex_);
            if (key < foundKey_) {
                foundKey_ = key;
                foundPath_ = path;
                search_.lower_cutoff(key);
            }
        }
        store_.publish_end(index, run.state, run.work, run.total);
        settle();
    }

    // Moves past the leading pieces without an answer; the answer is final
    // at the first piece that ended otherwise.
    void settle() {
        if (const std::optional<uint32_t> final = store_.settle()) finish(*final);
    }

    void finish(uint32_t index) {
        std::lock_guard lock(mutex_);
        if (final_) return;
        final_ = true;
        finalIndex_ = index;
        search_.lower_cutoff(0);  // nothing else matters now
        finalFlag_.store(true, std::memory_order_release);
        answerKnown_.notify_all();
    }

    const searchpath_t start_;
    split::PieceSearch search_;
    const split::SplitRule rule_;
    PieceStore store_;

    SpinMutex mutex_;  // guards the fields up to the next blank line, and adding pieces
    std::condition_variable_any answerKnown_;
    int32_t enumerated_ = 0;  // the phase-one lengths that have pieces
    uint64_t foundKey_ = std::numeric_limits<uint64_t>::max();
    searchpath_t foundPath_{};
    bool final_ = false;
    uint32_t finalIndex_ = PieceStore::NONE;

    // Read without the lock; on a cache line of their own, apart from the
    // lock.
    alignas(split::CACHE_LINE) std::atomic<bool> exhausted_{false};  // no further length follows
    std::atomic<bool> finalFlag_{false};  // final_, for readers without the lock
};

}  // namespace

SolveOutcome solve_split(std::string_view cubeString, const SplitLimits& limits, int32_t markPhases,
                         std::string_view tableDir, SplitPool* pool, unsigned helpers) {
    (void)prepare_tables(tableDir);
    if (pool == nullptr) helpers = 0;
    return framed_solve(cubeString, limits.maxLength, limits.timeLimit,
                        [&](const searchpath_t& start, SolveOutcome& outcome) {
                            SplitJob job(start, search_tables(), limits, helpers);
                            if (helpers > 0) pool->post(job);
                            job.work();
                            job.wait();
                            if (helpers > 0) pool->withdraw(job);
                            outcome = job.outcome(markPhases);
                        });
}

SolveOutcome shorten_within_budget(SolveOutcome best, double budgetSeconds,
                                   std::chrono::steady_clock::time_point began,
                                   const SolutionCallback& onSolution,
                                   const ShorterSearch& shorter) {
    using Clock = std::chrono::steady_clock;
    const auto seconds_since_start = [&] {
        return std::chrono::duration<double>(Clock::now() - began).count();
    };
    if (!best.solved()) return best;
    if (onSolution) onSolution(best, seconds_since_start());
    // Not a positive number (NaN included): no budget.
    if (!(budgetSeconds > 0)) return best;
    std::optional<Clock::time_point> deadline;
    if (std::isfinite(budgetSeconds)) {
        const auto budget = std::chrono::duration<double>(budgetSeconds);
        // Beyond what the clock can hold the budget never ends.
        if (budget < Clock::time_point::max() - began)
            deadline = began + std::chrono::duration_cast<Clock::duration>(budget);
    }
    SearchStats work = best.stats;
    while (best.length > 0 && !(deadline && Clock::now() >= *deadline)) {
        SolveOutcome next = shorter(best, deadline);
        split::add_work(work, next.stats);
        if (!next.solved()) break;
        best = std::move(next);
        if (onSolution) onSolution(best, seconds_since_start());
    }
    best.stats = work;
    best.nanoseconds = nanoseconds_since(began);
    return best;
}

SolveOutcome solve_within_budget(std::string_view cubeString, SplitLimits limits,
                                 int32_t markPhases, std::string_view tableDir, SplitPool* pool,
                                 unsigned helpers, double budgetSeconds,
                                 std::chrono::steady_clock::time_point began,
                                 const SolutionCallback& onSolution) {
    return shorten_within_budget(
        solve_split(cubeString, limits, markPhases, tableDir, pool, helpers), budgetSeconds, began,
        onSolution, [&](const SolveOutcome& best, const auto& deadline) {
            limits.deadline = deadline;
            limits.maxLength = best.length - 1;
            // No shorter solution lies below the phase-one length of this
            // one: the search that found it, with a higher limit, found none
            // there.
            limits.firstLength = std::clamp(best.phase1_length, 1, std::max(1, limits.maxLength));
            return solve_split(cubeString, limits, markPhases, tableDir, pool, helpers);
        });
}

}  // namespace kelvaro

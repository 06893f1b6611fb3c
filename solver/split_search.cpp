#include "split_search.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <system_error>

#include "accel_tables.h"
#include "coordcube.h"
#include "cube_check.h"
#include "rejection.h"
#include "search_internal.h"
#include "search_tables.h"
#include "solution_text.h"
#include "table_preparation.h"

namespace kelvaro {

namespace {

// Pieces are the subtrees below the cubes at the first level (from the
// top) that has at least so many cubes per thread of the solve: enough to
// keep every thread busy while the piece that holds the answer is searched,
// few enough that handing them out costs little. The first lengths that the
// start cube's bound lets the search enter hold little work, most solves end
// there, and few pieces do best; from there on the number per thread doubles
// with each length, up to MAX_PIECES_PER_THREAD. The deepest level cut is
// MAX_PART_LEVEL; lengths of 2 or less are searched whole.
constexpr std::size_t FIRST_PIECES_PER_THREAD = 1;
constexpr std::size_t MAX_PIECES_PER_THREAD = 12;
constexpr int32_t UNSPLIT_LEVELS = 2;
// How many of the first pieces not yet ended a thread out of work looks at
// for one to search a second time.
constexpr std::size_t SECOND_RUN_WINDOW = 64;
// Pieces ask the clock for the deadline only every this many checks.
constexpr uint32_t CLOCK_CHECK_INTERVAL = 64;
// How long a thread out of work looks for more before it sleeps, and how
// often it reads the clock meanwhile.
constexpr auto SPIN_TIME = std::chrono::microseconds(200);
constexpr uint32_t SPIN_CLOCK_INTERVAL = 256;
// Keeps the atomics that different threads write apart.
constexpr std::size_t CACHE_LINE = 64;
// Helpers that a pool may grow to.
constexpr unsigned MAX_POOL_THREADS = 1024;

void add(SearchStats& to, const SearchStats& from) {
    to.phase1Nodes += from.phase1Nodes;
    to.phase2Calls += from.phase2Calls;
    to.phase2Nodes += from.phase2Nodes;
}

SearchStats difference(const SearchStats& later, const SearchStats& earlier) {
    return {later.phase1Nodes - earlier.phase1Nodes, later.phase2Calls - earlier.phase2Calls,
            later.phase2Nodes - earlier.phase2Nodes};
}

// Busy-waits, for at most SPIN_TIME, until `ready()`; returns whether it
// became true.
template <typename Ready>
bool spin_until(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + SPIN_TIME;
    for (uint32_t round = 1;; ++round) {
        if (ready()) return true;
        if (round % SPIN_CLOCK_INTERVAL == 0) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::yield();
        }
    }
}

}  // namespace

// One split solve: its pieces in search order, and how each ended. Pieces
// are handed out and settled without a lock; only adding the pieces of the
// next length and recording an answer take one.
class SplitJob {
  public:
    SplitJob(const searchpath_t& start, const SearchTables& tables, const SplitLimits& limits,
             unsigned helpers)
        : start_(start),
          tables_(tables),
          // Every piece searches alike, even if the acceleration tables
          // become ready meanwhile.
          accel_(limits.accel ? *limits.accel : acceleration()),
          root_(phase_one_root(start, tables, accel_)),
          limits_(limits),
          maxHelpers_(helpers),
          enumerated_(std::max(0, limits.firstLength - 1)) {}

    // Searches pieces until none is left to hand out.
    void work() {
        searchpath_t path = start_;
        for (;;) {
            std::optional<std::size_t> index = take();
            if (!index) index = take_second_run();
            if (!index) break;
            Piece& piece = at(*index);
            const Ended ended = run(piece, *index, path);
            // Of two runs of a piece the first to end counts; both search
            // alike, so it makes no difference which.
            if (piece.ended.exchange(true)) continue;
            piece.work = ended.work;
            piece.total = ended.total;
            if (ended.state == State::Found) {
                std::lock_guard lock(mutex_);
                if (*index < foundIndex_) {
                    foundIndex_ = *index;
                    foundPath_ = path;
                }
                lower_cutoff(static_cast<int64_t>(*index));
            }
            piece.state.store(ended.state);
            settle();
        }
        open_.store(false, std::memory_order_relaxed);
    }

    // Waits until the answer is known.
    void wait() {
        if (spin_until([&] { return final_flag_.load(std::memory_order_relaxed); })) {
            std::lock_guard lock(mutex_);  // for the outcome's reads
            return;
        }
        std::unique_lock lock(mutex_);
        settled_.wait(lock, [&] { return final_; });
    }

    // The outcome, once the answer is known.
    [[nodiscard]] SolveOutcome outcome(int32_t markPhases) {
        std::lock_guard lock(mutex_);
        SolveOutcome outcome;
        const std::size_t last = resolved_.load();
        for (std::size_t i = 0; i <= last; ++i) {
            add(outcome.stats, at(i).before);
            add(outcome.stats, at(i).work);
        }
        const Piece& piece = at(last);
        switch (piece.state.load()) {
            case State::Found:
                outcome.status = SolveStatus::Solved;
                outcome.length = piece.total;
                outcome.phase1Length = piece.length;
                outcome.text = solutionToString(foundPath_, piece.total,
                                                markPhases != 0 ? piece.length : -1);
                break;
            case State::LengthLimit:
                outcome.status = SolveStatus::LengthLimit;
                break;
            case State::DepthLimit:
                outcome.status = SolveStatus::DepthLimit;
                break;
            default:
                outcome.status = SolveStatus::TimeLimit;
                break;
        }
        return outcome;
    }

    // Offers the solve to the helpers of `pool`, and takes it back, waiting
    // until none works on it any more.
    void post_to(SplitPool& pool) { pool.post(*this); }
    void withdraw_from(SplitPool& pool) { pool.withdraw(*this); }

    // Whether a helper joining now could find a piece to search.
    [[nodiscard]] bool open() const { return open_.load(std::memory_order_relaxed); }
    [[nodiscard]] unsigned max_helpers() const { return maxHelpers_; }
    unsigned helpers = 0;  // helpers at work on it, guarded by the pool's lock

  private:
    enum class State : uint8_t {
        Waiting,    // not yet searched to its end
        Empty,      // searched, no answer (also the end mark of a length)
        Found,      // searched, with an answer
        Stopped,    // the time limit, the deadline or the abort ended it
        Cancelled,  // called off: an earlier piece has an answer
        LengthLimit,
        DepthLimit,
    };

    struct Piece {
        int32_t length = 0;  // the phase-one length it belongs to
        int32_t fixedLevels = 0;
        std::array<uint8_t, MAX_PART_LEVEL> moves{};
        SearchStats before;  // work of its length's first levels since the piece before it
        SearchStats work;    // work within it
        int32_t total = 0;   // the solution's length when Found
        // Stored last, by the thread that searched it: the fields above are
        // complete for whoever reads a state other than Waiting.
        std::atomic<State> state{State::Waiting};
        std::atomic<uint8_t> runs{0};     // threads that took it: at most two
        std::atomic<bool> ended{false};   // a run has ended; it writes the fields
    };

    // Pieces live in chunks that never move, so that reading one while the
    // next length's pieces are added needs no lock.
    static constexpr std::size_t CHUNK = 256;
    static constexpr std::size_t CHUNKS = 8192;
    using Chunk = std::array<Piece, CHUNK>;

    Piece& at(std::size_t i) { return (*chunks_[i / CHUNK])[i % CHUNK]; }

    // The end marks of every length (at most three each) always fit.
    static constexpr std::size_t MARK_RESERVE = 4 * SEARCH_LEVELS;

    // Adds a piece (with the enumeration lock held). A collected piece is
    // refused, with false, once only the room for the end marks is left.
    bool append(Piece&& piece, bool collected = false) {
        const std::size_t i = size_;
        if (collected && i + MARK_RESERVE >= CHUNK * CHUNKS) return false;
        auto& chunk = chunks_[i / CHUNK];
        if (!chunk) chunk = std::make_unique<Chunk>();
        Piece& p = (*chunk)[i % CHUNK];
        p.length = piece.length;
        p.fixedLevels = piece.fixedLevels;
        p.moves = piece.moves;
        p.before = piece.before;
        p.work = {};
        p.total = 0;
        p.state.store(piece.state.load(std::memory_order_relaxed), std::memory_order_relaxed);
        p.runs.store(0, std::memory_order_relaxed);
        p.ended.store(false, std::memory_order_relaxed);
        ++size_;
        return true;
    }

    // The next piece to search, adding the next length's pieces when all
    // there are have been handed out; nothing when none is left.
    std::optional<std::size_t> take() {
        for (;;) {
            if (final_flag_.load(std::memory_order_relaxed)) return std::nullopt;
            std::size_t index = next_.load();
            if (cutoff_.load(std::memory_order_relaxed) < static_cast<int64_t>(index))
                return std::nullopt;
            if (index < published_.load()) {
                if (!next_.compare_exchange_weak(index, index + 1)) continue;
                if (at(index).state.load() != State::Waiting) continue;  // an end mark
                at(index).runs.store(1);
                return index;
            }
            if (exhausted_flag_.load()) return std::nullopt;
            std::unique_lock lock(enumerating_, std::try_to_lock);
            if (!lock.owns_lock()) {
                // Another thread adds pieces: a moment's wait, not a sleep.
                if (!spin_until([&] {
                        return published_.load() != index || exhausted_flag_.load() ||
                               final_flag_.load(std::memory_order_relaxed);
                    }))
                    lock.lock();
                continue;
            }
            if (published_.load() != index) continue;  // another thread added them
            if (exhausted_) return std::nullopt;
            // Lengths with few pieces come in a row: add lengths until there
            // are enough pieces for every thread.
            const std::size_t first = size_;
            const std::size_t wanted = pieces_wanted(enumerated_ + 1);
            do {
                enumerate_next_length();
            } while (!exhausted_ && size_ - first < wanted &&
                     !final_flag_.load(std::memory_order_relaxed));
            published_.store(size_);
            if (exhausted_) exhausted_flag_.store(true);
            settle();
        }
    }

    // The pieces wanted for phase-one length `length`.
    [[nodiscard]] std::size_t pieces_wanted(int32_t length) const {
        const int32_t bound = std::max({root_.flipDistance, root_.twistDistance,
                                        root_.exactDistance});
        const int32_t beyond = std::clamp(length - bound, 0, 8);
        const std::size_t perThread =
            std::min(MAX_PIECES_PER_THREAD, FIRST_PIECES_PER_THREAD << beyond);
        return perThread * (std::size_t{maxHelpers_} + 1);
    }

    // A piece that another thread is searching, taken for a second run by
    // a thread that has nothing else left: on a busy machine a thread may
    // lose its processor for a while, and the answer waits for the first
    // pieces. Only the first pieces not yet ended are looked at, each run
    // twice at most.
    std::optional<std::size_t> take_second_run() {
        const std::size_t from = resolved_.load();
        const std::size_t to = std::min(next_.load(), from + SECOND_RUN_WINDOW);
        for (std::size_t i = from; i < to; ++i) {
            if (final_flag_.load(std::memory_order_relaxed) ||
                cutoff_.load(std::memory_order_relaxed) < static_cast<int64_t>(i))
                break;
            Piece& piece = at(i);
            if (piece.state.load() != State::Waiting) continue;
            uint8_t one = 1;
            if (piece.runs.compare_exchange_strong(one, 2)) return i;
        }
        return std::nullopt;
    }

    // What a piece's stop check reads.
    struct PieceWatch {
        SplitJob* job;
        int64_t index;
        uint32_t countdown = CLOCK_CHECK_INTERVAL;
    };

    static bool stop_piece(void* context) {
        auto& watch = *static_cast<PieceWatch*>(context);
        return watch.job->cutoff_.load(std::memory_order_relaxed) < watch.index ||
               watch.job->limit_reached(watch.countdown);
    }

    // The deadline or the abort, the clock read once every few calls.
    bool limit_reached(uint32_t& countdown) const {
        if (limits_.abort != nullptr && limits_.abort->load(std::memory_order_relaxed))
            return true;
        if (!limits_.deadline || --countdown != 0) return false;
        countdown = CLOCK_CHECK_INTERVAL;
        return std::chrono::steady_clock::now() >= *limits_.deadline;
    }

    void lower_cutoff(int64_t to) {
        int64_t now = cutoff_.load();
        while (to < now && !cutoff_.compare_exchange_weak(now, to)) {
        }
    }

    struct Ended {
        State state;
        SearchStats work;
        int32_t total;
    };

    // Searches one piece into `path`.
    Ended run(const Piece& piece, std::size_t index, searchpath_t& path) {
        PieceWatch watch{this, static_cast<int64_t>(index)};
        PhaseOnePart part;
        part.fixedLevels = piece.fixedLevels;
        for (int32_t n = 0; n < piece.fixedLevels; ++n) {
            auto& list = part.fixed[static_cast<std::size_t>(n)];
            list.items[0] = piece.moves[static_cast<std::size_t>(n)];
            list.count = 1;
        }
        part.stop = &stop_piece;
        part.context = &watch;
        SearchStats stats;
        int32_t total = 0;
        const PhaseOneStop stop =
            phase_one_depth(path, piece.length, limits_.maxLength, limits_.timeLimit,
                            limits_.start, tables_, accel_, root_, stats, part, total);
        // The fixed moves were counted once each; the whole search counted
        // them with their levels, in `before`.
        stats.phase1Nodes -= static_cast<uint64_t>(piece.fixedLevels);
        switch (stop) {
            case PhaseOneStop::None:
                return {State::Empty, stats, 0};
            case PhaseOneStop::Accepted:
                return {State::Found, stats, total};
            case PhaseOneStop::Timeout:
                break;
            case PhaseOneStop::Cancelled:
                if (cutoff_.load(std::memory_order_relaxed) < watch.index)
                    return {State::Cancelled, stats, 0};
                break;
        }
        return {State::Stopped, stats, 0};
    }

    struct Collector {
        SplitJob* job;
        int32_t length;
        int32_t level;
        SearchStats counted;  // the work of the first levels up to the last piece
        bool full = false;
        uint32_t countdown = CLOCK_CHECK_INTERVAL;
    };

    static void collect_piece(void* context, const searchpath_t& path, const SearchStats& stats) {
        auto& c = *static_cast<Collector*>(context);
        Piece piece;
        piece.length = c.length;
        piece.fixedLevels = c.level;
        for (int32_t n = 0; n < c.level; ++n) {
            const auto at = static_cast<std::size_t>(n);
            piece.moves[at] = static_cast<uint8_t>(path.axis[at] * N_POWER + path.power[at] - 1);
        }
        piece.before = difference(stats, c.counted);
        c.counted = stats;
        if (!c.job->append(std::move(piece), true)) c.full = true;
    }

    static bool stop_collecting(void* context) {
        auto& c = *static_cast<Collector*>(context);
        return c.full || c.job->limit_reached(c.countdown);
    }

    // Adds the pieces of the next phase-one length (with the enumeration
    // lock held), and after them the mark of how that length ends: an empty
    // mark holding the work of its first levels after the last piece, then
    // the limit mark when the one-thread search would stop after this
    // length.
    void enumerate_next_length() {
        const int32_t length = ++enumerated_;
        const int32_t deepest =
            maxHelpers_ == 0 ? 0 : std::min(MAX_PART_LEVEL, length - UNSPLIT_LEVELS);
        const std::size_t wanted = pieces_wanted(length);
        const std::size_t first = size_;
        Piece end;
        end.length = length;
        end.state.store(State::Empty, std::memory_order_relaxed);
        bool whole = deepest <= 0;
        for (int32_t level = 1; level <= deepest; ++level) {
            size_ = first;  // the pieces of a level above with too few of them
            Collector collector{this, length, level, {}};
            PhaseOnePart part;
            part.collectLevel = level;
            part.collect = &collect_piece;
            part.stop = &stop_collecting;
            part.context = &collector;
            searchpath_t path = start_;
            SearchStats stats;
            int32_t total = 0;
            const PhaseOneStop stop =
                phase_one_depth(path, length, limits_.maxLength, limits_.timeLimit, limits_.start,
                                tables_, accel_, root_, stats, part, total);
            end.before = difference(stats, collector.counted);
            if (collector.full) {
                size_ = first;  // too many pieces: the length is searched whole
                whole = true;
                end.before = {};
                break;
            }
            if (stop != PhaseOneStop::None) {
                end.state.store(State::Stopped, std::memory_order_relaxed);
                break;
            }
            if (size_ - first >= wanted) break;
        }
        if (whole) {
            Piece piece;
            piece.length = length;
            (void)append(std::move(piece));
        }
        (void)append(std::move(end));
        Piece mark;
        if (end.state.load(std::memory_order_relaxed) == State::Stopped) {
            exhausted_ = true;
        } else if (length >= limits_.maxLength) {
            mark.state.store(State::LengthLimit, std::memory_order_relaxed);
        } else if (!phase1_fits(length + 1, limits_.maxLength)) {
            mark.state.store(State::DepthLimit, std::memory_order_relaxed);
        }
        if (mark.state.load(std::memory_order_relaxed) != State::Waiting) {
            (void)append(std::move(mark));
            exhausted_ = true;
        }
    }

    // Moves past the leading pieces without an answer; the answer is final
    // at the first piece that ended otherwise. Any thread may call it after
    // storing a piece's state: one of them sees every piece it can pass.
    void settle() {
        for (;;) {
            std::size_t r = resolved_.load();
            if (r >= published_.load()) return;
            const State s = at(r).state.load();
            if (s == State::Waiting) return;
            if (s == State::Empty) {
                resolved_.compare_exchange_weak(r, r + 1);
                continue;
            }
            std::lock_guard lock(mutex_);
            if (!final_) {
                final_ = true;
                final_flag_.store(true);
                lower_cutoff(-1);  // nothing else matters now
                open_.store(false, std::memory_order_relaxed);
                settled_.notify_all();
            }
            return;
        }
    }

    const searchpath_t start_;
    const SearchTables& tables_;
    const AccelTables* const accel_;
    const PhaseOneRoot root_;
    const SplitLimits limits_;
    const unsigned maxHelpers_;

    std::array<std::unique_ptr<Chunk>, CHUNKS> chunks_{};
    // Each on a cache line of its own: the searches read cutoff_ all the
    // time, the others change with every piece.
    alignas(CACHE_LINE) std::atomic<std::size_t> published_{0};  // pieces that may be read
    alignas(CACHE_LINE) std::atomic<std::size_t> next_{0};       // the next piece to hand out
    alignas(CACHE_LINE) std::atomic<std::size_t> resolved_{0};   // pieces before it ended
                                                                 // without an answer

    std::mutex enumerating_;  // guards the fields up to the next blank line
    std::size_t size_ = 0;    // pieces added
    int32_t enumerated_ = 0;  // the phase-one lengths whose pieces exist
    bool exhausted_ = false;  // no further length follows

    std::mutex mutex_;  // guards the fields up to the next blank line
    std::condition_variable settled_;
    bool final_ = false;
    std::size_t foundIndex_ = std::numeric_limits<std::size_t>::max();
    searchpath_t foundPath_{};

    // Pieces after this one stop: set to the first piece with an answer, and
    // to -1 once the outcome is final.
    alignas(CACHE_LINE) std::atomic<int64_t> cutoff_{std::numeric_limits<int64_t>::max()};
    std::atomic<bool> final_flag_{false};
    std::atomic<bool> exhausted_flag_{false};  // exhausted_, for readers without the lock
    std::atomic<bool> open_{true};
    [[maybe_unused]] char pad_[CACHE_LINE - sizeof(int64_t) - 3]{};
};

SplitPool::SplitPool(unsigned threads) {
    grow(threads);
}

SplitPool::~SplitPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        generation_.fetch_add(1);
    }
    changed_.notify_all();
    for (std::thread& t : own_) t.join();
}

void SplitPool::grow(unsigned threads) {
    std::lock_guard lock(mutex_);
    threads = std::min(threads, MAX_POOL_THREADS);
    while (own_.size() < threads) {
        try {
            own_.emplace_back([this] { helper_loop(nullptr); });
        } catch (const std::system_error&) {
            break;  // no more threads: the solves run on those there are
        }
    }
}

unsigned SplitPool::threads() const {
    std::lock_guard lock(mutex_);
    return static_cast<unsigned>(own_.size());
}

void SplitPool::assist(const std::function<bool()>& done) {
    helper_loop(&done);
}

void SplitPool::wake() {
    {
        std::lock_guard lock(mutex_);
        generation_.fetch_add(1);
    }
    changed_.notify_all();
}

void SplitPool::helper_loop(const std::function<bool()>* done) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_ || (done != nullptr && (*done)())) return;
        // The open solve with the fewest helpers, so that the threads spread
        // over the solves of a batch's last cubes.
        SplitJob* pick = nullptr;
        for (SplitJob* j : jobs_)
            if (j->open() && j->helpers < j->max_helpers() &&
                (pick == nullptr || j->helpers < pick->helpers))
                pick = j;
        if (pick == nullptr) {
            // Solves of one cube often follow each other closely: a thread
            // that has just helped looks out for the next one a moment
            // before it sleeps, saving the wake-up.
            const uint64_t seen = generation_.load();
            lock.unlock();
            (void)spin_until([&] { return generation_.load(std::memory_order_relaxed) != seen; });
            lock.lock();
            if (generation_.load() == seen) changed_.wait(lock);
            continue;
        }
        SplitJob& j = *pick;
        ++j.helpers;
        lock.unlock();
        j.work();
        lock.lock();
        if (--j.helpers == 0) left_.notify_all();
    }
}

void SplitPool::post(SplitJob& job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(&job);
        generation_.fetch_add(1);
    }
    changed_.notify_all();
}

void SplitPool::withdraw(SplitJob& job) {
    std::unique_lock lock(mutex_);
    jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
    left_.wait(lock, [&] { return job.helpers == 0; });
}

SplitPool& shared_split_pool(unsigned helpers) {
    static SplitPool pool;
    if (pool.threads() < helpers) pool.grow(helpers);
    return pool;
}

void solve_batch(std::size_t count, unsigned threads,
                 const std::function<void(std::size_t, SplitPool*, unsigned)>& solve) {
    threads = std::clamp(threads, 1U, MAX_POOL_THREADS);  // no more threads than a pool may have
    SplitPool pool;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            // While more cubes than threads are left, a cube is this thread's
            // alone; the last ones take helpers.
            if (count - i > threads)
                solve(i, nullptr, 0);
            else
                solve(i, &pool, threads - 1);
            if (++finished == count) pool.wake();
        }
        pool.assist([&] { return finished.load() == count; });
    };
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the threads there are do the work
        }
    }
    work();
    for (std::thread& w : workers) w.join();
}

SolveOutcome solve_split(std::string_view cubeString, const SplitLimits& limits,
                         int32_t markPhases, std::string_view tableDir, SplitPool* pool,
                         unsigned helpers) {
    (void)prepare_tables(tableDir);
    if (pool == nullptr) helpers = 0;
    return framed_solve(cubeString, limits.maxLength, limits.timeLimit,
                        [&](const searchpath_t& start, SolveOutcome& outcome) {
                            SplitJob job(start, search_tables(), limits, helpers);
                            if (helpers > 0) job.post_to(*pool);
                            job.work();
                            job.wait();
                            if (helpers > 0) job.withdraw_from(*pool);
                            outcome = job.outcome(markPhases);
                        });
}

SolveOutcome solve_within_budget(std::string_view cubeString, SplitLimits limits,
                                 int32_t markPhases, std::string_view tableDir, SplitPool* pool,
                                 unsigned helpers, double budgetSeconds,
                                 std::chrono::steady_clock::time_point began,
                                 const SolutionCallback& onSolution) {
    using Clock = std::chrono::steady_clock;
    const auto seconds_since_start = [&] {
        return std::chrono::duration<double>(Clock::now() - began).count();
    };
    SolveOutcome best = solve_split(cubeString, limits, markPhases, tableDir, pool, helpers);
    if (!best.solved()) return best;
    if (onSolution) onSolution(best, seconds_since_start());
    // Not a positive number (NaN included): no budget.
    if (!(budgetSeconds > 0)) return best;
    if (std::isfinite(budgetSeconds)) {
        const auto budget = std::chrono::duration<double>(budgetSeconds);
        // Beyond what the clock can hold the budget never ends.
        if (budget < Clock::time_point::max() - began)
            limits.deadline = began + std::chrono::duration_cast<Clock::duration>(budget);
    }
    SearchStats work = best.stats;
    while (best.length > 0 && !(limits.deadline && Clock::now() >= *limits.deadline)) {
        limits.maxLength = best.length - 1;
        // No shorter solution lies below the phase-one length of this one:
        // the search that found it, with a higher limit, found none there.
        limits.firstLength = std::clamp(best.phase1Length, 1, std::max(1, limits.maxLength));
        SolveOutcome shorter =
            solve_split(cubeString, limits, markPhases, tableDir, pool, helpers);
        add(work, shorter.stats);
        if (!shorter.solved()) break;
        best = std::move(shorter);
        if (onSolution) onSolution(best, seconds_since_start());
    }
    best.stats = work;
    best.microseconds = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began).count());
    return best;
}

}  // namespace kelvaro

#include "split_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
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

// Pieces are subtrees of one phase-one length: the subtree below a few
// first moves, searched by one thread. Each length starts as one piece; a
// thread that takes a piece either searches it or splits it into the pieces
// below its next move (one thread's step: the work above the pieces is
// spread over the threads too). A piece is split
// - while it has fewer moves than its length has beyond the start cube's
//   bound (less one from the fourth on): the more moves beyond the bound,
//   the larger the subtrees below the same first moves (without the
//   acceleration tables, whose exact distance makes the bound, fewer by
//   PLAIN_BOUND_GAP);
// - with the acceleration tables, in the lengths at most SHORT_LENGTHS moves
//   beyond the bound, where most answers lie and pieces are small, while
//   its search would take more than PIECE_TIME by piece_cost();
// - below ADAPTIVE_LEVELS moves, while at most WAITING_PER_THREAD pieces per
//   thread wait to be taken, so that no thread waits for work.
// Pieces never reach the last UNSPLIT_LEVELS levels, where phase two
// begins, nor more than MAX_PART_LEVEL moves.
constexpr int32_t PLAIN_BOUND_GAP = 2;
constexpr int32_t SHORT_LENGTHS = 2;
constexpr double PIECE_TIME = 20;  // microseconds
constexpr int32_t ADAPTIVE_LEVELS = 3;
constexpr std::size_t WAITING_PER_THREAD = 1;
constexpr int32_t UNSPLIT_LEVELS = 2;
// A solve holds at most so many pieces; once they are there, pieces are
// searched whole. The pieces of a new length always fit.
constexpr std::size_t MAX_PIECES = std::size_t{1} << 20;
constexpr std::size_t LENGTH_RESERVE = 2 * SEARCH_LEVELS + 2;
// How many of the first pieces not yet ended a thread out of work looks at
// for one to search a second time.
constexpr std::size_t SECOND_RUN_WINDOW = 64;
// A piece among the first STUCK_WINDOW not yet ended is searched a second
// time, even while other pieces wait, once its search has taken
// STUCK_FACTOR times what piece_cost() expects, and at least STUCK_LEAST_US.
constexpr std::size_t STUCK_WINDOW = 8;
constexpr double STUCK_FACTOR = 4;
constexpr double STUCK_LEAST_US = 100;
// Pieces ask the clock for the deadline only every this many checks.
constexpr uint32_t CLOCK_CHECK_INTERVAL = 64;
// How long a thread out of work looks for more before it sleeps, and how
// often it reads the clock meanwhile. On a busy virtual machine, waking a
// sleeping thread can take longer than a whole solve.
constexpr auto SPIN_TIME = std::chrono::milliseconds(1);
constexpr uint32_t SPIN_CLOCK_INTERVAL = 256;
// Keeps the atomics that different threads write apart.
constexpr std::size_t CACHE_LINE = 64;
// Helpers that a pool may grow to.
constexpr unsigned MAX_POOL_THREADS = 1024;

// A piece's place in the search order: its length, then its first moves,
// five bits each (the move plus one, 0 where it has no move at that level),
// so that a piece comes before the pieces it splits into, and they come in
// the order of their moves.
constexpr int KEY_MOVE_BITS = 5;
constexpr int KEY_LENGTH_SHIFT = 32;
static_assert(MAX_PART_LEVEL * KEY_MOVE_BITS < KEY_LENGTH_SHIFT - 1);
// The mark of a length limit comes after every piece of its length.
constexpr uint64_t KEY_LIMIT_MARK = uint64_t{1} << (KEY_LENGTH_SHIFT - 1);

constexpr uint64_t length_key(int32_t length) {
    return static_cast<uint64_t>(length) << KEY_LENGTH_SHIFT;
}

constexpr uint64_t move_key(int32_t level, int move) {
    return static_cast<uint64_t>(move + 1) << (KEY_MOVE_BITS * (MAX_PART_LEVEL - 1 - level));
}

void add(SearchStats& to, const SearchStats& from) {
    to.phase1_nodes += from.phase1_nodes;
    to.phase2_calls += from.phase2_calls;
    to.phase2_nodes += from.phase2_nodes;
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

// About how many microseconds one thread takes to search a piece with
// `slack` moves beyond its cube's bound and `left` moves below its fixed
// moves (medians measured with the acceleration tables): each move of slack
// multiplies the work by about three, and so do the last moves left.
double piece_cost(int32_t slack, int32_t left) {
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

}  // namespace

void SpinMutex::lock() noexcept {
    for (uint32_t round = 1; locked_.exchange(true, std::memory_order_acquire); ++round) {
        while (locked_.load(std::memory_order_relaxed)) {
            // The holder may have lost its processor: let it run.
            if (round++ % SPIN_CLOCK_INTERVAL == 0) std::this_thread::yield();
        }
    }
}

bool SpinMutex::try_lock() noexcept {
    return !locked_.load(std::memory_order_relaxed) &&
           !locked_.exchange(true, std::memory_order_acquire);
}

void SpinMutex::unlock() noexcept {
    locked_.store(false, std::memory_order_release);
}

// One split solve: its pieces, linked in search order, and how each ended.
// Pieces are taken, searched and ended without a lock; adding pieces (a
// split, the next length), recording an answer and the final outcome take
// the solve's lock.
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
          bound_(std::max({root_.flipDistance, root_.twistDistance, root_.exactDistance})),
          limits_(limits),
          maxHelpers_(helpers),
          waitingWanted_(static_cast<int64_t>(WAITING_PER_THREAD * (std::size_t{helpers} + 1))),
          enumerated_(std::max(0, limits.firstLength - 1)) {
        std::lock_guard lock(mutex_);
        // The lengths below the start cube's bound end at once, each in one
        // step: they come in together, up to the first that may hold an
        // answer.
        do {
            add_next_length();
        } while (enumerated_ < bound_ && !exhausted_.load());
    }

    // Searches and splits pieces until the answer is known.
    void work() {
        searchpath_t path = start_;
        for (;;) {
            const uint64_t seen = changes_.load(std::memory_order_acquire);
            const std::optional<Task> task = take();
            if (!task) {
                // Until the answer is known, pieces may still come (from a
                // split) or be left behind by a thread that lost its
                // processor: a moment's wait, then a new look.
                if (final_flag_.load()) break;
                (void)spin_until([&] {
                    return changes_.load(std::memory_order_acquire) != seen ||
                           final_flag_.load(std::memory_order_relaxed);
                });
                continue;
            }
            if (task->split) {
                const Split split = split_piece(task->piece, path);
                if (add_split(task->index, split)) continue;
                // No room for its pieces: the piece is searched whole.
            }
            end_piece(task->index, run(task->piece, path), path);
        }
    }

    // Waits until the answer is known.
    void wait() {
        if (spin_until([&] { return final_flag_.load(std::memory_order_acquire); })) return;
        std::unique_lock lock(mutex_);
        settled_.wait(lock, [&] { return final_; });
    }

    // The outcome, once the answer is known.
    [[nodiscard]] SolveOutcome outcome(int32_t markPhases) {
        std::lock_guard lock(mutex_);
        SolveOutcome outcome;
        uint32_t i = FIRST;
        for (;; i = at(i).next.load(std::memory_order_acquire)) {
            (void)at(i).state.load(std::memory_order_acquire);  // its work is complete
            add(outcome.stats, at(i).work);
            if (i == finalIndex_) break;
        }
        const Piece& piece = at(i);
        switch (piece.state.load()) {
            case State::Found:
                outcome.status = SolveStatus::Solved;
                outcome.length = piece.total;
                outcome.phase1_length = piece.length;
                outcome.text =
                    solutionToString(foundPath_, piece.total, markPhases != 0 ? piece.length : -1);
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

    // Whether a helper joining now can still help: until the answer is known.
    [[nodiscard]] bool open() const { return !final_flag_.load(std::memory_order_relaxed); }
    [[nodiscard]] unsigned max_helpers() const { return maxHelpers_; }
    // Helpers at work on it: changed with the pool's lock held, read without
    // it once the solve is withdrawn.
    std::atomic<unsigned> helpers{0};

  private:
    enum class State : uint8_t {
        Waiting,    // not yet searched to its end
        Empty,      // searched (or split), no answer in it
        Found,      // searched, with an answer
        Stopped,    // the time limit, the deadline or the abort ended it
        Cancelled,  // called off: an earlier piece has an answer
        LengthLimit,
        DepthLimit,
    };

    // Who took a piece.
    enum Taken : uint8_t {
        UNTAKEN,
        SEARCHED,  // one thread searches it
        TWICE,     // and a second one searches it too
        SPLIT,     // a thread splits it
    };

    static constexpr uint32_t NONE = std::numeric_limits<uint32_t>::max();
    static constexpr uint32_t FIRST = 0;  // the first piece: the first length's

    struct Piece {
        // Set before the piece is linked in, then only read.
        uint64_t key = 0;  // its place in the search order
        int32_t length = 0;
        int32_t fixedLevels = 0;
        std::array<uint8_t, MAX_PART_LEVEL> moves{};
        // The moves left below its fixed moves beyond the bound of the cube
        // they reach: the more, the larger the subtree.
        int32_t slack = 0;
        // Written by the thread that ends it, before its state.
        SearchStats work;   // the work within it, or of splitting it
        int32_t total = 0;  // the solution's length when Found
        std::atomic<State> state{State::Waiting};
        std::atomic<uint8_t> taken{UNTAKEN};
        std::atomic<bool> ended{false};    // a run of it has ended
        std::atomic<int64_t> takenAt{0};   // when it was taken, in ns since the solve began
        std::atomic<uint32_t> next{NONE};  // the piece after it in search order
    };

    // A piece's fields that its search reads, taken along.
    struct Task {
        uint32_t index;
        struct {
            uint64_t key;
            int32_t length;
            int32_t fixedLevels;
            std::array<uint8_t, MAX_PART_LEVEL> moves;
        } piece;
        bool split;
    };

    // Pieces live in chunks that never move, each twice the size of the one
    // before, so that they are read without the lock while more are added.
    static constexpr std::size_t FIRST_CHUNK = 64;
    static constexpr std::size_t CHUNKS = std::bit_width(MAX_PIECES / FIRST_CHUNK);

    [[nodiscard]] static std::size_t chunk_of(std::size_t i) {
        return static_cast<std::size_t>(std::bit_width(i / FIRST_CHUNK + 1)) - 1;
    }
    [[nodiscard]] static std::size_t chunk_start(std::size_t chunk) {
        return FIRST_CHUNK * ((std::size_t{1} << chunk) - 1);
    }

    Piece& at(uint32_t i) {
        const std::size_t c = chunk_of(i);
        return chunks_[c][i - chunk_start(c)];
    }

    // The cursor: the index of a piece such that every piece before it has
    // been taken or has ended (NONE: every piece), and in the high half a
    // count of the pieces added, so that a thread that walked on from it can
    // tell whether pieces came in meanwhile before it moves it.
    static constexpr uint64_t cursor(uint32_t index, uint64_t version) {
        return version << 32 | index;
    }
    static constexpr uint32_t cursor_index(uint64_t c) { return static_cast<uint32_t>(c); }

    // Adds a piece after `after` (NONE: at the end), with the lock held.
    uint32_t insert(const Piece& piece, uint32_t after) {
        const auto index = static_cast<uint32_t>(size_);
        const std::size_t c = chunk_of(size_);
        if (!chunks_[c]) chunks_[c] = std::make_unique<Piece[]>(FIRST_CHUNK << c);
        ++size_;
        size_hint_.store(size_, std::memory_order_relaxed);
        Piece& p = at(index);
        p.key = piece.key;
        p.length = piece.length;
        p.fixedLevels = piece.fixedLevels;
        p.moves = piece.moves;
        p.slack = piece.slack;
        p.state.store(piece.state.load(std::memory_order_relaxed), std::memory_order_relaxed);
        if (after == NONE) {
            if (tail_ != NONE) at(tail_).next.store(index, std::memory_order_release);
            tail_ = index;
        } else {
            p.next.store(at(after).next.load(std::memory_order_relaxed), std::memory_order_relaxed);
            at(after).next.store(index, std::memory_order_release);
            if (tail_ == after) tail_ = index;
        }
        // The cursor goes back to the new piece if it lies before it.
        uint64_t now = cursor_.load();
        for (;;) {
            const uint32_t i = cursor_index(now);
            const uint32_t to = i != NONE && at(i).key < piece.key ? i : index;
            if (cursor_.compare_exchange_weak(now, cursor(to, (now >> 32) + 1))) break;
        }
        return index;
    }

    // Adds the next phase-one length as one piece and, when the one-thread
    // search would stop after it, the mark of the limit that stops it; with
    // the lock held.
    void add_next_length() {
        const int32_t length = ++enumerated_;
        Piece piece;
        piece.key = length_key(length);
        piece.length = length;
        piece.slack = length - bound_;
        (void)insert(piece, NONE);
        waiting_.fetch_add(1);
        Piece mark;
        mark.key = length_key(length) | KEY_LIMIT_MARK;
        mark.length = length;
        if (length >= limits_.maxLength)
            mark.state.store(State::LengthLimit, std::memory_order_relaxed);
        else if (!phase1_fits(length + 1, limits_.maxLength))
            mark.state.store(State::DepthLimit, std::memory_order_relaxed);
        if (mark.state.load(std::memory_order_relaxed) != State::Waiting) {
            (void)insert(mark, NONE);
            exhausted_.store(true);
        }
    }

    // The deepest level a piece of `length` may be split to.
    [[nodiscard]] int32_t split_levels(int32_t length) const {
        return maxHelpers_ == 0 ? 0 : std::min(MAX_PART_LEVEL, length - UNSPLIT_LEVELS);
    }

    // Whether a thread that takes `p` splits it rather than searching it.
    bool splits(const Piece& p) const {
        if (p.fixedLevels >= split_levels(p.length)) return false;
        if (size_hint_.load(std::memory_order_relaxed) + N_MOVE + LENGTH_RESERVE > MAX_PIECES)
            return false;
        const int32_t beyond = p.length - bound_;
        if (accel_ == nullptr) {
            // Without the exact distance the bound lies lower, about two
            // moves below it, and the cost of pieces is not known.
            if (p.fixedLevels < beyond - PLAIN_BOUND_GAP) return true;
        } else {
            if (p.fixedLevels < (beyond <= 3 ? beyond : beyond - 1)) return true;
            if (beyond <= SHORT_LENGTHS &&
                piece_cost(p.slack, p.length - p.fixedLevels) > PIECE_TIME)
                return true;
        }
        return p.fixedLevels < ADAPTIVE_LEVELS &&
               waiting_.load(std::memory_order_relaxed) <= waitingWanted_;
    }

    // The first piece in search order that nobody has taken, taken: split
    // when too few pieces wait to be taken. Else a piece that another thread
    // searches, for a second run: a thread may lose its processor for a
    // while, and the answer waits for the first pieces.
    std::optional<Task> take() {
        if (std::optional<Task> late = take_again(STUCK_WINDOW, true)) return late;
        for (;;) {
            if (final_flag_.load(std::memory_order_relaxed)) return std::nullopt;
            uint64_t from = cursor_.load(std::memory_order_acquire);
            const uint64_t cut = cutoff_.load(std::memory_order_relaxed);
            uint32_t i = cursor_index(from);
            for (; i != NONE; i = at(i).next.load(std::memory_order_acquire)) {
                Piece& p = at(i);
                if (p.key > cut) return take_again(SECOND_RUN_WINDOW, false);
                if (p.state.load(std::memory_order_acquire) != State::Waiting ||
                    p.taken.load(std::memory_order_relaxed) != UNTAKEN)
                    continue;
                const bool split = splits(p);
                uint8_t untaken = UNTAKEN;
                if (!p.taken.compare_exchange_strong(untaken, split ? SPLIT : SEARCHED)) continue;
                p.takenAt.store(since_start(), std::memory_order_relaxed);
                waiting_.fetch_sub(1);
                (void)cursor_.compare_exchange_strong(from, cursor(i, from >> 32));
                return Task{i, {p.key, p.length, p.fixedLevels, p.moves}, split};
            }
            // Every piece is taken: the next length, if there is one.
            if (!cursor_.compare_exchange_strong(from, cursor(NONE, from >> 32))) continue;
            if (exhausted_.load()) return take_again(SECOND_RUN_WINDOW, false);
            {
                std::lock_guard lock(mutex_);
                if (exhausted_.load() || cursor_index(cursor_.load()) != NONE) continue;
                add_next_length();
            }
            settle();
        }
    }

    [[nodiscard]] int64_t since_start() const {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - began_)
            .count();
    }

    // A piece among the first `window` not yet ended that another thread
    // searches (or splits: then it is searched whole), for a second run; with
    // `onlyLate`, only one taken much longer ago than its search should take,
    // whose thread has most likely lost its processor while every later
    // answer waits for it.
    std::optional<Task> take_again(std::size_t window, bool onlyLate) {
        const uint64_t cut = cutoff_.load(std::memory_order_relaxed);
        const int64_t now = onlyLate ? since_start() : 0;
        uint32_t i = resolved_.load(std::memory_order_acquire);
        for (std::size_t n = 0; n < window && i != NONE;
             ++n, i = at(i).next.load(std::memory_order_acquire)) {
            Piece& p = at(i);
            if (p.key > cut) break;
            if (p.state.load(std::memory_order_acquire) != State::Waiting) continue;
            uint8_t once = p.taken.load(std::memory_order_relaxed);
            if (once == UNTAKEN) break;
            if (once != SEARCHED && once != SPLIT) continue;
            if (onlyLate) {
                const double expected = piece_cost(p.slack, p.length - p.fixedLevels);
                const auto late =
                    static_cast<int64_t>(1000 * std::max(STUCK_LEAST_US, STUCK_FACTOR * expected));
                if (now - p.takenAt.load(std::memory_order_relaxed) <= late) continue;
            }
            if (p.taken.compare_exchange_strong(once, TWICE))
                return Task{i, {p.key, p.length, p.fixedLevels, p.moves}, false};
        }
        return std::nullopt;
    }

    // What the stop check of a piece's search reads.
    struct PieceWatch {
        SplitJob* job;
        uint64_t key;
        uint32_t countdown = 1;  // the first check reads the clock
    };

    static bool stop_piece(void* context) {
        auto& watch = *static_cast<PieceWatch*>(context);
        return watch.job->cutoff_.load(std::memory_order_relaxed) < watch.key ||
               watch.job->limit_reached(watch.countdown);
    }

    // The deadline or the abort, the clock read once every few calls.
    bool limit_reached(uint32_t& countdown) const {
        if (limits_.abort != nullptr && limits_.abort->load(std::memory_order_relaxed)) return true;
        if (!limits_.deadline || --countdown != 0) return false;
        countdown = CLOCK_CHECK_INTERVAL;
        return std::chrono::steady_clock::now() >= *limits_.deadline;
    }

    // The part of the phase-one search below a piece's fixed moves.
    template <typename Fields>
    static PhaseOnePart part_below(const Fields& piece, PieceWatch& watch) {
        PhaseOnePart part;
        part.fixedLevels = piece.fixedLevels;
        for (int32_t n = 0; n < piece.fixedLevels; ++n) {
            auto& list = part.fixed[static_cast<std::size_t>(n)];
            list.items[0] = piece.moves[static_cast<std::size_t>(n)];
            list.count = 1;
        }
        part.stop = &stop_piece;
        part.context = &watch;
        return part;
    }

    // How a search or a split that stopped with `stop` ended.
    [[nodiscard]] State ended_state(PhaseOneStop stop, uint64_t key) const {
        switch (stop) {
            case PhaseOneStop::None:
                return State::Empty;
            case PhaseOneStop::Accepted:
                return State::Found;
            case PhaseOneStop::Cancelled:
                if (cutoff_.load(std::memory_order_relaxed) < key) return State::Cancelled;
                break;
            case PhaseOneStop::Timeout:
                break;
        }
        return State::Stopped;
    }

    struct Ended {
        State state;
        SearchStats work;
        int32_t total;
    };

    // Searches one piece into `path`.
    template <typename Fields>
    Ended run(const Fields& piece, searchpath_t& path) {
        PieceWatch watch{this, piece.key};
        PhaseOnePart part = part_below(piece, watch);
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

    // The moves one level below a piece's fixed moves that the search
    // enters, in search order, and the work of finding them.
    struct Split {
        State state = State::Empty;
        SearchStats work;
        std::array<uint8_t, N_MOVE> moves{};
        std::array<uint8_t, N_MOVE> bounds{};  // of the cubes they reach
        uint8_t count = 0;
    };

    struct Collector {
        PieceWatch watch;
        Split* split;
        int32_t level;
    };

    static bool stop_split(void* context) {
        return stop_piece(&static_cast<Collector*>(context)->watch);
    }

    static void collect_move(void* context, const searchpath_t& path, int bound) {
        auto& c = *static_cast<Collector*>(context);
        const auto at = static_cast<std::size_t>(c.level);
        c.split->moves[c.split->count] =
            static_cast<uint8_t>(path.axis[at] * N_POWER + path.power[at] - 1);
        c.split->bounds[c.split->count++] = static_cast<uint8_t>(bound);
    }

    template <typename Fields>
    Split split_piece(const Fields& piece, searchpath_t& path) {
        Split split;
        Collector collector{{this, piece.key}, &split, piece.fixedLevels};
        PhaseOnePart part = part_below(piece, collector.watch);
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

    // Records a split: the piece ends with the split's work, and the pieces
    // below its moves follow it, unless a second run of it ended first.
    // False when there is no room for them.
    bool add_split(uint32_t index, const Split& split) {
        {
            std::lock_guard lock(mutex_);
            Piece& p = at(index);
            if (split.state == State::Empty && size_ + split.count + LENGTH_RESERVE > MAX_PIECES) {
                return false;
            }
            if (p.ended.exchange(true)) {
                changes_.fetch_add(1, std::memory_order_release);
                return true;
            }
            p.work = split.work;
            if (split.state == State::Empty) {
                Piece child;
                child.length = p.length;
                child.fixedLevels = p.fixedLevels + 1;
                child.moves = p.moves;
                const auto level = static_cast<std::size_t>(p.fixedLevels);
                uint32_t after = index;
                for (uint8_t k = 0; k < split.count; ++k) {
                    child.moves[level] = split.moves[k];
                    child.key = p.key | move_key(p.fixedLevels, split.moves[k]);
                    child.slack = p.length - child.fixedLevels - split.bounds[k];
                    after = insert(child, after);
                }
                waiting_.fetch_add(split.count);
            }
            p.state.store(split.state, std::memory_order_release);
            changes_.fetch_add(1, std::memory_order_release);
        }
        settle();
        return true;
    }

    // Records how a search ended. Of two runs of a piece (or of its split and
    // a run) the first to end counts; both search alike.
    void end_piece(uint32_t index, const Ended& ended, const searchpath_t& path) {
        Piece& p = at(index);
        if (p.ended.exchange(true)) return;
        p.work = ended.work;
        p.total = ended.total;
        if (ended.state == State::Found) {
            std::lock_guard lock(mutex_);
            if (p.key < foundKey_) {
                foundKey_ = p.key;
                foundPath_ = path;
                if (p.key < cutoff_.load()) cutoff_.store(p.key);
            }
        }
        p.state.store(ended.state, std::memory_order_release);
        settle();
    }

    // Moves past the leading pieces without an answer; the answer is final
    // at the first piece that ended otherwise. Every thread calls it after
    // it ends a piece or adds one at the end: one of them sees every piece
    // it can pass.
    void settle() {
        for (;;) {
            uint32_t r = resolved_.load(std::memory_order_acquire);
            Piece& p = at(r);
            const State s = p.state.load(std::memory_order_acquire);
            if (s == State::Waiting) return;
            if (s != State::Empty) {
                finish(r);
                return;
            }
            const uint32_t next = p.next.load(std::memory_order_acquire);
            if (next == NONE) return;
            (void)resolved_.compare_exchange_weak(r, next);
        }
    }

    void finish(uint32_t index) {
        std::lock_guard lock(mutex_);
        if (final_) return;
        final_ = true;
        finalIndex_ = index;
        cutoff_.store(0);  // nothing else matters now
        final_flag_.store(true, std::memory_order_release);
        settled_.notify_all();
    }

    const searchpath_t start_;
    const SearchTables& tables_;
    const AccelTables* const accel_;
    const PhaseOneRoot root_;
    const int32_t bound_;  // the start cube's bound: no shorter length holds a sequence
    const SplitLimits limits_;
    const unsigned maxHelpers_;
    const int64_t waitingWanted_;
    const std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();

    std::array<std::unique_ptr<Piece[]>, CHUNKS> chunks_{};

    SpinMutex mutex_;  // guards the fields up to the next blank line
    std::condition_variable_any settled_;
    std::size_t size_ = 0;  // pieces added
    uint32_t tail_ = NONE;
    int32_t enumerated_ = 0;  // the phase-one lengths that have pieces
    uint64_t foundKey_ = std::numeric_limits<uint64_t>::max();
    searchpath_t foundPath_{};
    bool final_ = false;
    uint32_t finalIndex_ = NONE;

    // Each on a cache line of its own: the searches read cutoff_ all the
    // time, the others change with the solve's progress.
    alignas(CACHE_LINE) std::atomic<uint64_t> cursor_{cursor(NONE, 0)};
    alignas(CACHE_LINE) std::atomic<uint32_t> resolved_{0};  // every piece before it ended empty
    alignas(CACHE_LINE) std::atomic<int64_t> waiting_{0};    // pieces not yet taken
    std::atomic<std::size_t> size_hint_{0};                  // size_, for readers without the lock
    std::atomic<bool> exhausted_{false};                     // no further length follows
    alignas(CACHE_LINE) std::atomic<uint64_t> changes_{0};   // splits recorded
    // Pieces after this key stop: lowered to the first piece with an answer,
    // and to 0 once the outcome is final.
    alignas(CACHE_LINE) std::atomic<uint64_t> cutoff_{std::numeric_limits<uint64_t>::max()};
    std::atomic<bool> final_flag_{false};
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
            if (generation_.load() == seen) {
                ++sleeping_;
                changed_.wait(lock);
                --sleeping_;
            }
            continue;
        }
        SplitJob& j = *pick;
        // The first thread to join a solve wakes the sleeping ones while it
        // takes more, so that the caller that posted it wakes only one and
        // starts on its solve at once.
        if (j.helpers.fetch_add(1) + 1 < j.max_helpers() && sleeping_ > 0) changed_.notify_all();
        lock.unlock();
        j.work();
        lock.lock();
        if (j.helpers.fetch_sub(1) == 1) left_.notify_all();
    }
}

void SplitPool::post(SplitJob& job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(&job);
        generation_.fetch_add(1);
        if (sleeping_ == 0) return;
    }
    changed_.notify_one();
}

void SplitPool::withdraw(SplitJob& job) {
    std::unique_lock lock(mutex_);
    jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
    if (job.helpers.load() == 0) return;
    // The helpers leave as soon as they see the answer: a moment's wait.
    lock.unlock();
    const bool left = spin_until([&] { return job.helpers.load() == 0; });
    lock.lock();
    if (!left) left_.wait(lock, [&] { return job.helpers.load() == 0; });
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

SolveOutcome solve_split(std::string_view cubeString, const SplitLimits& limits, int32_t markPhases,
                         std::string_view tableDir, SplitPool* pool, unsigned helpers) {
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
        limits.firstLength = std::clamp(best.phase1_length, 1, std::max(1, limits.maxLength));
        SolveOutcome shorter = solve_split(cubeString, limits, markPhases, tableDir, pool, helpers);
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

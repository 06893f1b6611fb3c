// The pieces of one split solve, in search order: a piece is the subtree of
// one phase-one length below a few first moves, searched by one thread. The
// store keeps them with their keys, tells threads which piece to take next,
// records how each ended and finds how far the pieces from the first on
// have ended without an answer.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>

#include "solver/search.h"
#include "solver/search_internal.h"

namespace kelvaro::split {

// Keeps the atomics that different threads write apart.
inline constexpr std::size_t CACHE_LINE = 64;

// A piece's key, its place in the search order: its length, then its first
// moves, five bits each (the move plus one, 0 where it has no move at that
// level), so that a piece comes before the pieces it splits into, and they
// come in the order of their moves, which is the order the search tries
// them in.
inline constexpr int KEY_MOVE_BITS = 5;
inline constexpr int KEY_LENGTH_SHIFT = 32;
static_assert(MAX_PART_LEVEL * KEY_MOVE_BITS < KEY_LENGTH_SHIFT - 1);
// The mark of a length limit comes after every piece of its length.
inline constexpr uint64_t KEY_LIMIT_MARK = uint64_t{1} << (KEY_LENGTH_SHIFT - 1);

constexpr uint64_t length_key(int32_t length) {
    return static_cast<uint64_t>(length) << KEY_LENGTH_SHIFT;
}

constexpr uint64_t move_key(int32_t level, int move) {
    return static_cast<uint64_t>(move + 1) << (KEY_MOVE_BITS * (MAX_PART_LEVEL - 1 - level));
}

inline void add_work(SearchStats& to, const SearchStats& from) {
    to.phase1_nodes += from.phase1_nodes;
    to.phase2_calls += from.phase2_calls;
    to.phase2_nodes += from.phase2_nodes;
}

// How a piece ended.
enum class PieceState : uint8_t {
    Waiting,    // not yet searched to its end
    Empty,      // searched (or split), no answer in it
    Found,      // searched, with an answer
    Stopped,    // the time limit, the deadline or the abort ended it
    Cancelled,  // called off: an earlier piece has an answer
    LengthLimit,
    DepthLimit,
};

// The subtree a piece stands for: what its search reads.
struct Subtree {
    uint64_t key = 0;  // its place in the search order
    int32_t length = 0;
    int32_t fixedLevels = 0;
    std::array<uint8_t, MAX_PART_LEVEL> moves{};
    // The moves left below its fixed moves beyond the bound of the cube
    // they reach: the more, the larger the subtree.
    int32_t slack = 0;
};

// How a thread's walk for the first piece nobody has taken ended.
struct FirstUntaken {
    enum class End : uint8_t {
        Took,        // it took piece `index`, to split it when `split`
        PastCutoff,  // the pieces not taken lie past the cutoff
        AllTaken,    // every piece is taken: the cursor says so now
        Moved,       // pieces came in meanwhile: walk again
    };
    End end;
    uint32_t index = 0;
    bool split = false;
};

// The store's lock-free protocol.
//
// Pieces are added only with the solve's lock held (append(),
// append_mark(), record_split()); any thread takes, ends and passes over
// them without it. What follows holds at every moment.
//
// Order. The pieces form one list, linked by `next` from piece FIRST, in
// increasing key, which is the one-thread search's order. A piece is never
// removed or moved and keeps its index; the pieces of a split go right
// after the split piece, in the order of their moves, before the piece that
// followed it (which has a larger key than all of them); a new length and
// its limit mark go at the end.
//
// Publication. A piece's slot (its chunk, its Subtree, its first state,
// its `next`) is written, with the lock held, before the release store of
// the `next` that links it in and before the cursor CAS that may point at
// it. A thread without the lock reaches an index only through an acquire
// load of a `next`, of `cursor_` or of `settled_`, and these only ever hold
// indexes published so: the slot it reads is complete. Chunks never move,
// so a slot once reached stays valid.
//
// Per piece:
// - `state`: Waiting until the piece ends, then how it ended, never changed
//   again. Written once, with release, by the thread that claimed its end
//   (a limit mark is added already ended). A thread that reads any other
//   state with acquire also sees the piece's `work` and `total` and, for a
//   split, the links to the pieces of the split.
// - `ended`: claimed, by exchange, by the first of the piece's runs (or its
//   split) to end: that thread alone writes `work`, `total` and `state`; a
//   later run ends nothing. Both runs search alike, so either may count.
// - `taken`: UNTAKEN, then SEARCHED or SPLIT by the one thread whose CAS
//   took it from the walk, then perhaps TWICE by the one thread whose CAS
//   took it for a second run; it never goes back. Its loads are relaxed
//   hints (the CAS decides), and nothing is published through it.
// - `takenAt`: when it was first taken, relaxed. A reader may see the piece
//   taken before this is written (0: taken as the solve began) and start a
//   second run early: that costs time, never the answer.
//
// The cursor, `cursor_`: an index in its low half and a version in its
// high half. Every piece before the index in the list has been taken or has
// ended (NONE: every piece has). The version counts the pieces added. Two
// kinds of write keep the claim true:
// - an insertion (lock held) increments the version and moves the index
//   back to the new piece if that piece comes before it (or the index is
//   NONE): moving back never breaks the claim;
// - a walker moves the index only by a CAS from the very value it loaded
//   (acquire) before its walk, keeping the version, to the piece it has
//   just taken or to NONE, and it walks past only pieces it saw taken or
//   ended.
// So, within one version, the index only moves forward, and a walker whose
// CAS succeeds knows the cursor held its starting value all along: no piece
// was added during its walk, and the pieces it passed are still taken or
// ended (neither ever reverts), so the claim holds for the index it writes.
// In particular a walker that reached the end of the list without an
// untaken piece, and then moves the index to NONE, may conclude that every
// piece is taken and add the next length: a piece added behind it meanwhile
// (a split of an earlier piece) would have changed the version and failed
// its CAS. A failed CAS after a take leaves the cursor behind, which is
// safe; a failed CAS to NONE sends the walker to look again.
//
// The settle pointer, `settled_`: every piece before it has ended Empty. A
// thread moves it by CAS from a piece it read (acquire) as Empty to that
// piece's `next` (acquire), so it only moves forward, and the answer is
// final at the piece it points to once that piece ends otherwise than
// Empty. Every thread calls settle() after it ends a piece or adds one at
// the end, and a settle() stops only at a Waiting piece or at the end of the
// list: the thread that ends that piece or adds after it settles again, so
// the pointer passes every piece it can. Walks for second runs start from
// it, since no piece before it is still searched.
//
// Hints, relaxed: `waiting_` (pieces added and not yet taken) and
// `sizeHint_` (pieces added) steer only how the work is spread. `changes_`
// counts the splits recorded (release), for a thread out of work that waits
// (acquire) until there may be pieces to take again.
class PieceStore {
  public:
    static constexpr uint32_t NONE = std::numeric_limits<uint32_t>::max();
    static constexpr uint32_t FIRST = 0;  // the first piece: the first length's

    // A solve holds at most so many pieces; once they are there, pieces are
    // searched whole. The pieces of a new length always fit.
    static constexpr std::size_t MAX_PIECES = std::size_t{1} << 20;
    static constexpr std::size_t LENGTH_RESERVE = 2 * SEARCH_LEVELS + 2;

    // Who took a piece.
    enum Taken : uint8_t {
        UNTAKEN,
        SEARCHED,  // one thread searches it
        TWICE,     // and a second one searches it too
        SPLIT,     // a thread splits it
    };

    struct Piece {
        Subtree subtree;  // set before the piece is linked in, then only read
        // Written by the thread that ends it, before its state.
        SearchStats work;   // the work within it, or of splitting it
        int32_t total = 0;  // the solution's length when Found
        std::atomic<PieceState> state{PieceState::Waiting};
        std::atomic<uint8_t> taken{UNTAKEN};
        std::atomic<bool> ended{false};    // a run of it has ended
        std::atomic<int64_t> takenAt{0};   // when it was taken, in ns since the solve began
        std::atomic<uint32_t> next{NONE};  // the piece after it in search order
    };

    PieceStore() = default;
    PieceStore(const PieceStore&) = delete;
    PieceStore& operator=(const PieceStore&) = delete;

    [[nodiscard]] const Piece& at(uint32_t i) const {
        const std::size_t c = chunk_of(i);
        return chunks_[c][i - chunk_start(c)];
    }

    // Adding pieces, with the solve's lock held.

    // A piece to take, at the end.
    void append(const Subtree& subtree);
    // A piece that ends as `state` where it stands, at the end.
    void append_mark(const Subtree& subtree, PieceState state);
    // Whether the cursor says that every piece is taken.
    [[nodiscard]] bool all_taken() const { return cursor_index(cursor_.load()) == NONE; }

    enum class SplitRecord : uint8_t {
        NoRoom,        // nothing recorded: the piece is to be searched whole
        AlreadyEnded,  // a second run of the piece ended first
        Recorded,
    };
    // Ends piece `i`, split with `state` and `work`; when `state` is Empty,
    // the pieces below `moves` (in search order, the cubes they reach of
    // `bounds`) follow it.
    SplitRecord record_split(uint32_t i, PieceState state, const SearchStats& work,
                             std::span<const uint8_t> moves, std::span<const uint8_t> bounds);

    // Taking pieces, without the lock.

    // Takes the first piece nobody has taken, unless it lies past `cutoff`;
    // splits(subtree) tells whether the taker splits it.
    template <typename Splits>
    FirstUntaken take_first(uint64_t cutoff, Splits&& splits) {
        uint64_t from = cursor_.load(std::memory_order_acquire);
        for (uint32_t i = cursor_index(from); i != NONE;
             i = piece(i).next.load(std::memory_order_acquire)) {
            Piece& p = piece(i);
            if (p.subtree.key > cutoff) return {FirstUntaken::End::PastCutoff};
            if (p.state.load(std::memory_order_acquire) != PieceState::Waiting ||
                p.taken.load(std::memory_order_relaxed) != UNTAKEN)
                continue;
            const bool split = splits(p.subtree);
            uint8_t untaken = UNTAKEN;
            if (!p.taken.compare_exchange_strong(untaken, split ? SPLIT : SEARCHED)) continue;
            p.takenAt.store(since_start(), std::memory_order_relaxed);
            waiting_.fetch_sub(1);
            (void)cursor_.compare_exchange_strong(from, cursor(i, from >> 32));
            return {FirstUntaken::End::Took, i, split};
        }
        if (!cursor_.compare_exchange_strong(from, cursor(NONE, from >> 32)))
            return {FirstUntaken::End::Moved};
        return {FirstUntaken::End::AllTaken};
    }

    // Takes, for a second run, a piece among the first `window` not yet
    // ended (up to `cutoff` and to the first piece nobody has taken) that
    // one thread searches or splits and for which due(subtree, takenAt)
    // holds.
    template <typename Due>
    std::optional<uint32_t> take_second_run(std::size_t window, uint64_t cutoff, Due&& due) {
        uint32_t i = settled_.load(std::memory_order_acquire);
        for (std::size_t n = 0; n < window && i != NONE;
             ++n, i = piece(i).next.load(std::memory_order_acquire)) {
            Piece& p = piece(i);
            if (p.subtree.key > cutoff) break;
            if (p.state.load(std::memory_order_acquire) != PieceState::Waiting) continue;
            uint8_t once = p.taken.load(std::memory_order_relaxed);
            if (once == UNTAKEN) break;
            if (once != SEARCHED && once != SPLIT) continue;
            if (!due(p.subtree, p.takenAt.load(std::memory_order_relaxed))) continue;
            if (p.taken.compare_exchange_strong(once, TWICE)) return i;
        }
        return std::nullopt;
    }

    // Ending pieces, without the lock unless said.

    // Whether this run is the first of piece `i`'s to end: only that one
    // ends it, by publish_end().
    [[nodiscard]] bool claim_end(uint32_t i) { return !piece(i).ended.exchange(true); }
    void publish_end(uint32_t i, PieceState state, const SearchStats& work, int32_t total) {
        Piece& p = piece(i);
        p.work = work;
        p.total = total;
        p.state.store(state, std::memory_order_release);
    }

    // Moves the settle pointer past the leading pieces that ended Empty;
    // returns the piece where the answer is final, if that one has ended.
    [[nodiscard]] std::optional<uint32_t> settle();

    // The work of the pieces from the first to `last`, which have ended.
    [[nodiscard]] SearchStats work_through(uint32_t last) const;

    // Hints for spreading the work.
    [[nodiscard]] bool has_room_for_split() const {
        return sizeHint_.load(std::memory_order_relaxed) + N_MOVE + LENGTH_RESERVE <= MAX_PIECES;
    }
    [[nodiscard]] int64_t waiting() const { return waiting_.load(std::memory_order_relaxed); }
    // Counts the splits recorded.
    [[nodiscard]] uint64_t changes() const { return changes_.load(std::memory_order_acquire); }

    // Nanoseconds since the store was made.
    [[nodiscard]] int64_t since_start() const {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - began_)
            .count();
    }

  private:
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
    Piece& piece(uint32_t i) {
        const std::size_t c = chunk_of(i);
        return chunks_[c][i - chunk_start(c)];
    }

    static constexpr uint64_t cursor(uint32_t index, uint64_t version) {
        return version << 32 | index;
    }
    static constexpr uint32_t cursor_index(uint64_t c) { return static_cast<uint32_t>(c); }

    // Adds a piece after `after` (NONE: at the end), with the lock held.
    uint32_t insert(const Subtree& subtree, PieceState state, uint32_t after);

    const std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
    std::array<std::unique_ptr<Piece[]>, CHUNKS> chunks_{};
    // With the lock held.
    std::size_t size_ = 0;  // pieces added
    uint32_t tail_ = NONE;

    // Each on a cache line of its own: they change with the solve's progress.
    alignas(CACHE_LINE) std::atomic<uint64_t> cursor_{cursor(NONE, 0)};
    alignas(CACHE_LINE) std::atomic<uint32_t> settled_{FIRST};
    alignas(CACHE_LINE) std::atomic<int64_t> waiting_{0};
    std::atomic<std::size_t> sizeHint_{0};  // size_, for readers without the lock
    alignas(CACHE_LINE) std::atomic<uint64_t> changes_{0};
};

}  // namespace kelvaro::split

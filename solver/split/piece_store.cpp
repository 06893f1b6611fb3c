/*
 * Keeps pieces in chunks addressed by index and links them through `next` into one list, which
 * sets their order. A recorded split puts the children right behind their parent, so walking the
 * list meets them before the parent's old successor. `settle` moves a shared mark over Empty
 * pieces, and `work_through` sums the work along the same links.
 */
#include "piece_store.h"

namespace kelvaro::split {

uint32_t PieceStore::insert(const Subtree& subtree, PieceState state, uint32_t after) {
    const auto index = static_cast<uint32_t>(size_);
    const std::size_t c = chunk_of(size_);
    if (!chunks_[c]) chunks_[c] = std::make_unique<Piece[]>(FIRST_CHUNK << c);
    ++size_;
    sizeHint_.store(size_, std::memory_order_relaxed);
    Piece& p = piece(index);
    p.subtree = subtree;
    p.state.store(state, std::memory_order_relaxed);
    if (after == NONE) {
        if (tail_ != NONE) piece(tail_).next.store(index, std::memory_order_release);
        tail_ = index;
    } else {
        // The new piece gets its successor before the release store links it in, so a reader that
        // follows `next` with acquire finds it filled.
        p.next.store(piece(after).next.load(std::memory_order_relaxed), std::memory_order_relaxed);
        piece(after).next.store(index, std::memory_order_release);
        if (tail_ == after) tail_ = index;
    }
    // The cursor goes back to the new piece if it lies before it.
    uint64_t now = cursor_.load();
    // The upper half counts changes, so an exchange based on an old value fails even if the same
    // index has come back. A failed exchange reloads `now` and the target is chosen again.
    for (;;) {
        const uint32_t i = cursor_index(now);
        const uint32_t to = i != NONE && piece(i).subtree.key < subtree.key ? i : index;
        if (cursor_.compare_exchange_weak(now, cursor(to, (now >> 32) + 1))) break;
    }
    return index;
}

void PieceStore::append(const Subtree& subtree) {
    (void)insert(subtree, PieceState::Waiting, NONE);
    waiting_.fetch_add(1);
}

void PieceStore::append_mark(const Subtree& subtree, PieceState state) {
    (void)insert(subtree, state, NONE);
}

PieceStore::SplitRecord PieceStore::record_split(uint32_t i, PieceState state,
                                                 const SearchStats& work,
                                                 std::span<const uint8_t> moves,
                                                 std::span<const uint8_t> bounds) {
    // Tested before the claim, so NoRoom leaves the piece unchanged.
    if (state == PieceState::Empty && size_ + moves.size() + LENGTH_RESERVE > MAX_PIECES)
        return SplitRecord::NoRoom;
    if (!claim_end(i)) {
        changes_.fetch_add(1, std::memory_order_release);
        return SplitRecord::AlreadyEnded;
    }
    Piece& p = piece(i);
    p.work = work;
    if (state == PieceState::Empty) {
        const Subtree& parent = p.subtree;
        Subtree child = parent;
        ++child.fixedLevels;
        const auto level = static_cast<std::size_t>(parent.fixedLevels);
        uint32_t after = i;
        for (std::size_t k = 0; k < moves.size(); ++k) {
            child.moves[level] = moves[k];
            child.key = parent.key | move_key(parent.fixedLevels, moves[k]);
            // With length 12, three fixed levels and a bound of 7, the child gets slack 12 - 4 - 7
            // = 1.
            child.slack = parent.length - child.fixedLevels - bounds[k];
            after = insert(child, PieceState::Waiting, after);
        }
        waiting_.fetch_add(static_cast<int64_t>(moves.size()));
    }
    // Stored only after the children are linked: `settle` steps past an Empty piece at once and
    // would otherwise miss them. The release also publishes `work`.
    p.state.store(state, std::memory_order_release);
    changes_.fetch_add(1, std::memory_order_release);
    return SplitRecord::Recorded;
}

// Gives the first piece that is neither Empty nor Waiting, or nothing if a Waiting piece or the
// list's end comes first.
std::optional<uint32_t> PieceStore::settle() {
    for (;;) {
        uint32_t r = settled_.load(std::memory_order_acquire);
        const Piece& p = piece(r);
        const PieceState s = p.state.load(std::memory_order_acquire);
        if (s == PieceState::Waiting) return std::nullopt;
        if (s != PieceState::Empty) return r;
        const uint32_t next = p.next.load(std::memory_order_acquire);
        if (next == NONE) return std::nullopt;
        (void)settled_.compare_exchange_weak(r, next);
    }
}

SearchStats PieceStore::work_through(uint32_t last) const {
    SearchStats work;
    // `last` must be reachable from FIRST, as nothing else ends the walk.
    for (uint32_t i = FIRST;; i = at(i).next.load(std::memory_order_acquire)) {
        (void)at(i).state.load(std::memory_order_acquire);  // its work is complete
        add_work(work, at(i).work);
        if (i == last) return work;
    }
}

}  // namespace kelvaro::split

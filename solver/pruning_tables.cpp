#include "pruning_tables.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <memory>
#include <span>
#include <vector>

namespace kelvaro {

namespace {

constexpr uint8_t UNFILLED = 15;  // the fill value of an entry not yet reached
// Depths stay below the fill value.
constexpr int MAX_DEPTH = UNFILLED - 1;

constexpr std::array<int, 10> PHASE2_MOVES = [] {
    std::array<int, 10> moves{};
    std::size_t n = 0;
    for (int m = 0; m < N_MOVE; ++m)
        if (!(PHASE2_EXCLUDED_MOVES & (1U << m))) moves[n++] = m;
    return moves;
}();

// Successors in the phase-two tables, index (coordinate * 24 + FRtoBR) * 2 + parity.
struct Phase2Successors {
    const int16_t* coordMove;  // URFtoDLF_Move or URtoDF_Move
    const int16_t* sliceMove;  // FRtoBR_Move

    // Calls visit(j) for the successor j of every phase-two move, in ascending
    // move order, until visit returns true; returns whether one did.
    template <typename Visit>
    bool visit(uint32_t i, Visit&& visit) const {
        const int16_t* coordRow = coordMove + (i / (2 * N_SLICE_ORDER)) * N_MOVE;
        const int16_t* sliceRow = sliceMove + ((i / 2) % N_SLICE_ORDER) * N_MOVE;
        const int16_t* parityRow = parityMove.data() + (i % 2) * N_MOVE;
        for (const int m : PHASE2_MOVES) {
            const auto j = static_cast<uint32_t>((N_SLICE_ORDER * coordRow[m] + sliceRow[m]) * 2 +
                                                 parityRow[m]);
            if (visit(j)) return true;
        }
        return false;
    }
};

// Successors in the phase-one tables, index orientation * 495 + slice.
struct Phase1Successors {
    const int16_t* orientMove;  // twistMove or flipMove
    const int16_t* sliceMove;   // FRtoBR_Move

    template <typename Visit>
    bool visit(uint32_t i, Visit&& visit) const {
        const int16_t* orientRow = orientMove + (i / N_SLICE) * N_MOVE;
        const int16_t* sliceRow = sliceMove + (i % N_SLICE) * N_SLICE_ORDER * N_MOVE;
        for (int m = 0; m < N_MOVE; ++m) {
            const auto j =
                static_cast<uint32_t>(N_SLICE * orientRow[m] + sliceRow[m] / N_SLICE_ORDER);
            if (visit(j)) return true;
        }
        return false;
    }
};

// The entries are read and lowered by several threads during a pass.
int load_entry(uint8_t* table, uint32_t index) {
    const uint8_t byte = std::atomic_ref(table[index >> 1]).load(std::memory_order_relaxed);
    return (index & 1U) ? (byte >> 4) : (byte & 0x0F);
}

// Lowers entry `index` from the fill value to `value`, as setPruning does;
// false when another thread reached it first.
bool claim_entry(uint8_t* table, uint32_t index, int value) {
    const bool high = index & 1U;
    const auto mask = static_cast<uint8_t>(high ? value * 16 + 15 : value + 240);
    const uint8_t old =
        std::atomic_ref(table[index >> 1]).fetch_and(mask, std::memory_order_relaxed);
    return ((high ? old >> 4 : old) & 0x0F) == UNFILLED;
}

// Breadth-first fill of a nibble table from entry 0. The entries found at
// depth d are marked in a bitmap, one bit per entry. Each pass reaches the
// entries of depth d + 1 either forwards (every marked entry lowers its
// unfilled successors) or, once fewer entries are left unfilled than were
// found at depth d, backwards (every unfilled entry with a marked successor
// takes d + 1). Both give the same table, since the inverse of every move is
// in the move set, and so does any order of the slices: an entry is written
// only from 15 to d + 1. A pass that reaches nothing new ends the fill.
template <typename Successors>
class PruningFill {
  public:
    PruningFill(std::span<uint8_t> table, uint32_t entries, Successors successors)
        : table_(table),
          entries_(entries),
          successors_(successors),
          words_((entries + kWordBits - 1) / kWordBits) {}

    std::size_t next_step() {
        if (depth_ < 0) {
            std::fill(table_.begin(), table_.end(), uint8_t{255});
            table_[0] = 240;
            found_.assign(words_, 0);
            next_.assign(words_, 0);
            found_[0] = 1;
            filled_ = 1;
            lastFound_ = 1;
            depth_ = 0;
        } else {
            const uint32_t reached = reached_.load(std::memory_order_relaxed);
            if (reached == 0) return 0;
            filled_ += reached;
            lastFound_ = reached;
            ++depth_;
            std::swap(found_, next_);
            std::fill(next_.begin(), next_.end(), uint64_t{0});
        }
        if (filled_ >= entries_ || depth_ >= MAX_DEPTH) return 0;
        backwards_ = entries_ - filled_ < lastFound_;
        reached_.store(0, std::memory_order_relaxed);
        return (words_ + kWordsPerSlice - 1) / kWordsPerSlice;
    }

    void run_slice(std::size_t slice) {
        uint8_t* data = table_.data();
        const int depth = depth_;
        const std::size_t firstWord = slice * kWordsPerSlice;
        const std::size_t lastWord = std::min(words_, firstWord + kWordsPerSlice);
        uint32_t count = 0;
        if (backwards_) {
            const auto first = static_cast<uint32_t>(firstWord * kWordBits);
            const auto last =
                static_cast<uint32_t>(std::min<std::size_t>(entries_, lastWord * kWordBits));
            for (uint32_t i = first; i < last; ++i) {
                if (load_entry(data, i) != UNFILLED) continue;
                if (successors_.visit(i, [&](uint32_t j) { return is_found(j); })) {
                    (void)claim_entry(data, i, depth + 1);
                    mark_next(i);
                    ++count;
                }
            }
        } else {
            for (std::size_t w = firstWord; w < lastWord; ++w) {
                for (uint64_t bits = found_[w]; bits != 0; bits &= bits - 1) {
                    const auto i = static_cast<uint32_t>(w * kWordBits + std::countr_zero(bits));
                    successors_.visit(i, [&](uint32_t j) {
                        if (load_entry(data, j) == UNFILLED && claim_entry(data, j, depth + 1)) {
                            mark_next(j);
                            ++count;
                        }
                        return false;
                    });
                }
            }
        }
        reached_.fetch_add(count, std::memory_order_relaxed);
    }

  private:
    static constexpr std::size_t kWordBits = 64;
    // Bitmap words handled by one slice (4096 entries; whole words, so no
    // table byte is shared between two slices).
    static constexpr std::size_t kWordsPerSlice = 64;

    // found_ is only read during a pass.
    [[nodiscard]] bool is_found(uint32_t i) const {
        return (found_[i / kWordBits] >> (i % kWordBits)) & 1U;
    }
    void mark_next(uint32_t i) {
        std::atomic_ref(next_[i / kWordBits])
            .fetch_or(uint64_t{1} << (i % kWordBits), std::memory_order_relaxed);
    }

    std::span<uint8_t> table_;
    uint32_t entries_;
    Successors successors_;
    std::size_t words_;
    uint32_t filled_ = 0;
    uint32_t lastFound_ = 0;  // entries found at depth_
    int depth_ = -1;          // -1 before the first step
    bool backwards_ = false;
    std::vector<uint64_t> found_;  // the entries at depth_
    std::vector<uint64_t> next_;   // the entries reached in the current pass
    std::atomic<uint32_t> reached_{0};
};

template <typename Successors>
TableBuild fill_build(std::span<uint8_t> table, uint32_t entries, Successors successors) {
    auto fill = std::make_shared<PruningFill<Successors>>(table, entries, successors);
    return {[fill] { return fill->next_step(); },
            [fill](std::size_t slice) { fill->run_slice(slice); }};
}

}  // namespace

TableBuild build_Slice_URFtoDLF_Parity_Prun(SolverTables& t) {
    return fill_build(t.Slice_URFtoDLF_Parity_Prun, N_SLICE_URFtoDLF_PARITY,
                      Phase2Successors{t.URFtoDLF_Move.data(), t.FRtoBR_Move.data()});
}

TableBuild build_Slice_URtoDF_Parity_Prun(SolverTables& t) {
    return fill_build(t.Slice_URtoDF_Parity_Prun, N_SLICE_URtoDF_PARITY,
                      Phase2Successors{t.URtoDF_Move.data(), t.FRtoBR_Move.data()});
}

TableBuild build_Slice_Twist_Prun(SolverTables& t) {
    return fill_build(t.Slice_Twist_Prun, N_SLICE_TWIST,
                      Phase1Successors{t.twistMove.data(), t.FRtoBR_Move.data()});
}

TableBuild build_Slice_Flip_Prun(SolverTables& t) {
    return fill_build(t.Slice_Flip_Prun, N_SLICE_FLIP,
                      Phase1Successors{t.flipMove.data(), t.FRtoBR_Move.data()});
}

}  // namespace kelvaro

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

// Breadth-first fill of a nibble table from entry 0. The passes work on
// bitmaps of one bit per entry: `visited` (entries whose depth is known),
// `found` (the entries at depth d, those first visited in the last pass).
// Pass d reaches the entries of depth d + 1 either forwards (every found
// entry visits its unvisited successors) or, once fewer entries are left
// unvisited than were found, backwards (every unvisited entry with a found
// successor is visited). Both give the same depths, since the inverse of
// every move is in the move set, and so does any order of the slices. Each
// slice owns a range of whole bitmap words and writes the depths of its own
// found entries into the table; nothing else writes or reads the table while
// it is filled. A pass that reaches nothing new ends the fill.
template <typename Successors>
class PruningFill {
  public:
    PruningFill(std::span<uint8_t> table, uint32_t entries, Successors successors)
        : table_(table),
          entries_(entries),
          successors_(successors),
          words_((entries + kWordBits - 1) / kWordBits),
          slices_((words_ + kWordsPerSlice - 1) / kWordsPerSlice) {}

    std::size_t next_step() {
        if (stage_ == Stage::Done) return 0;
        if (stage_ == Stage::WriteLast) {
            stage_ = Stage::Done;
            return 0;
        }
        if (depth_ < 0) {
            std::fill(table_.begin(), table_.end(), uint8_t{255});
            visited_.assign(words_, 0);
            visited_[0] = 1;
            before_ = visited_;
            found_ = visited_;
            filled_ = 1;
            lastFound_ = 1;
            depth_ = 0;
        } else {
            uint32_t reached = 0;
            for (std::size_t w = 0; w < words_; ++w) {
                found_[w] = visited_[w] & ~before_[w];
                before_[w] = visited_[w];
                reached += static_cast<uint32_t>(std::popcount(found_[w]));
            }
            filled_ += reached;
            lastFound_ = reached;
            ++depth_;
        }
        if (filled_ >= entries_ || depth_ >= MAX_DEPTH || lastFound_ == 0) {
            stage_ = Stage::WriteLast;  // only the depths of the last found entries
        } else {
            stage_ = Stage::Pass;
            backwards_ = entries_ - filled_ < lastFound_;
        }
        return slices_;
    }

    void run_slice(std::size_t slice) {
        const std::size_t firstWord = slice * kWordsPerSlice;
        const std::size_t lastWord = std::min(words_, firstWord + kWordsPerSlice);
        write_found_depths(firstWord, lastWord);
        if (stage_ != Stage::Pass) return;
        if (backwards_) {
            for (std::size_t w = firstWord; w < lastWord; ++w) {
                for (uint64_t bits = ~visited_[w] & valid_bits(w); bits != 0; bits &= bits - 1) {
                    const auto i = static_cast<uint32_t>(w * kWordBits + std::countr_zero(bits));
                    if (successors_.visit(i, [&](uint32_t j) { return is_set(found_, j); }))
                        std::atomic_ref(visited_[w])
                            .fetch_or(bits & -bits, std::memory_order_relaxed);
                }
            }
            return;
        }
        for (std::size_t w = firstWord; w < lastWord; ++w) {
            for (uint64_t bits = found_[w]; bits != 0; bits &= bits - 1) {
                const auto i = static_cast<uint32_t>(w * kWordBits + std::countr_zero(bits));
                successors_.visit(i, [&](uint32_t j) {
                    std::atomic_ref word(visited_[j / kWordBits]);
                    const uint64_t bit = uint64_t{1} << (j % kWordBits);
                    if (!(word.load(std::memory_order_relaxed) & bit))
                        word.fetch_or(bit, std::memory_order_relaxed);
                    return false;
                });
            }
        }
    }

  private:
    enum class Stage : uint8_t { Pass, WriteLast, Done };
    static constexpr std::size_t kWordBits = 64;
    // Bitmap words handled by one slice (4096 entries, so no table byte is
    // shared between two slices).
    static constexpr std::size_t kWordsPerSlice = 64;

    [[nodiscard]] static bool is_set(const std::vector<uint64_t>& bitmap, uint32_t i) {
        return (bitmap[i / kWordBits] >> (i % kWordBits)) & 1U;
    }
    // The bits of word w that stand for entries.
    [[nodiscard]] uint64_t valid_bits(std::size_t w) const {
        const std::size_t past = entries_ - w * kWordBits;
        return past >= kWordBits ? ~uint64_t{0} : (uint64_t{1} << past) - 1;
    }
    void write_found_depths(std::size_t firstWord, std::size_t lastWord) {
        for (std::size_t w = firstWord; w < lastWord; ++w) {
            for (uint64_t bits = found_[w]; bits != 0; bits &= bits - 1) {
                const auto i = static_cast<uint32_t>(w * kWordBits + std::countr_zero(bits));
                uint8_t& byte = table_[i >> 1];
                byte = (i & 1U) ? static_cast<uint8_t>((byte & 0x0F) | (depth_ << 4))
                                : static_cast<uint8_t>((byte & 0xF0) | depth_);
            }
        }
    }

    std::span<uint8_t> table_;
    uint32_t entries_;
    Successors successors_;
    std::size_t words_;
    std::size_t slices_;
    uint32_t filled_ = 0;
    uint32_t lastFound_ = 0;  // entries found at depth_
    int depth_ = -1;          // -1 before the first step
    Stage stage_ = Stage::Pass;
    bool backwards_ = false;
    std::vector<uint64_t> visited_;  // entries whose depth is known
    std::vector<uint64_t> before_;   // visited_ before the current pass
    std::vector<uint64_t> found_;    // the entries at depth_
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

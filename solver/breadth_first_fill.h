// The breadth-first fill of a distance table: every entry gets its distance
// from entry 0 (and the entries equivalent to it), level by level, in
// parallel steps over slices of entries on the table workers. What differs
// from table to table is passed in: the entry format (how a depth is stored)
// and the space (which entries there are, where each move leads, which
// entries stand for the same position). Everything is a template, so the
// loops over the entries of a slice are compiled for each table with its
// neighbours inlined. A space is declared in an unnamed namespace of the
// file that fills its table, so that the fill is compiled there only, with
// that file's options (sanitizer builds leave the acceleration tables' fills
// uninstrumented).
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "portable.h"
#include "table_build.h"
#include "table_workers.h"

namespace kelvaro {

// ---- Entry formats ----
// Each keeps BITS-bit entries, the first entry of a byte in its low bits;
// the all-ones value marks an entry not reached (yet). code(d) is what an
// entry at depth d holds, MAX_DEPTH the last depth it can hold.

// The depth itself, four bits: depths up to 14, and 15 for farther entries.
struct NibbleDepth {
    static constexpr unsigned BITS = 4;
    static constexpr unsigned MAX_DEPTH = 14;
    [[nodiscard]] static constexpr unsigned code(unsigned depth) { return depth; }
};

// The depth mod 3, two bits: any depth.
struct Mod3Depth {
    static constexpr unsigned BITS = 2;
    static constexpr unsigned MAX_DEPTH = std::numeric_limits<unsigned>::max();
    [[nodiscard]] static constexpr unsigned code(unsigned depth) { return depth % 3; }
};

// Writes the entries of a table in `Format`: while the table is filled, each
// slice of a step writes only the bytes of its own entries, and nothing
// reads them.
template <typename Format>
class PackedEntries {
  public:
    static constexpr unsigned BITS = Format::BITS;
    static constexpr unsigned PER_BYTE = 8 / BITS;
    static constexpr unsigned UNREACHED = (1U << BITS) - 1;

    [[nodiscard]] static constexpr std::size_t bytes(std::size_t entries) {
        return (entries + PER_BYTE - 1) / PER_BYTE;
    }

    explicit PackedEntries(std::span<uint8_t> data) : data_(data) {}

    // Entry i, which holds UNREACHED, gets v.
    void put(std::size_t i, unsigned v) {
        uint8_t& byte = data_[i / PER_BYTE];
        byte = static_cast<uint8_t>(byte & ~((UNREACHED ^ v) << shift(i)));
    }

  private:
    [[nodiscard]] static unsigned shift(std::size_t i) {
        return static_cast<unsigned>(i % PER_BYTE) * BITS;
    }

    std::span<uint8_t> data_;
};

// One bit per entry, tested and set atomically word by word.
class EntryBits {
  public:
    explicit EntryBits(std::size_t entries)
        : words_(make_unique_for_overwrite<uint64_t[]>((entries + 63) / 64)) {}

    [[nodiscard]] uint64_t word(std::size_t w) const { return relaxed_load(words_[w]); }
    void store(std::size_t w, uint64_t bits) { relaxed_store(words_[w], bits); }
    [[nodiscard]] bool test(std::size_t i) const { return (word(i / 64) >> (i % 64)) & 1U; }
    void set(std::size_t i) { relaxed_fetch_or(words_[i / 64], uint64_t{1} << (i % 64)); }

  private:
    std::unique_ptr<uint64_t[]> words_;
};

// ---- Spaces ----
// A space is a table's part of the fill:
//   std::size_t entries() const;
//   neighbors(i, f) const: calls f(j) for the entry j after each move from
//     entry i, in a fixed order, until f returns true;
//   equivalents(i, f) const: calls f(k) for the other entries k that stand
//     for the same position as entry i (a class representative fixed by a
//     symmetry, in a table reduced by symmetry).
// Every move's inverse must be a move too (both directions of a pass need
// it), and equivalent entries must have equivalent neighbours.

// The equivalents of a space without symmetry reduction.
struct NoEquivalents {
    template <typename F>
    void equivalents(std::size_t, F&&) const {}
};

// ---- The fill ----

// The fill keeps three bitmaps beside the table: `visited` (the entries
// reached so far), `before` (those reached before the last pass) and
// `found` (those at the depth d of the last pass). Pass d reaches depth
// d + 1 forwards (every found entry visits its unvisited neighbours) while
// many entries are left, backwards (every unvisited entry with a found
// neighbour is visited) once fewer are left than were found. Both give the
// same depths, since every move's inverse is a move, and so does any order
// of the slices. Between two passes the new depth is settled: the entries
// visited but not before are the new found ones. Each slice of a pass first
// writes the depth of its own found entries into the table; a last step
// writes those of the last depth. The fill ends after a pass that reaches
// nothing, at the format's last depth, or once every entry is reached.
// Nothing else may read or write the table while it is filled.
template <typename Format, typename Space>
class BreadthFirstFill {
  public:
    // `table` holds PackedEntries<Format>::bytes(space.entries()) bytes; a
    // slice is `sliceEntries` entries (rounded up to whole bitmap words).
    BreadthFirstFill(std::span<uint8_t> table, Space space, std::size_t sliceEntries)
        : bytes_(table),
          table_(table),
          space_(std::move(space)),
          entries_(space_.entries()),
          words_((entries_ + 63) / 64),
          sliceWords_((sliceEntries + 63) / 64),
          slices_((words_ + sliceWords_ - 1) / sliceWords_),
          visited_(entries_),
          before_(entries_),
          found_(entries_) {}

    // Prepares the next step and returns its number of slices; 0 once the
    // table is complete. The steps clear the table and the bitmaps, then
    // make the passes from depth 0, each after the settling of its depth,
    // and write the last depth; a small table is cleared and settled here.
    std::size_t next_step() {
        lastReached_ = 0;
        switch (stage_) {
            case Stage::Start:
                stage_ = Stage::Clear;
                if (words_ > HERE_WORDS) return slices_;
                for (std::size_t slice = 0; slice < slices_; ++slice) run_slice(slice);
                [[fallthrough]];
            case Stage::Clear:
                mark(0);
                return settle();
            case Stage::Pass:
                ++depth_;
                return settle();
            case Stage::Settle:
                return settled();
            case Stage::Write:
                stage_ = Stage::Done;
                return 0;
            case Stage::Done:
                break;
        }
        return 0;
    }

    // Runs one slice of the current step.
    void run_slice(std::size_t slice) {
        const std::size_t firstWord = slice * sliceWords_;
        const std::size_t endWord = std::min(words_, firstWord + sliceWords_);
        switch (stage_) {
            case Stage::Clear: {
                const std::size_t from = firstWord * 64 / PER_BYTE;
                const std::span<uint8_t> bytes = bytes_.subspan(
                    from, std::min(sliceWords_ * 64 / PER_BYTE, bytes_.size() - from));
                std::fill(bytes.begin(), bytes.end(), uint8_t{0xFF});
                for (std::size_t w = firstWord; w < endWord; ++w) {
                    visited_.store(w, 0);
                    before_.store(w, 0);
                }
                return;
            }
            case Stage::Settle:
                settle_words(firstWord, endWord);
                return;
            case Stage::Pass:
                write_found(firstWord, endWord);
                if (backwards_)
                    pass_backwards(firstWord, endWord);
                else
                    pass_forwards(firstWord, endWord);
                return;
            case Stage::Write:
                write_found(firstWord, endWord);
                return;
            case Stage::Start:
            case Stage::Done:
                return;
        }
    }

    // The entries that the last step reached (0 after a clearing or writing
    // step).
    [[nodiscard]] std::size_t last_reached() const { return lastReached_; }

  private:
    enum class Stage : uint8_t { Start, Clear, Settle, Pass, Write, Done };
    static constexpr unsigned PER_BYTE = PackedEntries<Format>::PER_BYTE;
    // A table of up to this many bitmap words is cleared and settled on the
    // calling thread, in less time than a round of the workers takes.
    static constexpr std::size_t HERE_WORDS = std::size_t{1} << 15;

    template <typename F>
    static void for_each_bit(std::size_t w, uint64_t bits, F&& f) {
        for (; bits != 0; bits &= bits - 1)
            f(w * 64 + static_cast<unsigned>(std::countr_zero(bits)));
    }
    // Visits entry i and its equivalents.
    void mark(std::size_t i) {
        visited_.set(i);
        space_.equivalents(i, [&](std::size_t k) {
            if (!visited_.test(k)) visited_.set(k);
        });
    }
    // The bits of word w that stand for entries.
    [[nodiscard]] uint64_t valid_bits(std::size_t w) const {
        const std::size_t past = entries_ - w * 64;
        return past >= 64 ? ~uint64_t{0} : (uint64_t{1} << past) - 1;
    }

    // Settles depth_ here or returns the step that does.
    std::size_t settle() {
        if (words_ > HERE_WORDS) {
            stage_ = Stage::Settle;
            return slices_;
        }
        settle_words(0, words_);
        return settled();
    }
    void settle_words(std::size_t firstWord, std::size_t endWord) {
        std::size_t n = 0;
        for (std::size_t w = firstWord; w < endWord; ++w) {
            const uint64_t now = visited_.word(w);
            const uint64_t bits = now & ~before_.word(w);
            found_.store(w, bits);
            before_.store(w, now);
            n += static_cast<std::size_t>(std::popcount(bits));
        }
        settledCount_.fetch_add(n, std::memory_order_relaxed);
    }
    // After the settling of depth_: the pass from it, the last writes, or
    // the end.
    std::size_t settled() {
        lastReached_ = settledCount_.exchange(0, std::memory_order_relaxed);
        reached_ += lastReached_;
        if (lastReached_ == 0) {
            stage_ = Stage::Done;
            return 0;
        }
        if (depth_ >= Format::MAX_DEPTH || reached_ >= entries_) {
            stage_ = Stage::Write;
            return slices_;
        }
        backwards_ = entries_ - reached_ < lastReached_;
        stage_ = Stage::Pass;
        return slices_;
    }

    void write_found(std::size_t firstWord, std::size_t endWord) {
        const unsigned code = Format::code(depth_);
        for (std::size_t w = firstWord; w < endWord; ++w)
            for_each_bit(w, found_.word(w), [&](std::size_t i) { table_.put(i, code); });
    }
    void pass_forwards(std::size_t firstWord, std::size_t endWord) {
        for (std::size_t w = firstWord; w < endWord; ++w) {
            for_each_bit(w, found_.word(w), [&](std::size_t i) {
                space_.neighbors(i, [&](std::size_t j) {
                    if (!visited_.test(j)) mark(j);
                    return false;
                });
            });
        }
    }
    void pass_backwards(std::size_t firstWord, std::size_t endWord) {
        for (std::size_t w = firstWord; w < endWord; ++w) {
            for_each_bit(w, ~visited_.word(w) & valid_bits(w), [&](std::size_t i) {
                // Skips an entry visited since its word was read (as an
                // equivalent of another).
                if (visited_.test(i)) return;
                space_.neighbors(i, [&](std::size_t j) {
                    if (!found_.test(j)) return false;
                    mark(i);
                    return true;
                });
            });
        }
    }

    std::span<uint8_t> bytes_;
    PackedEntries<Format> table_;
    Space space_;
    std::size_t entries_;
    std::size_t words_;       // bitmap words
    std::size_t sliceWords_;  // bitmap words of a slice
    std::size_t slices_;
    EntryBits visited_;
    EntryBits before_;
    EntryBits found_;
    std::size_t reached_ = 0;                   // entries settled so far
    std::size_t lastReached_ = 0;               // entries settled by the last step
    std::atomic<std::size_t> settledCount_{0};  // entries of the depth being settled
    unsigned depth_ = 0;                        // the depth of the found entries
    Stage stage_ = Stage::Start;
    bool backwards_ = false;
};

// The fill as the steps of a table build, to run beside other builds.
template <typename Format, typename Space>
[[nodiscard]] TableBuild fill_steps(std::span<uint8_t> table, Space space,
                                    std::size_t sliceEntries) {
    const auto fill =
        std::make_shared<BreadthFirstFill<Format, Space>>(table, std::move(space), sliceEntries);
    return {[fill] { return fill->next_step(); },
            [fill](std::size_t slice) { fill->run_slice(slice); }};
}

// Runs the whole fill on `workers`, calling on_step(reached) after each step
// that reached entries, with their number.
template <typename Format, typename Space, typename OnStep>
void fill_table(std::span<uint8_t> table, Space space, std::size_t sliceEntries,
                TableWorkers& workers, OnStep&& on_step) {
    BreadthFirstFill<Format, Space> fill(table, std::move(space), sliceEntries);
    for (;;) {
        const std::size_t slices = fill.next_step();
        if (fill.last_reached() != 0) on_step(fill.last_reached());
        if (slices == 0) return;
        workers.parallel_for(slices, [&](std::size_t slice) { fill.run_slice(slice); });
    }
}

}  // namespace kelvaro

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

// The entries of a table in `Format` while it is filled. They are read and
// changed atomically byte by byte, so slices of a pass may run side by side:
// an entry only ever changes from UNREACHED to the code of its depth.
template <typename Format>
class PackedEntries {
  public:
    static constexpr unsigned BITS = Format::BITS;
    static constexpr unsigned PER_BYTE = 8 / BITS;
    static constexpr unsigned UNREACHED = (1U << BITS) - 1;
    // Entries are looked for 64 bits at a time.
    static constexpr unsigned PER_GROUP = 64 / BITS;

    [[nodiscard]] static constexpr std::size_t bytes(std::size_t entries) {
        return (entries + PER_BYTE - 1) / PER_BYTE;
    }

    explicit PackedEntries(std::span<uint8_t> data) : data_(data) {}

    [[nodiscard]] unsigned get(std::size_t i) const {
        return (byte(i / PER_BYTE) >> shift(i)) & UNREACHED;
    }
    // Sets an entry that holds UNREACHED (or already holds v); true when
    // this call changed it.
    bool set(std::size_t i, unsigned v) {
        const auto clear = static_cast<uint8_t>((UNREACHED ^ v) << shift(i));
        const uint8_t old = std::atomic_ref<uint8_t>(data_[i / PER_BYTE])
                                .fetch_and(static_cast<uint8_t>(~clear), std::memory_order_relaxed);
        return ((old >> shift(i)) & UNREACHED) == UNREACHED;
    }

    // Calls f(i) for every entry i in [first, end) that holds v, in
    // ascending order; `first` is a multiple of PER_GROUP. An entry counts as
    // holding v if it did when its group of PER_GROUP entries was read.
    template <typename F>
    void for_each_holding(std::size_t first, std::size_t end, unsigned v, F&& f) const {
        constexpr uint64_t LOW = ~uint64_t{0} / UNREACHED;  // the lowest bit of every entry
        const uint64_t pattern = LOW * v;
        for (std::size_t base = first; base < end; base += PER_GROUP) {
            // All ones in the entries that hold v; the lowest bit of each of
            // those is then kept.
            const uint64_t same = ~(group(base / PER_GROUP) ^ pattern);
            uint64_t hits = same;
            for (unsigned b = 1; b < BITS; ++b) hits &= same >> b;
            hits &= LOW;
            if (end - base < PER_GROUP) hits &= (uint64_t{1} << ((end - base) * BITS)) - 1;
            for (; hits != 0; hits &= hits - 1)
                f(base + static_cast<unsigned>(std::countr_zero(hits)) / BITS);
        }
    }

  private:
    [[nodiscard]] static unsigned shift(std::size_t i) {
        return static_cast<unsigned>(i % PER_BYTE) * BITS;
    }
    [[nodiscard]] uint8_t byte(std::size_t b) const {
        return std::atomic_ref<uint8_t>(data_[b]).load(std::memory_order_relaxed);
    }
    // The 64 bits of entries from g * PER_GROUP on, the first in the low
    // bits; past the table's end, zeros.
    [[nodiscard]] uint64_t group(std::size_t g) const {
        const std::size_t from = g * 8;
        uint64_t word = 0;
        if (from + 8 <= data_.size()) {
            // Spelt out: compilers keep a loop of atomic loads.
            word = [&]<std::size_t... K>(std::index_sequence<K...>) {
                return ((uint64_t{byte(from + K)} << (8 * K)) | ...);
            }
            (std::make_index_sequence<8>{});
        } else {
            for (std::size_t k = 0; from + k < data_.size(); ++k)
                word |= uint64_t{byte(from + k)} << (8 * k);
        }
        return word;
    }

    std::span<uint8_t> data_;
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

// Pass d reaches depth d + 1 forwards (each entry at depth d sets its
// unreached neighbours) while many entries are left, backwards (each
// unreached entry with a neighbour at depth d is set) once fewer are left
// than were just reached. In the backwards pass a neighbour holding the code
// of d is at depth d exactly, even in a mod-3 table: an unreached entry is at
// least d + 1 away, so its neighbours are at least d away, and those reached
// are at most d away. Neither the order of the slices nor the direction
// changes the result. The fill ends after a pass that reaches nothing, after
// the pass that reaches the format's last depth, or once every entry is
// reached. Nothing else may read or write the table while it is filled.
template <typename Format, typename Space>
class BreadthFirstFill {
  public:
    // `table` holds PackedEntries<Format>::bytes(space.entries()) bytes; a
    // slice is `sliceEntries` entries (rounded up to whole groups).
    BreadthFirstFill(std::span<uint8_t> table, Space space, std::size_t sliceEntries)
        : bytes_(table),
          table_(table),
          space_(std::move(space)),
          entries_(space_.entries()),
          sliceEntries_((sliceEntries + PER_GROUP - 1) / PER_GROUP * PER_GROUP),
          slices_((entries_ + sliceEntries_ - 1) / sliceEntries_) {}

    // Prepares the next step and returns its number of slices; 0 once the
    // table is complete. The first step clears the table; the next sets
    // entry 0, and each after it is a pass.
    std::size_t next_step() {
        switch (stage_) {
            case Stage::Start:
                stage_ = Stage::Clear;
                return slices_;
            case Stage::Clear:
                stage_ = Stage::Pass;
                lastReached_ = mark(table_, space_, 0, Format::code(0));
                break;
            case Stage::Pass:
                lastReached_ = found_.exchange(0, std::memory_order_relaxed);
                ++depth_;
                break;
            case Stage::Done:
                return 0;
        }
        reached_ += lastReached_;
        if (lastReached_ == 0 || depth_ >= Format::MAX_DEPTH || reached_ >= entries_) {
            stage_ = Stage::Done;
            return 0;
        }
        backwards_ = entries_ - reached_ < lastReached_;
        here_ = Format::code(depth_);
        next_ = Format::code(depth_ + 1);
        return slices_;
    }

    // Runs one slice of the current step.
    void run_slice(std::size_t slice) {
        if (stage_ == Stage::Clear) {
            const std::size_t sliceBytes = sliceEntries_ / PackedEntries<Format>::PER_BYTE;
            const std::size_t from = slice * sliceBytes;
            std::ranges::fill(bytes_.subspan(from, std::min(sliceBytes, bytes_.size() - from)),
                              uint8_t{0xFF});
            return;
        }
        const std::size_t first = slice * sliceEntries_;
        const std::size_t end = std::min(entries_, first + sliceEntries_);
        // Locals, so that the compiler keeps them in registers across the
        // atomic operations.
        PackedEntries<Format> table = table_;
        const unsigned here = here_;
        const unsigned next = next_;
        std::size_t n = 0;
        if (backwards_) {
            table.for_each_holding(first, end, UNREACHED, [&](std::size_t i) {
                // Skips an entry set since its group was read (as an
                // equivalent of another).
                if (table.get(i) != UNREACHED) return;
                space_.neighbors(i, [&](std::size_t j) {
                    if (table.get(j) != here) return false;
                    n += mark(table, space_, i, next);
                    return true;
                });
            });
        } else {
            table.for_each_holding(first, end, here, [&](std::size_t i) {
                space_.neighbors(i, [&](std::size_t j) {
                    if (table.get(j) == UNREACHED) n += mark(table, space_, j, next);
                    return false;
                });
            });
        }
        found_.fetch_add(n, std::memory_order_relaxed);
    }

    // The entries that the last step reached: 0 for the clearing, entry 0
    // and its equivalents for the next.
    [[nodiscard]] std::size_t last_reached() const { return lastReached_; }

  private:
    enum class Stage : uint8_t { Start, Clear, Pass, Done };
    static constexpr unsigned UNREACHED = PackedEntries<Format>::UNREACHED;
    static constexpr unsigned PER_GROUP = PackedEntries<Format>::PER_GROUP;

    // Sets entry i and its equivalents to v; returns how many this call set.
    static std::size_t mark(PackedEntries<Format>& table, const Space& space, std::size_t i,
                            unsigned v) {
        std::size_t n = table.set(i, v) ? 1 : 0;
        space.equivalents(i, [&](std::size_t k) {
            if (table.get(k) == UNREACHED && table.set(k, v)) ++n;
        });
        return n;
    }

    std::span<uint8_t> bytes_;
    PackedEntries<Format> table_;
    Space space_;
    std::size_t entries_;
    std::size_t sliceEntries_;
    std::size_t slices_;
    std::size_t reached_ = 0;            // entries set so far
    std::size_t lastReached_ = 0;        // entries set by the last step
    std::atomic<std::size_t> found_{0};  // entries set by the current pass
    unsigned depth_ = 0;  // the depth of the entries that the current pass starts from
    unsigned here_ = 0;   // code(depth_)
    unsigned next_ = 0;   // code(depth_ + 1)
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
// with the entries it reached.
template <typename Format, typename Space, typename OnStep>
void fill_table(std::span<uint8_t> table, Space space, std::size_t sliceEntries,
                TableWorkers& workers, OnStep&& on_step) {
    BreadthFirstFill<Format, Space> fill(table, std::move(space), sliceEntries);
    for (;;) {
        const std::size_t slices = fill.next_step();
        on_step(fill.last_reached());
        if (slices == 0) return;
        workers.parallel_for(slices, [&](std::size_t slice) { fill.run_slice(slice); });
    }
}

}  // namespace kelvaro

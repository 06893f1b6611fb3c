// A breadth-first fill of a distance table done in the table itself, with
// no memory beside it: two-bit entries (the first entry of a byte in its
// low bits) holding the band of the distance (BandCode); the all-ones code
// marks an entry not reached yet.
//
// Pass d reaches depth d + 1. Forwards (while few entries are reached),
// each entry coded as depth d visits its unreached neighbours; with codes
// mod 3, entries of depths d - 3, d - 6, ... share the code, but their
// neighbours are all reached, so they only cost the reading. Backwards (once
// the entries left are fewer than those found at depth d), each unreached
// entry looks for a neighbour coded as depth d, which can only be at depth
// d, since an unreached entry is farther than d and neighbours differ by at
// most one. Entries are set by an atomic AND of their byte, so a pass runs
// on all workers at once and each entry is counted by the one that set it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>

#include "solver/portable.h"
#include "solver/table_workers.h"

namespace kelvaro {

// Bands of the distance, four entries a byte: 0 for at most `floor` moves,
// 1 and 2 for floor + 1 and floor + 2, 3 (never reached) for more. Up to
// the floor the fill codes the depths mod 3, shifted so that the floor's
// code is 0; before the pass that reaches floor + 1, every entry reached is
// merged into code 0, and that pass goes out from all of them (the
// neighbours of the nearer ones are all reached already).
struct BandCode {
    static constexpr unsigned BITS = 2;
    static constexpr unsigned UNREACHED = 3;
    unsigned floor = 0;
    [[nodiscard]] constexpr unsigned code(unsigned depth) const {
        return depth <= floor ? (depth + 3 - floor % 3) % 3 : depth - floor;
    }
    [[nodiscard]] constexpr unsigned last_depth() const { return floor + 2; }
    [[nodiscard]] constexpr unsigned merge_depth() const { return floor; }
};

// Entry i of a table of `Code` entries.
template <typename Code>
[[nodiscard]] inline unsigned table_code(const uint8_t* table, uint64_t i) {
    constexpr unsigned PER_BYTE = 8 / Code::BITS;
    return (table[i / PER_BYTE] >> ((i % PER_BYTE) * Code::BITS)) & Code::UNREACHED;
}

// A space, as for the other fills:
//   uint64_t entries() const;
//   neighbors(i, f) const: f(j) for the entry after each move, until f is true;
//   equivalents(i, f) const: f(k) for the other entries standing for entry i.
template <typename Code, typename Space>
class InPlaceFill {
  public:
    static constexpr unsigned PER_BYTE = 8 / Code::BITS;

    InPlaceFill(std::span<uint8_t> table, const Space& space, Code codes = {})
        : table_(table), space_(space), codes_(codes) {}

    // Fills the table with the distances from entry `start` on `workers`,
    // calling on_reached(n) on this thread with the entries reached since
    // its last call.
    void run(uint64_t start, TableWorkers& workers,
             const std::function<void(uint64_t)>& on_reached) {
        const std::size_t chunks = (table_.size() + CHUNK_BYTES - 1) / CHUNK_BYTES;
        workers.parallel_for(chunks, [&](std::size_t k) {
            const std::size_t from = k * CHUNK_BYTES;
            std::memset(table_.data() + from, 0xFF, std::min(CHUNK_BYTES, table_.size() - from));
        });
        const uint64_t entries = space_.entries();
        uint64_t found = 1 + set_with_equivalents(start, codes_.code(0));
        uint64_t reached = found;
        on_reached(found);
        const std::size_t round = std::max<std::size_t>(workers.size() * 4, 16);
        for (unsigned depth = 0; reached < entries && depth < codes_.last_depth(); ++depth) {
            if (depth == codes_.merge_depth()) {
                workers.parallel_for(chunks, [&](std::size_t k) { merge_reached(k); });
                found = reached;
            }
            const bool backwards = entries - reached < found;
            const unsigned code = codes_.code(depth);
            const unsigned next = codes_.code(depth + 1);
            uint64_t pass = 0;
            for (std::size_t first = 0; first < chunks; first += round) {
                std::atomic<uint64_t> now{0};
                workers.parallel_for(std::min(round, chunks - first), [&](std::size_t k) {
                    const uint64_t n = backwards ? pass_backwards(first + k, code, next)
                                                 : pass_forwards(first + k, code, next);
                    now.fetch_add(n, std::memory_order_relaxed);
                });
                pass += now.load();
                on_reached(now.load());
            }
            if (pass == 0) break;
            reached += pass;
            found = pass;
        }
    }

  private:
    // Bytes a work item covers (a multiple of 8).
    static constexpr std::size_t CHUNK_BYTES = std::size_t{1} << 18;
    static constexpr uint64_t LOW_BITS =
        Code::BITS == 2 ? 0x5555555555555555ULL : 0x1111111111111111ULL;

    [[nodiscard]] unsigned get(uint64_t i) const {
        return (relaxed_load(table_[i / PER_BYTE]) >> ((i % PER_BYTE) * Code::BITS)) &
               Code::UNREACHED;
    }
    // Sets an unreached entry i to `code`; whether it was unreached.
    bool set(uint64_t i, unsigned code) {
        const auto shift = static_cast<unsigned>(i % PER_BYTE) * Code::BITS;
        const auto mask = static_cast<uint8_t>(~((Code::UNREACHED ^ code) << shift));
        const uint8_t before = relaxed_fetch_and(table_[i / PER_BYTE], mask);
        return ((before >> shift) & Code::UNREACHED) == Code::UNREACHED;
    }
    // Sets the unreached equivalents of entry i (and i itself, uncounted);
    // how many of the equivalents.
    uint64_t set_with_equivalents(uint64_t i, unsigned code) {
        uint64_t n = 0;
        (void)set(i, code);
        space_.equivalents(i, [&](uint64_t k) { n += set(k, code) ? 1 : 0; });
        return n;
    }
    // Sets every reached entry of chunk k to code 0 (two-bit codes).
    void merge_reached(std::size_t k) {
        static_assert(Code::BITS == 2);
        const std::size_t from = k * CHUNK_BYTES;
        const std::size_t end = std::min(table_.size(), from + CHUNK_BYTES);
        for (std::size_t b = from; b < end; ++b) {
            const unsigned byte = table_[b];
            const unsigned unreached = byte & byte >> 1 & 0x55U;
            table_[b] = static_cast<uint8_t>(unreached * 3);
        }
    }
    // Calls f(i) for each entry of chunk k whose code is `code`.
    template <typename F>
    void for_each_coded(std::size_t k, unsigned code, F&& f) const {
        const uint64_t entries = space_.entries();
        const std::size_t from = k * CHUNK_BYTES;
        const std::size_t end = std::min(table_.size(), from + CHUNK_BYTES);
        // Entries equal to `code` turn into all ones when XOR-ed with its
        // complement.
        const uint64_t pattern = LOW_BITS * (code ^ Code::UNREACHED);
        for (std::size_t b = from; b < end; b += 8) {
            uint64_t word = ~uint64_t{0};
            // Other workers may set entries of these bytes meanwhile: an
            // entry read before its change is looked at again through get().
            std::memcpy(&word, table_.data() + b, std::min<std::size_t>(8, end - b));
            uint64_t y = word ^ pattern;
            for (unsigned bit = 1; bit < Code::BITS; ++bit) y &= y >> 1;
            for (uint64_t match = y & LOW_BITS; match != 0; match &= match - 1) {
                const uint64_t i =
                    b * PER_BYTE + static_cast<unsigned>(__builtin_ctzll(match)) / Code::BITS;
                if (i >= entries) return;
                f(i);
            }
        }
    }
    uint64_t pass_forwards(std::size_t k, unsigned code, unsigned next) {
        uint64_t n = 0;
        for_each_coded(k, code, [&](uint64_t i) {
            space_.neighbors(i, [&](uint64_t j) {
                if (get(j) == Code::UNREACHED && set(j, next))
                    n += 1 + set_with_equivalents(j, next);
                return false;
            });
        });
        return n;
    }
    uint64_t pass_backwards(std::size_t k, unsigned code, unsigned next) {
        uint64_t n = 0;
        for_each_coded(k, Code::UNREACHED, [&](uint64_t i) {
            if (get(i) != Code::UNREACHED) return;  // set meanwhile as an equivalent
            space_.neighbors(i, [&](uint64_t j) {
                if (get(j) != code) return false;
                if (set(i, next)) n += 1 + set_with_equivalents(i, next);
                return true;
            });
        });
        return n;
    }

    std::span<uint8_t> table_;
    const Space& space_;
    Code codes_;
};

}  // namespace kelvaro

// The breadth-first fill on small spaces whose distances are known in closed
// form: a four-dimensional torus, one step along any axis per move, so that
// an entry's distance is the sum over the axes of min(v, side - v). A second
// copy of the torus is reachable only as the equivalents of the first.
#include "solver/breadth_first_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "solver/table_workers.h"

namespace kelvaro {
namespace {

// 4095 entries, so that they fill no whole byte or bitmap word at the end;
// distances up to 15, past the nibbles' last depth, and the fill turns
// backwards at depth 12, with entries of three depths left.
constexpr std::array<std::size_t, 4> SIDES{5, 7, 9, 13};
constexpr std::size_t LAYER = 5 * 7 * 9 * 13;

struct Torus {
    std::size_t copies = 1;

    [[nodiscard]] std::size_t entries() const { return copies * LAYER; }
    template <typename F>
    void neighbors(std::size_t i, F&& f) const {
        std::size_t unit = 1;
        for (const std::size_t side : SIDES) {
            const std::size_t v = i / unit % side;
            const std::size_t rest = i - v * unit;
            if (f(rest + (v + 1) % side * unit)) return;
            if (f(rest + (v + side - 1) % side * unit)) return;
            unit *= side;
        }
    }
    // Entry i of every other copy.
    template <typename F>
    void equivalents(std::size_t i, F&& f) const {
        for (std::size_t c = 0; c < copies; ++c)
            if (c != i / LAYER) f(c * LAYER + i % LAYER);
    }
};

// The torus without its copies' equivalence.
struct Unlinked : Torus, NoEquivalents {
    using NoEquivalents::equivalents;
};

std::size_t distance(std::size_t i) {
    std::size_t d = 0;
    std::size_t unit = 1;
    for (const std::size_t side : SIDES) {
        const std::size_t v = i % LAYER / unit % side;
        d += std::min(v, side - v);
        unit *= side;
    }
    return d;
}

struct Filled {
    std::vector<uint8_t> bytes;
    std::size_t reported = 0;  // the sum of the counts after the steps
};

// Fills on `threads` workers, as a table build's steps or in one call.
template <typename Format, typename Space>
Filled fill(const Space& space, std::size_t sliceEntries, unsigned threads, bool asSteps) {
    Filled out;
    out.bytes.assign(PackedEntries<Format>::bytes(space.entries()), 0x5A);
    TableWorkers workers(threads);
    if (asSteps) {
        const TableBuild build = fill_steps<Format>(std::span(out.bytes), space, sliceEntries);
        while (const std::size_t slices = build.next_step())
            workers.parallel_for(slices, build.run_slice);
    } else {
        fill_table<Format>(std::span(out.bytes), space, sliceEntries, workers,
                           [&](std::size_t reached) { out.reported += reached; });
    }
    return out;
}

template <typename Format>
unsigned entry(const std::vector<uint8_t>& bytes, std::size_t i) {
    constexpr unsigned PER_BYTE = PackedEntries<Format>::PER_BYTE;
    return (bytes[i / PER_BYTE] >> (i % PER_BYTE * Format::BITS)) & ((1U << Format::BITS) - 1);
}

// Every entry against its distance: the depth itself in nibbles up to 14 and
// 15 beyond, the depth mod 3 in two bits; unreached entries and the unused
// bits of the last byte hold all ones.
template <typename Format>
void expect_distances(const Filled& filled, std::size_t copies, bool linked) {
    constexpr unsigned UNREACHED = PackedEntries<Format>::UNREACHED;
    std::size_t reached = 0;
    for (std::size_t i = 0; i < copies * LAYER; ++i) {
        const std::size_t d = distance(i);
        const bool reachable = (linked || i < LAYER) && d <= Format::MAX_DEPTH;
        const unsigned expected = reachable ? Format::code(static_cast<unsigned>(d)) : UNREACHED;
        ASSERT_EQ(entry<Format>(filled.bytes, i), expected) << "entry " << i << ", distance " << d;
        if (reachable) ++reached;
    }
    constexpr unsigned PER_BYTE = PackedEntries<Format>::PER_BYTE;
    for (std::size_t i = copies * LAYER; i < filled.bytes.size() * PER_BYTE; ++i)
        EXPECT_EQ(entry<Format>(filled.bytes, i), UNREACHED) << "unused entry " << i;
    if (filled.reported != 0) {
        EXPECT_EQ(filled.reported, reached);
    }
}

template <typename Format>
void check_format() {
    // Slices of one word and of the whole table, on one thread and several,
    // run both ways.
    for (const std::size_t slice : {std::size_t{64}, std::size_t{1} << 16})
        for (const unsigned threads : {1U, 4U})
            for (const bool asSteps : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "slice " << slice << ", threads " << threads
                                                  << (asSteps ? ", as steps" : ", in one call"));
                expect_distances<Format>(fill<Format>(Torus{}, slice, threads, asSteps), 1, true);
                expect_distances<Format>(fill<Format>(Torus{2}, slice, threads, asSteps), 2, true);
                expect_distances<Format>(fill<Format>(Unlinked{{2}, {}}, slice, threads, asSteps),
                                         2, false);
            }
}

TEST(BreadthFirstFill, NibblesHoldTheDistancesUpToTheirLastDepth) {
    check_format<NibbleDepth>();
}

TEST(BreadthFirstFill, TwoBitEntriesHoldTheDistancesMod3) {
    check_format<Mod3Depth>();
}

}  // namespace
}  // namespace kelvaro

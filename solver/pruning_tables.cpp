#include "pruning_tables.h"

#include <algorithm>
#include <atomic>
#include <span>

namespace kelvaro {

namespace {

// Entries handled by one call of a worker; even, so that no byte is shared
// between two slices.
constexpr uint32_t kEntriesPerSlice = 16384;
static_assert(kEntriesPerSlice % 2 == 0);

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
            const uint32_t j = static_cast<uint32_t>(
                (N_SLICE_ORDER * coordRow[m] + sliceRow[m]) * 2 + parityRow[m]);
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
            const uint32_t j =
                static_cast<uint32_t>(N_SLICE * orientRow[m] + sliceRow[m] / N_SLICE_ORDER);
            if (visit(j)) return true;
        }
        return false;
    }
};

int load_entry(uint8_t* table, uint32_t index) {
    const uint8_t byte = std::atomic_ref(table[index >> 1]).load(std::memory_order_relaxed);
    return (index & 1U) ? (byte >> 4) : (byte & 0x0F);
}

// Lowers entry `index` from the fill value to `value`; false when another
// thread reached it first.
bool claim_entry(uint8_t* table, uint32_t index, int value) {
    const bool high = index & 1U;
    const auto mask = static_cast<uint8_t>(high ? value * 16 + 15 : value + 240);
    const uint8_t old =
        std::atomic_ref(table[index >> 1]).fetch_and(mask, std::memory_order_relaxed);
    return ((high ? old >> 4 : old) & 0x0F) == UNFILLED;
}

// Breadth-first fill over `entries` entries. Each pass reaches depth d + 1
// either forwards (every entry at depth d marks its unfilled successors) or,
// once fewer entries are left unfilled than were reached in the last pass,
// backwards (every unfilled entry with a successor at depth d takes d + 1).
// Both give the same table, since every move's inverse is in the move set,
// and so does any order of the slices: an entry is written only from 15 to
// d + 1. A pass that reaches nothing new ends the fill.
template <typename Successors>
void fill_pruning(std::span<uint8_t> table, uint32_t entries, const Successors& successors,
                  TableWorkers& workers) {
    std::fill(table.begin(), table.end(), uint8_t{255});
    table[0] = 240;
    uint8_t* data = table.data();
    uint32_t filled = 1;
    uint32_t lastReached = 1;
    const std::size_t slices = (entries + kEntriesPerSlice - 1) / kEntriesPerSlice;
    for (int depth = 0; filled < entries && depth < MAX_DEPTH; ++depth) {
        const bool backwards = entries - filled < lastReached;
        std::atomic<uint32_t> reached{0};
        workers.parallel_for(slices, [&](std::size_t slice) {
            const uint32_t first = static_cast<uint32_t>(slice) * kEntriesPerSlice;
            const uint32_t last = std::min(entries, first + kEntriesPerSlice);
            uint32_t count = 0;
            for (uint32_t i = first; i < last; ++i) {
                const int entry = load_entry(data, i);
                if (backwards) {
                    if (entry != UNFILLED) continue;
                    if (successors.visit(
                            i, [&](uint32_t j) { return load_entry(data, j) == depth; })) {
                        (void)claim_entry(data, i, depth + 1);
                        ++count;
                    }
                } else {
                    if (entry != depth) continue;
                    successors.visit(i, [&](uint32_t j) {
                        if (load_entry(data, j) == UNFILLED && claim_entry(data, j, depth + 1))
                            ++count;
                        return false;
                    });
                }
            }
            reached.fetch_add(count, std::memory_order_relaxed);
        });
        lastReached = reached.load();
        if (lastReached == 0) break;
        filled += lastReached;
    }
}

}  // namespace

void generate_Slice_URFtoDLF_Parity_Prun(SolverTables& t, TableWorkers& workers) {
    fill_pruning(t.Slice_URFtoDLF_Parity_Prun, N_SLICE_URFtoDLF_PARITY,
                 Phase2Successors{t.URFtoDLF_Move.data(), t.FRtoBR_Move.data()}, workers);
}

void generate_Slice_URtoDF_Parity_Prun(SolverTables& t, TableWorkers& workers) {
    fill_pruning(t.Slice_URtoDF_Parity_Prun, N_SLICE_URtoDF_PARITY,
                 Phase2Successors{t.URtoDF_Move.data(), t.FRtoBR_Move.data()}, workers);
}

void generate_Slice_Twist_Prun(SolverTables& t, TableWorkers& workers) {
    fill_pruning(t.Slice_Twist_Prun, N_SLICE_TWIST,
                 Phase1Successors{t.twistMove.data(), t.FRtoBR_Move.data()}, workers);
}

void generate_Slice_Flip_Prun(SolverTables& t, TableWorkers& workers) {
    fill_pruning(t.Slice_Flip_Prun, N_SLICE_FLIP,
                 Phase1Successors{t.flipMove.data(), t.FRtoBR_Move.data()}, workers);
}

}  // namespace kelvaro

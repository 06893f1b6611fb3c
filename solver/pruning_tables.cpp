#include "pruning_tables.h"

#include <cstddef>
#include <cstdint>

#include "breadth_first_fill.h"

namespace kelvaro {

namespace {

// Entries of a slice of a step: a few hundred slices a step, so that the
// four tables' steps spread evenly over the workers.
constexpr std::size_t SLICE_ENTRIES = 4096;

// The phase-two tables, index (coordinate * 24 + FRtoBR) * 2 + parity, over
// the phase-two moves.
struct Phase2Space : NoEquivalents {
    const int16_t* coordMove;  // URFtoDLF_Move or URtoDF_Move
    const int16_t* sliceMove;  // FRtoBR_Move

    [[nodiscard]] static std::size_t entries() { return N_SLICE_URFtoDLF_PARITY; }
    template <typename F>
    void neighbors(std::size_t i, F&& f) const {
        const int16_t* coordRow = coordMove + (i / (2 * N_SLICE_ORDER)) * N_MOVE;
        const int16_t* sliceRow = sliceMove + ((i / 2) % N_SLICE_ORDER) * N_MOVE;
        const int16_t* parityRow = parityMove.data() + (i % 2) * N_MOVE;
        for (const int m : PHASE2_MOVES) {
            const auto j = static_cast<uint32_t>((N_SLICE_ORDER * coordRow[m] + sliceRow[m]) * 2 +
                                                 parityRow[m]);
            if (f(std::size_t{j})) return;
        }
    }
};
static_assert(N_SLICE_URtoDF_PARITY == N_SLICE_URFtoDLF_PARITY);

// The phase-one tables, index orientation * 495 + slice, over all moves.
template <int N_ORIENT>
struct Phase1Space : NoEquivalents {
    const int16_t* orientMove;  // twistMove or flipMove
    const int16_t* sliceMove;   // FRtoBR_Move

    [[nodiscard]] static std::size_t entries() { return std::size_t{N_ORIENT} * N_SLICE; }
    template <typename F>
    void neighbors(std::size_t i, F&& f) const {
        const int16_t* orientRow = orientMove + (i / N_SLICE) * N_MOVE;
        const int16_t* sliceRow = sliceMove + (i % N_SLICE) * N_SLICE_ORDER * N_MOVE;
        for (int m = 0; m < N_MOVE; ++m) {
            const auto j =
                static_cast<uint32_t>(N_SLICE * orientRow[m] + sliceRow[m] / N_SLICE_ORDER);
            if (f(std::size_t{j})) return;
        }
    }
};

template <typename Space>
TableBuild prune_steps(std::span<uint8_t> table, Space space) {
    return fill_steps<NibbleDepth>(table, space, SLICE_ENTRIES);
}

}  // namespace

TableBuild build_Slice_URFtoDLF_Parity_Prun(SolverTables& t) {
    return prune_steps(t.Slice_URFtoDLF_Parity_Prun,
                       Phase2Space{{}, t.URFtoDLF_Move.data(), t.FRtoBR_Move.data()});
}

TableBuild build_Slice_URtoDF_Parity_Prun(SolverTables& t) {
    return prune_steps(t.Slice_URtoDF_Parity_Prun,
                       Phase2Space{{}, t.URtoDF_Move.data(), t.FRtoBR_Move.data()});
}

TableBuild build_Slice_Twist_Prun(SolverTables& t) {
    return prune_steps(t.Slice_Twist_Prun,
                       Phase1Space<N_TWIST>{{}, t.twistMove.data(), t.FRtoBR_Move.data()});
}

TableBuild build_Slice_Flip_Prun(SolverTables& t) {
    return prune_steps(t.Slice_Flip_Prun,
                       Phase1Space<N_FLIP>{{}, t.flipMove.data(), t.FRtoBR_Move.data()});
}

}  // namespace kelvaro

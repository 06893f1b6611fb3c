// Compact copies of the solver tables in the layout the search reads them,
// derived once from the prepared tables: 16-bit entries, the slice moved by
// a 495-row table, phase two on its ten moves only, and for every move the
// coordinates from which it reaches the goal of its phase.
#pragma once

#include <array>
#include <cstdint>

#include "coordcube.h"
#include "cube_defs.h"

namespace kelvaro {

// Phase two moves FRtoBR (below 24) and the parity together: 2 * FRtoBR + parity.
inline constexpr int N_SLICE_PARITY = N_SLICE_ORDER * N_PARITY;
// Move lists that follow no move (the first level of a phase).
inline constexpr int NO_AXIS = N_FACE;

// The moves (or phase-two move slots) allowed after a move on axis `prev`, in
// search order: none on the same axis, and no U after D, R after L, F after B.
template <std::size_t N>
struct MoveList {
    std::array<uint8_t, N> items{};
    uint8_t count = 0;
};

// The axes of D, L and B are those of the opposite faces U, R and F plus this.
inline constexpr int OPPOSITE_AXIS = 3;

[[nodiscard]] constexpr bool axis_rule_allows(int prev, int axis) {
    return prev == NO_AXIS || (axis != prev && axis + OPPOSITE_AXIS != prev);
}

inline constexpr auto PHASE1_MOVE_LISTS = [] {
    std::array<MoveList<N_MOVE>, N_FACE + 1> lists{};
    for (int prev = 0; prev <= NO_AXIS; ++prev)
        for (int m = 0; m < N_MOVE; ++m)
            if (axis_rule_allows(prev, m / N_POWER))
                lists[static_cast<std::size_t>(prev)]
                    .items[lists[static_cast<std::size_t>(prev)].count++] = static_cast<uint8_t>(m);
    return lists;
}();

inline constexpr auto PHASE2_MOVE_LISTS = [] {
    std::array<MoveList<N_PHASE2_MOVE>, N_FACE + 1> lists{};
    for (int prev = 0; prev <= NO_AXIS; ++prev)
        for (int k = 0; k < N_PHASE2_MOVE; ++k)
            if (axis_rule_allows(prev, PHASE2_MOVES[static_cast<std::size_t>(k)] / N_POWER))
                lists[static_cast<std::size_t>(prev)]
                    .items[lists[static_cast<std::size_t>(prev)].count++] = static_cast<uint8_t>(k);
    return lists;
}();

// Distance tables packed four entries a byte, each holding its distance
// mod 3. A move changes a distance by at most one, so the distance after a
// move follows from the distance before it and the entry read.
[[nodiscard]] constexpr std::size_t mod3_bytes(std::size_t entries) {
    return (entries + 3) / 4;
}

[[nodiscard]] inline int mod3_entry(const uint8_t* table, uint32_t index) {
    return (table[index >> 2] >> ((index & 3U) << 1)) & 3;
}

// Largest distance any of the pruning tables holds, and room for one more.
inline constexpr int MAX_DISTANCE = 15;

// NEXT_DISTANCE[4 * before + entry]: the distance after a move.
inline constexpr auto NEXT_DISTANCE = [] {
    std::array<uint8_t, 4 * (MAX_DISTANCE + 1)> next{};
    for (int before = 0; before <= MAX_DISTANCE; ++before)
        for (int entry = 0; entry < 3; ++entry)
            next[static_cast<std::size_t>(4 * before + entry)] =
                static_cast<uint8_t>(before - 1 + ((entry - before + 1) % 3 + 3) % 3);
    return next;
}();

[[nodiscard]] inline int next_distance(int before, int entry) {
    return NEXT_DISTANCE[static_cast<std::size_t>(4 * before + entry)];
}

struct SearchTables {
    // Phase one, all 18 moves, indexed [coordinate * 18 + move].
    std::array<uint16_t, N_FLIP * N_MOVE> flipMove;
    std::array<uint16_t, N_TWIST * N_MOVE> twistMove;
    std::array<uint16_t, N_SLICE * N_MOVE> sliceMove;
    // The flip, twist and slice from which move m leads into the subgroup,
    // for the quarter turns of R, F, L and B (no other move leads there from
    // outside); a value no coordinate takes for the other moves.
    std::array<int32_t, N_MOVE> intoFlip;
    std::array<int32_t, N_MOVE> intoTwist;
    std::array<int32_t, N_MOVE> intoSlice;
    std::array<bool, N_SLICE> intoSliceAny;  // slice is intoSlice[m] for some m
    // Bit m set: move m takes the slice to one that intoSliceAny holds.
    std::array<uint32_t, N_SLICE> towardsIntoSlice;
    // Slice_Flip_Prun and Slice_Twist_Prun, mod 3.
    std::array<uint8_t, mod3_bytes(N_SLICE_FLIP)> flipSliceMod3;
    std::array<uint8_t, mod3_bytes(N_SLICE_TWIST)> twistSliceMod3;

    // Phase two, the ten moves, indexed [coordinate * 10 + move slot].
    std::array<uint16_t, N_URFtoDLF * N_PHASE2_MOVE> cornerMove;          // URFtoDLF
    std::array<uint16_t, N_URtoDF * N_PHASE2_MOVE> edgeMove;              // URtoDF
    std::array<uint8_t, N_SLICE_PARITY * N_PHASE2_MOVE> sliceParityMove;  // 2 * FRtoBR + parity
    // The phase-two coordinates from which move slot k solves the cube.
    std::array<uint16_t, N_PHASE2_MOVE> solveCorner;
    std::array<uint16_t, N_PHASE2_MOVE> solveEdge;
    std::array<uint8_t, N_PHASE2_MOVE> solveSliceParity;
    std::array<bool, N_URFtoDLF> solveCornerAny;  // corner is solveCorner[k] for some k
    // Slice_URFtoDLF_Parity_Prun and Slice_URtoDF_Parity_Prun, mod 3.
    std::array<uint8_t, mod3_bytes(N_SLICE_URFtoDLF_PARITY)> cornerMod3;
    std::array<uint8_t, mod3_bytes(N_SLICE_URtoDF_PARITY)> edgeMod3;

    const SolverTables* source;  // the pruning tables are read where they are
};

// The derived tables of the process's tables, prepared (from
// DEFAULT_CACHE_DIR with the default sink) when nothing prepared them yet.
// Thread-safe.
[[nodiscard]] const SearchTables& search_tables();

// Derives them from `t`; called once, by the first open_tables(), before the
// tables are published to any reader.
void derive_search_tables(const SolverTables& t);

}  // namespace kelvaro

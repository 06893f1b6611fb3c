// The solver's tables and the coordinate cube: the seven move tables, the
// parity table, the merge table and the four nibble-packed pruning tables,
// and the coordinate cube record that moves through them. Their preparation
// is in table_preparation.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cube_defs.h"
#include "cubiecube.h"
#include "kelvaro/kelvaro.h"

namespace kelvaro {

struct coordcube_t {
    int16_t twist = 0;
    int16_t flip = 0;
    int16_t parity = 0;
    int16_t FRtoBR = 0;
    int16_t URFtoDLF = 0;
    int16_t URtoUL = 0;
    int16_t UBtoDF = 0;
    int32_t URtoDF = 0;

    friend bool operator==(const coordcube_t&, const coordcube_t&) = default;
};

// Corner-permutation parity after move m from parity p, at p * 18 + m.
inline constexpr std::array<int16_t, N_PARITY * N_MOVE> parityMove{
    1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1,
    0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0,
};

// Entry counts of the pruning tables and their nibble-packed byte sizes.
inline constexpr int N_SLICE_URFtoDLF_PARITY = N_URFtoDLF * N_SLICE_ORDER * N_PARITY;  // 967680
inline constexpr int N_SLICE_URtoDF_PARITY = N_URtoDF * N_SLICE_ORDER * N_PARITY;      // 967680
inline constexpr int N_SLICE_TWIST = N_TWIST * N_SLICE;                                // 1082565
inline constexpr int N_SLICE_FLIP = N_FLIP * N_SLICE;                                  // 1013760
[[nodiscard]] constexpr std::size_t nibble_bytes(std::size_t entries) {
    return (entries + 1) / 2;
}

// All twelve cached tables in one block of static storage. Move tables are
// indexed [coordinate * 18 + move], the merge table [URtoUL * 336 + UBtoDF],
// the pruning tables through getPruning().
struct SolverTables {
    std::array<int16_t, N_TWIST * N_MOVE> twistMove;
    std::array<int16_t, N_FLIP * N_MOVE> flipMove;
    std::array<int16_t, N_FRtoBR * N_MOVE> FRtoBR_Move;
    std::array<int16_t, N_URFtoDLF * N_MOVE> URFtoDLF_Move;
    std::array<int16_t, N_URtoDF * N_MOVE> URtoDF_Move;
    std::array<int16_t, N_URtoUL * N_MOVE> URtoUL_Move;
    std::array<int16_t, N_UBtoDF * N_MOVE> UBtoDF_Move;
    std::array<int16_t, N_MERGE * N_MERGE> MergeURtoULandUBtoDF;
    std::array<uint8_t, nibble_bytes(N_SLICE_URFtoDLF_PARITY)> Slice_URFtoDLF_Parity_Prun;
    std::array<uint8_t, nibble_bytes(N_SLICE_URtoDF_PARITY)> Slice_URtoDF_Parity_Prun;
    std::array<uint8_t, nibble_bytes(N_SLICE_TWIST)> Slice_Twist_Prun;
    std::array<uint8_t, nibble_bytes(N_SLICE_FLIP)> Slice_Flip_Prun;
};

// The byte sizes are those of the cache files.
static_assert(sizeof(SolverTables::twistMove) == 78732);
static_assert(sizeof(SolverTables::flipMove) == 73728);
static_assert(sizeof(SolverTables::FRtoBR_Move) == 427680);
static_assert(sizeof(SolverTables::URFtoDLF_Move) == 725760);
static_assert(sizeof(SolverTables::URtoDF_Move) == 725760);
static_assert(sizeof(SolverTables::URtoUL_Move) == 47520);
static_assert(sizeof(SolverTables::UBtoDF_Move) == 47520);
static_assert(sizeof(SolverTables::MergeURtoULandUBtoDF) == 225792);
static_assert(sizeof(SolverTables::Slice_URFtoDLF_Parity_Prun) == 483840);
static_assert(sizeof(SolverTables::Slice_URtoDF_Parity_Prun) == 483840);
static_assert(sizeof(SolverTables::Slice_Twist_Prun) == 541283);
static_assert(sizeof(SolverTables::Slice_Flip_Prun) == 506880);

// Entry `index` of a nibble-packed table (low nibble for even indices).
[[nodiscard]] inline int getPruning(const uint8_t* table, uint32_t index) {
    const uint8_t byte = table[index >> 1];
    return (index & 1U) ? (byte >> 4) : (byte & 0x0F);
}

// Stores `value` into entry `index` by AND-ing its byte, so it takes effect
// only while the entry still holds 15.
inline void setPruning(uint8_t* table, uint32_t index, int value) {
    uint8_t& byte = table[index >> 1];
    if (index & 1U)
        byte &= static_cast<uint8_t>(value * 16 + 15);
    else
        byte &= static_cast<uint8_t>(value + 240);
}

[[nodiscard]] coordcube_t get_coordcube(const cubiecube_t& cube);

// Applies move m to the record through the tables (preparing them first if
// needed) and returns it.
coordcube_t& move(coordcube_t& record, int m, std::string_view tableDir);

}  // namespace kelvaro

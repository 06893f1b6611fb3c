// The solver's tables and the coordinate cube: the seven move tables, the
// parity table, the merge table and the four nibble-packed pruning tables,
// their one-time preparation (loaded from the cache directory or generated
// and saved there), and the coordinate cube record that moves through them.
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

// ---- Table preparation ----
//
// The process's tables are written once, by the first prepare() (in
// kelvaro/kelvaro.h), which also derives the search's compact copies;
// everything that reads them goes through prepare() or prepared_tables()
// first, so no reader ever sees them unprepared or while they change.

// The process's tables, prepared from `tableDir` with the default sink when
// nothing prepared them yet. Thread-safe: concurrent first callers wait for
// the one that prepares. Later calls return at once, whatever `tableDir`
// they pass.
[[nodiscard]] const SolverTables& prepare_tables(std::string_view tableDir);

// The process's tables, prepared from DEFAULT_CACHE_DIR with the default
// sink when nothing prepared them yet.
[[nodiscard]] const SolverTables& prepared_tables();

// Storage for a set of the twelve tables, aligned to a huge page; the
// process's tables are one. Further sets, apart from the process's, serve
// for measuring and checking the preparation itself.
inline constexpr std::size_t TABLE_STORAGE_ALIGNMENT = std::size_t{1} << 21;
struct alignas(TABLE_STORAGE_ALIGNMENT) TableStorage {
    SolverTables tables;
};
// A zeroed set, on huge pages where the system offers them.
[[nodiscard]] std::unique_ptr<TableStorage> make_table_storage();

// Makes all twelve tables of `storage` ready in their fixed order, each
// loaded from its file in `tableDir` when that holds the correct table, or
// else generated (on one worker thread per usable processor) and saved
// there, with the cache messages to `sink` (which must not be empty; it is
// called from one thread at a time). Every call does the whole work again.
// The process's tables are never touched.
PreparationReport prepare_table_storage(TableStorage& storage, std::string_view tableDir,
                                        const MessageSink& sink);

// Applies move m to the record through the tables (preparing them first if
// needed) and returns it.
coordcube_t& move(coordcube_t& record, int m, std::string_view tableDir);

}  // namespace kelvaro

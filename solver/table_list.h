// The twelve cached solver tables in their order of preparation: name (also
// the cache file name), storage, digest of the correct table, and how the
// table is generated.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "coordcube.h"
#include "move_tables.h"
#include "pruning_tables.h"
#include "table_digests.h"
#include "table_workers.h"

namespace kelvaro {

template <auto Member>
std::span<std::byte> storage_of(SolverTables& t) {
    return std::as_writable_bytes(std::span(t.*Member));
}

template <auto Member>
std::span<const std::byte> bytes_of(const SolverTables& t) {
    return std::as_bytes(std::span(t.*Member));
}

struct TableEntry {
    std::string_view name;
    std::span<std::byte> (*storage)(SolverTables&);
    std::span<const std::byte> (*bytes)(const SolverTables&);
    uint64_t digest;
    // Fills the table; the tables before it in the list are ready.
    void (*generate)(SolverTables&, TableWorkers&);
};

template <auto Member>
constexpr TableEntry table_entry(std::string_view name, uint64_t digest,
                                 void (*generate)(SolverTables&, TableWorkers&)) {
    return {name, storage_of<Member>, bytes_of<Member>, digest, generate};
}

inline constexpr int N_TABLES = 12;

inline constexpr std::array<TableEntry, N_TABLES> TABLE_LIST{
    table_entry<&SolverTables::twistMove>("twistMove", digest::twistMove, generate_twistMove),
    table_entry<&SolverTables::flipMove>("flipMove", digest::flipMove, generate_flipMove),
    table_entry<&SolverTables::FRtoBR_Move>("FRtoBR_Move", digest::FRtoBR_Move,
                                            generate_FRtoBR_Move),
    table_entry<&SolverTables::URFtoDLF_Move>("URFtoDLF_Move", digest::URFtoDLF_Move,
                                              generate_URFtoDLF_Move),
    table_entry<&SolverTables::URtoDF_Move>("URtoDF_Move", digest::URtoDF_Move,
                                            generate_URtoDF_Move),
    table_entry<&SolverTables::URtoUL_Move>("URtoUL_Move", digest::URtoUL_Move,
                                            generate_URtoUL_Move),
    table_entry<&SolverTables::UBtoDF_Move>("UBtoDF_Move", digest::UBtoDF_Move,
                                            generate_UBtoDF_Move),
    table_entry<&SolverTables::MergeURtoULandUBtoDF>(
        "MergeURtoULandUBtoDF", digest::MergeURtoULandUBtoDF, generate_MergeURtoULandUBtoDF),
    table_entry<&SolverTables::Slice_URFtoDLF_Parity_Prun>("Slice_URFtoDLF_Parity_Prun",
                                                           digest::Slice_URFtoDLF_Parity_Prun,
                                                           generate_Slice_URFtoDLF_Parity_Prun),
    table_entry<&SolverTables::Slice_URtoDF_Parity_Prun>("Slice_URtoDF_Parity_Prun",
                                                         digest::Slice_URtoDF_Parity_Prun,
                                                         generate_Slice_URtoDF_Parity_Prun),
    table_entry<&SolverTables::Slice_Twist_Prun>("Slice_Twist_Prun", digest::Slice_Twist_Prun,
                                                 generate_Slice_Twist_Prun),
    table_entry<&SolverTables::Slice_Flip_Prun>("Slice_Flip_Prun", digest::Slice_Flip_Prun,
                                                generate_Slice_Flip_Prun),
};

// The table whose generation writes the progress lines "1", "2", "3".
inline constexpr std::string_view PROGRESS_TABLE = "Slice_URFtoDLF_Parity_Prun";

}  // namespace kelvaro

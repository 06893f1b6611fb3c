// The twelve cached solver tables in their order of preparation: name (also
// the cache file name), storage, digest of the correct table, and how the
// table is built.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "coordcube.h"
#include "move_tables.h"
#include "pruning_tables.h"
#include "table_build.h"
#include "table_digests.h"

namespace kelvaro {

// The member pointer is a template argument, so each table gets a plain function of its own whose
// address fits TableEntry. The span covers the whole member, and its byte count is the exact size
// a cache file must have to be accepted.
template <auto Member>
std::span<std::byte> storage_of(SolverTables& t) {
    return std::as_writable_bytes(std::span(t.*Member));
}

// Read-only twin of storage_of, used by open_tables to check and save tables that must no longer
// change.
template <auto Member>
std::span<const std::byte> bytes_of(const SolverTables& t) {
    return std::as_bytes(std::span(t.*Member));
}

// Decides scheduling in prepare_table_storage: a Pruning build waits until the move tables are
// complete, while a Merge build neither waits nor is waited for. If twistMove and Slice_Twist_Prun
// both fail to load, the second starts only after the first is done.
enum class TableRole : uint8_t {
    Move,     // a move table, built from the cube model
    Merge,    // the merge table, built from the cube model
    Pruning,  // a pruning table, built from the move tables
};

struct TableEntry {
    // Must stay distinct within its first MAX_TABLE_NAME (30) characters, as join_path cuts off
    // the rest; the progress lines also find their table by this name.
    std::string_view name;
    std::span<std::byte> (*storage)(SolverTables&);
    std::span<const std::byte> (*bytes)(const SolverTables&);
    // Taken over the raw bytes, so a change of entry type or layout needs a new digest.
    // URtoUL_Move and UBtoDF_Move share one value.
    uint64_t digest;
    // Called only for a table that its cache file did not supply; run_builds then runs the
    // returned steps.
    TableBuild (*build)(SolverTables&);
    TableRole role;
};

// Ties both views to one member; name, digest and builder are passed separately and must belong to
// that same table.
template <auto Member>
constexpr TableEntry table_entry(std::string_view name, uint64_t digest,
                                 TableBuild (*build)(SolverTables&), TableRole role) {
    return {name, storage_of<Member>, bytes_of<Member>, digest, build, role};
}

// With fewer entries than this, the list would still compile, ending in entries with null function
// pointers.
inline constexpr int N_TABLES = 12;

// An entry's position is its table number in lookups, reports and builds, and sets the order of
// the messages.
inline constexpr std::array<TableEntry, N_TABLES> TABLE_LIST{
    table_entry<&SolverTables::twistMove>("twistMove", digest::twistMove, build_twistMove,
                                          TableRole::Move),
    table_entry<&SolverTables::flipMove>("flipMove", digest::flipMove, build_flipMove,
                                         TableRole::Move),
    table_entry<&SolverTables::FRtoBR_Move>("FRtoBR_Move", digest::FRtoBR_Move, build_FRtoBR_Move,
                                            TableRole::Move),
    table_entry<&SolverTables::URFtoDLF_Move>("URFtoDLF_Move", digest::URFtoDLF_Move,
                                              build_URFtoDLF_Move, TableRole::Move),
    table_entry<&SolverTables::URtoDF_Move>("URtoDF_Move", digest::URtoDF_Move, build_URtoDF_Move,
                                            TableRole::Move),
    table_entry<&SolverTables::URtoUL_Move>("URtoUL_Move", digest::URtoUL_Move, build_URtoUL_Move,
                                            TableRole::Move),
    table_entry<&SolverTables::UBtoDF_Move>("UBtoDF_Move", digest::UBtoDF_Move, build_UBtoDF_Move,
                                            TableRole::Move),
    table_entry<&SolverTables::MergeURtoULandUBtoDF>("MergeURtoULandUBtoDF",
                                                     digest::MergeURtoULandUBtoDF,
                                                     build_MergeURtoULandUBtoDF, TableRole::Merge),
    table_entry<&SolverTables::Slice_URFtoDLF_Parity_Prun>(
        "Slice_URFtoDLF_Parity_Prun", digest::Slice_URFtoDLF_Parity_Prun,
        build_Slice_URFtoDLF_Parity_Prun, TableRole::Pruning),
    table_entry<&SolverTables::Slice_URtoDF_Parity_Prun>(
        "Slice_URtoDF_Parity_Prun", digest::Slice_URtoDF_Parity_Prun,
        build_Slice_URtoDF_Parity_Prun, TableRole::Pruning),
    table_entry<&SolverTables::Slice_Twist_Prun>("Slice_Twist_Prun", digest::Slice_Twist_Prun,
                                                 build_Slice_Twist_Prun, TableRole::Pruning),
    table_entry<&SolverTables::Slice_Flip_Prun>("Slice_Flip_Prun", digest::Slice_Flip_Prun,
                                                build_Slice_Flip_Prun, TableRole::Pruning),
};

// The table whose generation writes the progress lines "1", "2", "3".
inline constexpr std::string_view PROGRESS_TABLE = "Slice_URFtoDLF_Parity_Prun";

}  // namespace kelvaro

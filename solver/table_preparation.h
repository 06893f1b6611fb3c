// The preparation of the solver's tables: each loaded from its file in the
// cache directory when that holds the correct table, or else generated and
// saved there.
//
// The process's tables are written once, by the first open_tables() (which
// every Solver calls when it opens), which also derives the search's compact
// copies; everything that reads them goes through open_tables(),
// prepare_tables() or prepared_tables() first, so no reader ever sees them
// unprepared or while they change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "coordcube.h"
#include "kelvaro/kelvaro.h"

namespace kelvaro {

// Makes the process's twelve tables ready and the twelve cache files of
// `tableDir` complete, with the cache messages to `sink` (not empty). The
// first call of the process prepares the tables from `tableDir`, as
// prepare_table_storage() does; every later call checks each file of
// `tableDir` against the table in memory and writes those that are missing
// or damaged, with the same messages. Thread-safe: concurrent first callers
// wait for the one that prepares, then check their own directory.
PreparationReport open_tables(std::string_view tableDir, const MessageSink& sink);

// The process's tables, prepared from `tableDir` with the default sink when
// nothing prepared them yet (no directory is checked otherwise).
[[nodiscard]] const SolverTables& prepare_tables(std::string_view tableDir);

// The process's tables, prepared from DEFAULT_CACHE_DIR with the default
// sink when nothing prepared them yet.
[[nodiscard]] const SolverTables& prepared_tables();

// A table that is ready in memory, as the cache holds it.
struct ReadyTable {
    std::string_view name;
    std::span<const std::byte> bytes;
    uint64_t digest = 0;
    bool acceleration = false;
    bool progress = false;  // the table whose generation writes the progress lines
};

// Brings the cache files of `tables` in `tableDir` up to date from memory:
// each file is checked (its digest) and written anew when it is missing or
// damaged, with the messages the preparation gives for it.
PreparationReport refresh_cache_files(std::span<const ReadyTable> tables, std::string_view tableDir,
                                      const MessageSink& sink);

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

}  // namespace kelvaro

// A distance table kept in a cache file of its own and read by mapping the
// file read-only where the system allows it, so that several processes share
// one copy; otherwise read into memory of the process's own. Only a regular
// file of exactly the table's size whose bytes hash to the table's digest is
// accepted, as for the twelve solver tables.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "solver/table_cache.h"

namespace kelvaro {

// A table's cache file: its name (that of the table), size and digest.
struct MappedTableEntry {
    std::string_view name;
    std::size_t bytes;
    uint64_t digest;
};

// A mapping: a file mapped read-only, or memory of the process's own for a
// table that is generated or read (allocated only then, so that a process
// without the table, or with mapped files, never holds it).
struct TableMapping {
    void* address = MAP_FAILED;
    std::size_t length = 0;
    TableMapping() = default;
    TableMapping(const TableMapping&) = delete;
    TableMapping& operator=(const TableMapping&) = delete;
    ~TableMapping() { release(); }
    void release();
    // Memory for `bytes`; nullptr when there is none.
    uint8_t* allocate(std::size_t bytes);
};

struct MappedTable {
    TableLookup lookup;
    const uint8_t* data = nullptr;  // the table, mapped or in its storage
};

// The table of `entry` from its file in `tableDir`, mapped into `mapping`.
[[nodiscard]] MappedTable load_mapped_table(const MappedTableEntry& entry,
                                            std::string_view tableDir, TableMapping& mapping);

// The report source of a lookup's answer.
[[nodiscard]] TableSource source_of(CacheLookup result);

}  // namespace kelvaro

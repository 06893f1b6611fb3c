// Cache files of the solver tables: one raw file per table in a cache
// directory, named like the table, holding the table's bytes as they lie in
// memory (no header, little-endian entries).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelvaro {

// A cache directory text of this many characters or more is refused.
inline constexpr std::size_t MAX_TABLE_DIR = 500;
// At most this many characters of a table name are used in its path.
inline constexpr std::size_t MAX_TABLE_NAME = 30;

enum class CacheLookup : int8_t {
    Loaded = 0,        // the whole table was read and its digest matches
    Missing = 1,       // no readable file
    PathTooLong = -1,  // the cache directory text is too long
    Damaged = 2,       // a file is there but does not hold the correct table
};

// "tableDir/name", or nothing when tableDir has MAX_TABLE_DIR characters or more.
[[nodiscard]] std::optional<std::string> join_path(std::string_view tableDir,
                                                   std::string_view name);

// 64-bit digest of a table's bytes, as kept beside each table's definition.
[[nodiscard]] uint64_t table_digest(std::span<const std::byte> bytes);

// Fills `storage` from the cache file `name` in `tableDir` when the file holds
// the whole table and its digest equals `digest`; prints the cache messages.
[[nodiscard]] CacheLookup check_cached_table(std::string_view name, std::span<std::byte> storage,
                                             std::string_view tableDir, uint64_t digest);

// Writes `storage` as the cache file `name` in `tableDir` (through a temporary
// file renamed into place), creating the directory first when needed. Prints
// the cache messages; returns whether the file was written.
[[nodiscard]] bool dump_to_file(std::span<const std::byte> storage, std::string_view name,
                                std::string_view tableDir);

// Reads exactly storage.size() bytes from `path`; false when that fails.
[[nodiscard]] bool read_from_file(std::span<std::byte> storage, const std::string& path);

// Creates one directory level: 0 on success, nonzero on failure.
[[nodiscard]] int make_dir(const std::string& path);

}  // namespace kelvaro

// Cache files of the solver tables: one raw file per table in a cache
// directory, named like the table, holding the table's bytes as they lie in
// memory (no header, little-endian entries). A loaded file is accepted only
// when it has exactly the table's size and its bytes hash to the digest of
// the correct table; saving goes
// through a temporary file renamed into place, so a table's name never
// holds a partial file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kelvaro/kelvaro.h"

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
    Unreadable = 3,    // a file may be there, but the system refuses to read it
};

// A lookup's answer, with the system's error number when the file was
// missing or unreadable (0 otherwise).
struct TableLookup {
    CacheLookup result = CacheLookup::Missing;
    int error = 0;
};

// "tableDir/name" with at most MAX_TABLE_NAME characters of the name, or
// nothing when tableDir has MAX_TABLE_DIR characters or more.
[[nodiscard]] std::optional<std::string> join_path(std::string_view tableDir,
                                                   std::string_view name);

// 64-bit digest (XXH3) of a table's bytes, as kept beside each table's definition.
[[nodiscard]] uint64_t table_digest(std::span<const std::byte> bytes);

// The lookup without its message: fills `storage` from the cache file and
// says whether the file held the table whose digest is `digest`. On any
// answer but Loaded the contents of `storage` are unspecified.
[[nodiscard]] TableLookup lookup_cached_table(std::string_view name, std::span<std::byte> storage,
                                              std::string_view tableDir, uint64_t digest);

// The lookup without reading the table into memory: whether the cache file
// `name` in `tableDir` holds exactly `size` bytes whose digest is `digest`.
// The file is read in chunks, never whole.
[[nodiscard]] TableLookup lookup_cached_digest(std::string_view name, std::size_t size,
                                               std::string_view tableDir, uint64_t digest);

// Sends the notice that belongs to a lookup answer (nothing for Loaded) to
// `sink`. An unreadable file has the text of a missing one, and the reason
// in the message's detail.
void report_lookup(const TableLookup& lookup, std::string_view name, std::string_view tableDir,
                   const MessageSink& sink);

// Writes `storage` as the cache file `name` in `tableDir`, creating the
// directory (one level) first when needed. The bytes go to a temporary file
// in the directory that is then renamed over the table's name, and the
// temporary is removed when any step fails. Failures are reported to
// `sink` as warnings, with the path and the system's reason; returns
// whether the file was written.
[[nodiscard]] bool dump_to_file(std::span<const std::byte> storage, std::string_view name,
                                std::string_view tableDir, const MessageSink& sink);

// Whether the file `path` may be read: nothing when it may, otherwise
// Missing (neither it nor a directory on its way is there, or its name is
// too long for the system) or Unreadable,
// with the system's error number.
[[nodiscard]] std::optional<TableLookup> refused_access(const std::string& path);

// Reads the file `path` into `storage`; false when it cannot be opened or
// does not hold exactly storage.size() bytes.
[[nodiscard]] bool read_from_file(std::span<std::byte> storage, const std::string& path);

// Creates one directory level: 0 on success, nonzero on failure (an existing
// directory included), as the platform reports it.
[[nodiscard]] int make_dir(const std::string& path);

}  // namespace kelvaro

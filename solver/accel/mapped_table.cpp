/*
 * Loads one table from its cache file and owns the memory it lies in. The loader checks path,
 * access, file type and size before mapping the file, falls back to reading it into anonymous
 * memory if mapping fails, and accepts either copy only if its digest matches. A rejected copy is
 * unmapped and its data pointer stays null, so the caller can reuse the mapping through
 * allocate().
 */
#include "mapped_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <span>
#include <string>

namespace kelvaro {

void TableMapping::release() {
    if (address != MAP_FAILED) ::munmap(address, length);
    // Marks the mapping empty, so a second release, or the destructor after one, unmaps nothing.
    address = MAP_FAILED;
}

uint8_t* TableMapping::allocate(std::size_t bytes) {
    // Pointers from an earlier allocation or mapping die here.
    release();
    address = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) return nullptr;
    length = bytes;
    (void)::madvise(address, bytes, MADV_HUGEPAGE);
    return static_cast<uint8_t*>(address);
}

MappedTable load_mapped_table(const MappedTableEntry& entry, std::string_view tableDir,
                              TableMapping& mapping) {
    const std::size_t bytes = entry.bytes;
    const std::optional<std::string> path = join_path(tableDir, entry.name);
    if (!path) return {{CacheLookup::PathTooLong}};
    if (const std::optional<TableLookup> refused = refused_access(*path)) return {*refused};
    // Only a regular file can hold a table; anything else is not opened in a
    // way that could block or act on it.
    struct stat before {};
    if (::stat(path->c_str(), &before) != 0 || !S_ISREG(before.st_mode))
        return {{CacheLookup::Damaged}};
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {{CacheLookup::Damaged}};
    // The path may name another file since the stat, so the opened descriptor is checked itself.
    // The exact size matters too: touching mapped pages beyond the file's end raises SIGBUS.
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular || static_cast<std::size_t>(st.st_size) != bytes) {
        ::close(fd);
        return {{CacheLookup::Damaged}};
    }
    void* address = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    const uint8_t* data = nullptr;
    if (address != MAP_FAILED) {
        // The mapping must come in empty, as its old address is overwritten without an unmap.
        mapping.address = address;
        mapping.length = bytes;
        data = static_cast<const uint8_t*>(address);
    } else {
        uint8_t* storage = mapping.allocate(bytes);
        if (storage == nullptr ||
            !read_from_file(std::as_writable_bytes(std::span(storage, bytes)), *path)) {
            mapping.release();
            return {{CacheLookup::Damaged}};
        }
        data = storage;
    }
    if (table_digest(std::as_bytes(std::span(data, bytes))) != entry.digest) {
        mapping.release();
        return {{CacheLookup::Damaged}};
    }
    return {{CacheLookup::Loaded}, data};
}

TableSource source_of(CacheLookup result) {
    // Only a damaged file counts as regenerated; other failures, such as PathTooLong, give
    // Generated.
    return result == CacheLookup::Loaded    ? TableSource::Loaded
           : result == CacheLookup::Damaged ? TableSource::Regenerated
                                            : TableSource::Generated;
}

}  // namespace kelvaro

// Checks and faults of table cache files, shared by the cache tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "solver/table_cache.h"

namespace kelvaro::test {

// Whether the file starts with `bytes` bytes whose digest is `digest` (read
// in one block: the files are large).
inline bool holds_table(const std::filesystem::path& path, std::size_t bytes, uint64_t digest) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::byte> data(bytes);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(bytes));
    return in.gcount() == static_cast<std::streamsize>(bytes) && table_digest(data) == digest;
}

// Flips bits of one byte of a file in place.
inline void flip_byte(const std::filesystem::path& path, std::size_t at, unsigned char bits) {
    std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
    io.seekg(static_cast<std::streamoff>(at));
    const auto c = static_cast<unsigned char>(io.get());
    io.seekp(static_cast<std::streamoff>(at));
    io.put(static_cast<char>(c ^ bits));
}

}  // namespace kelvaro::test

#include "table_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "messages.h"
#include "portable.h"

namespace kelvaro {

namespace {

constexpr std::string_view kPathTooLong = "Path to cache tables is too long\n";
constexpr std::string_view kCannotCreateDir = "cannot create cache tables directory\n";
// Attempts at finding an unused temporary name before a save gives up.
constexpr int kTemporaryAttempts = 100;
// The bytes of a cache file read at a time to check its digest.
constexpr std::size_t kDigestChunk = std::size_t{1} << 20;

// Closes a file descriptor when it goes out of scope.
class FileHandle {
  public:
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] int get() const { return fd_; }
    // Gives up the descriptor without closing it.
    [[nodiscard]] int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now and reports whether the close succeeded.
    [[nodiscard]] bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// Writes all of `bytes` to `fd`; false (errno set) when that fails.
bool write_all(int fd, std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// Creates `dir` unless it is a directory already; false (errno set) when
// neither is so.
bool ensure_directory(const std::string& dir) {
    if (make_dir(dir) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
}

// Opens a new, unused temporary file beside `path`; fills `tmpPath` with its name.
int open_temporary(const std::string& path, std::string& tmpPath) {
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = path.rfind('/');
    const std::string dir = path.substr(0, slash + 1);
    const std::string base = path.substr(slash + 1);
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        tmpPath = dir + "." + base + ".tmp." + std::to_string(::getpid()) + "." +
                  std::to_string(counter.fetch_add(1));
        const int fd = ::open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Tables from this size on are mapped in large pages where the system can.
constexpr std::size_t LARGE_TABLE_BYTES = std::size_t{256} << 20;

// Writes the file through a temporary renamed into place; false (errno set) on failure.
bool write_atomically(std::span<const std::byte> storage, const std::string& path) {
    std::string tmpPath;
    FileHandle file(open_temporary(path, tmpPath));
    if (file.get() < 0) return false;
    bool ok = write_all(file.get(), storage);
    int error = errno;
    // The page cache keeps what was written in small pages, through which
    // every process that maps a large table afterwards reads it, missing the
    // address translation buffers on almost every lookup (a batch of optimal
    // solves ran at half speed so). Once written out, those pages are let go:
    // the next process reads the file afresh, into large pages.
    if (ok && storage.size() >= LARGE_TABLE_BYTES && ::fdatasync(file.get()) == 0)
        (void)::posix_fadvise(file.get(), 0, 0, POSIX_FADV_DONTNEED);
    if (!file.close() && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(tmpPath.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(tmpPath.c_str());
        errno = error;
    }
    return ok;
}

// Opens `path` for reading when it is a regular file of exactly `size`
// bytes: only such a file can hold a table. Anything else (a FIFO, a
// device, a directory) is not opened in a way that could block or act on
// it: it is checked before the open, and the open itself does not wait.
// -1 on failure.
int open_regular(const std::string& path, std::size_t size) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) != size)
        return -1;
    return file.release();
}

// Reads exactly bytes.size() bytes from `fd`; false on a failure or an
// early end of the file.
bool read_exactly(int fd, std::span<std::byte> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::read(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// The digest of the file `path`, read in chunks; nothing when it cannot be
// opened or does not hold exactly `size` bytes.
std::optional<uint64_t> file_digest(const std::string& path, std::size_t size) {
    FileHandle file(open_regular(path, size));
    if (file.get() < 0) return std::nullopt;
    const std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> state(XXH3_createState(),
                                                                                XXH3_freeState);
    if (!state || XXH3_64bits_reset(state.get()) != XXH_OK) return std::nullopt;
    const auto buffer = make_unique_for_overwrite<std::array<std::byte, kDigestChunk>>();
    for (std::size_t left = size; left > 0;) {
        const std::span<std::byte> chunk(buffer->data(), std::min(left, kDigestChunk));
        if (!read_exactly(file.get(), chunk)) return std::nullopt;
        (void)XXH3_64bits_update(state.get(), chunk.data(), chunk.size());
        left -= chunk.size();
    }
    return XXH3_64bits_digest(state.get());
}

}  // namespace

std::optional<std::string> join_path(std::string_view tableDir, std::string_view name) {
    if (tableDir.size() >= MAX_TABLE_DIR) return std::nullopt;
    std::string path;
    path.reserve(tableDir.size() + 1 + MAX_TABLE_NAME);
    path.append(tableDir);
    path.push_back('/');
    path.append(name.substr(0, MAX_TABLE_NAME));
    return path;
}

uint64_t table_digest(std::span<const std::byte> bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

std::optional<TableLookup> refused_access(const std::string& path) {
    if (::access(path.c_str(), R_OK) == 0) return std::nullopt;
    const int error = errno;
    // A name too long for the system cannot be there either.
    const bool missing = error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG;
    return TableLookup{missing ? CacheLookup::Missing : CacheLookup::Unreadable, error};
}

bool read_from_file(std::span<std::byte> storage, const std::string& path) {
    FileHandle file(open_regular(path, storage.size()));
    return file.get() >= 0 && read_exactly(file.get(), storage);
}

int make_dir(const std::string& path) {
    return ::mkdir(path.c_str(), 0777);
}

TableLookup lookup_cached_table(std::string_view name, std::span<std::byte> storage,
                                std::string_view tableDir, uint64_t digest) {
    const std::optional<std::string> path = join_path(tableDir, name);
    if (!path) return {CacheLookup::PathTooLong};
    if (const std::optional<TableLookup> refused = refused_access(*path)) return *refused;
    if (!read_from_file(storage, *path) || table_digest(storage) != digest)
        return {CacheLookup::Damaged};
    return {CacheLookup::Loaded};
}

TableLookup lookup_cached_digest(std::string_view name, std::size_t size, std::string_view tableDir,
                                 uint64_t digest) {
    const std::optional<std::string> path = join_path(tableDir, name);
    if (!path) return {CacheLookup::PathTooLong};
    if (const std::optional<TableLookup> refused = refused_access(*path)) return *refused;
    return {file_digest(*path, size) == digest ? CacheLookup::Loaded : CacheLookup::Damaged};
}

void report_lookup(const TableLookup& lookup, std::string_view name, std::string_view tableDir,
                   const MessageSink& sink) {
    const std::string path = join_path(tableDir, name).value_or(std::string());
    const std::string reason = lookup.error != 0 ? std::strerror(lookup.error) : "";
    switch (lookup.result) {
        case CacheLookup::Loaded:
            return;
        case CacheLookup::PathTooLong:
            send_notice(sink, kPathTooLong, name, {.path = tableDir});
            return;
        case CacheLookup::Missing:
            send_notice(sink, "Cache table " + path + " was not found. Recalculating.\n", name,
                        {.path = path, .reason = reason});
            return;
        case CacheLookup::Unreadable: {
            // The text of a missing file, which it is to the sinks that show
            // only the text.
            const std::string detail =
                "cannot read cache table " + path + ": " + reason + ". Recalculating.\n";
            send_notice(sink, "Cache table " + path + " was not found. Recalculating.\n", name,
                        {.path = path, .reason = reason, .detail = detail});
            return;
        }
        case CacheLookup::Damaged:
            send_notice(sink, "Cache table " + path + " is damaged. Recalculating.\n", name,
                        {.path = path});
            return;
    }
}

bool dump_to_file(std::span<const std::byte> storage, std::string_view name,
                  std::string_view tableDir, const MessageSink& sink) {
    const std::string dir(tableDir);
    if (!ensure_directory(dir)) {
        const std::string reason = std::strerror(errno);
        const std::string detail = "cannot create cache directory " + dir + ": " + reason + "\n";
        send_warning(sink, kCannotCreateDir, name,
                     {.path = dir, .reason = reason, .detail = detail});
        return false;
    }
    const std::optional<std::string> path = join_path(tableDir, name);
    if (!path) {
        send_warning(sink, kPathTooLong, name, {.path = tableDir});
        return false;
    }
    if (!write_atomically(storage, *path)) {
        const std::string reason = std::strerror(errno);
        send_warning(sink, "Cache table " + *path + " could not be saved: " + reason + "\n", name,
                     {.path = *path, .reason = reason});
        return false;
    }
    return true;
}

}  // namespace kelvaro

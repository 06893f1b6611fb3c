// The cache files on their own: the path rule, what a lookup makes of a
// missing, short, damaged, padded or unreadable file, and how a save creates
// the directory, replaces a file and fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "solver/table_cache.h"
#include "test_support.h"

namespace kelvaro {
namespace {

namespace fs = std::filesystem;
using test::names_in;
using test::read_file;
using test::write_file;

// Records the messages sent to its sink, each of `kind` (notices of
// lookups, warnings of failed saves) and about the table looked at: their
// texts, their detailed texts, and the path and reason of the last one.
class Messages {
  public:
    explicit Messages(MessageKind kind = MessageKind::Notice) : kind_(kind) {}
    [[nodiscard]] MessageSink sink() {
        return [this](const Message& message) {
            EXPECT_EQ(message.kind, kind_) << message.text;
            EXPECT_EQ(message.table, "someTable") << message.text;
            text_ += message.text;
            detail_ += message.detail;
            path_ = message.path;
            reason_ = message.reason;
        };
    }
    [[nodiscard]] const std::string& text() const { return text_; }
    [[nodiscard]] const std::string& detail() const { return detail_; }
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] const std::string& reason() const { return reason_; }

  private:
    MessageKind kind_;
    std::string text_;
    std::string detail_;
    std::string path_;
    std::string reason_;
};

// A lookup followed by its notice, as the preparation makes them.
CacheLookup check_cached_table(std::string_view name, std::span<std::byte> storage,
                               std::string_view dir, uint64_t digest, const MessageSink& sink) {
    const TableLookup lookup = lookup_cached_table(name, storage, dir, digest);
    report_lookup(lookup, name, dir, sink);
    return lookup.result;
}

// A directory text of exactly `length` characters under `base`, whose last
// level does not exist yet but whose parents do.
std::string dir_of_length(const fs::path& base, std::size_t length) {
    const fs::path parent = base / std::string(200, 'p') / std::string(200, 'q');
    fs::create_directories(parent);
    const std::size_t used = parent.string().size() + 1;
    return (parent / std::string(length - used, 'c')).string();
}

// A small stand-in for a table: 1001 bytes of a fixed pattern.
class CacheFile : public ::testing::Test {
  protected:
    CacheFile() : table_(1001) {
        for (std::size_t i = 0; i < table_.size(); ++i)
            table_[i] = static_cast<std::byte>(i * 7 + 3);
        digest_ = table_digest(table_);
    }
    [[nodiscard]] fs::path file() const { return dir_.path() / "someTable"; }
    [[nodiscard]] std::string expected_path() const { return dir_.str() + "/someTable"; }

    test::TempDir dir_;
    std::vector<std::byte> table_;
    uint64_t digest_ = 0;
};

TEST(JoinPath, DirectorySlashAndAtMostThirtyCharactersOfTheName) {
    EXPECT_EQ(join_path("cache", "twistMove"), "cache/twistMove");
    EXPECT_EQ(join_path("a/b", "Slice_URFtoDLF_Parity_Prun"), "a/b/Slice_URFtoDLF_Parity_Prun");
    EXPECT_EQ(join_path("cache", std::string(31, 'n') + "x"), "cache/" + std::string(30, 'n'));
    const std::string dir499(499, 'd');
    EXPECT_EQ(join_path(dir499, "flipMove"), dir499 + "/flipMove");
    EXPECT_EQ(join_path(std::string(500, 'd'), "flipMove"), std::nullopt);
    EXPECT_EQ(join_path(std::string(4000, 'd'), "flipMove"), std::nullopt);
}

// What a lookup makes of each kind of file; the storage is filled whenever
// the answer is Loaded. Only a file of exactly the table's size can hold it.
TEST_F(CacheFile, LookupAcceptsOnlyTheWholeCorrectTable) {
    using Bytes = std::vector<std::byte>;
    const Bytes& good = table_;
    Bytes flipped = good;
    flipped[500] ^= std::byte{0x01};
    Bytes padded = good;
    padded.push_back(std::byte{'X'});
    Bytes longer = good;
    longer.resize(good.size() + 17, std::byte{0xAB});
    Bytes longerDamaged = flipped;
    longerDamaged.resize(good.size() + 17);
    const struct {
        const char* label;
        std::optional<Bytes> content;  // nothing: no file
        CacheLookup expected;
        std::string message;
    } cases[]{
        {"missing", std::nullopt, CacheLookup::Missing, "was not found. Recalculating.\n"},
        {"complete", good, CacheLookup::Loaded, ""},
        {"padded by one byte", padded, CacheLookup::Damaged, "is damaged. Recalculating.\n"},
        {"longer, correct prefix", longer, CacheLookup::Damaged, "is damaged. Recalculating.\n"},
        {"empty", Bytes{}, CacheLookup::Damaged, "is damaged. Recalculating.\n"},
        {"one byte short", Bytes(good.begin(), good.end() - 1), CacheLookup::Damaged,
         "is damaged. Recalculating.\n"},
        {"one bit flipped", flipped, CacheLookup::Damaged, "is damaged. Recalculating.\n"},
        {"longer, damaged prefix", longerDamaged, CacheLookup::Damaged,
         "is damaged. Recalculating.\n"},
    };
    for (const auto& c : cases) {
        fs::remove(file());
        if (c.content) write_file(file(), *c.content);
        std::vector<std::byte> storage(table_.size());
        Messages err;
        EXPECT_EQ(check_cached_table("someTable", storage, dir_.str(), digest_, err.sink()),
                  c.expected)
            << c.label;
        EXPECT_EQ(err.text(),
                  c.message.empty() ? "" : "Cache table " + expected_path() + " " + c.message)
            << c.label;
        // The text names the file: there is nothing more to tell.
        EXPECT_EQ(err.detail(), "") << c.label;
        EXPECT_EQ(err.path(), c.message.empty() ? "" : expected_path()) << c.label;
        // The check of the file alone, read in chunks, judges it alike.
        EXPECT_EQ(lookup_cached_digest("someTable", table_.size(), dir_.str(), digest_).result,
                  c.expected)
            << c.label;
        if (c.expected == CacheLookup::Loaded) {
            EXPECT_EQ(storage, table_) << c.label;
        }
    }
}

TEST_F(CacheFile, LookupOfADirectoryInPlaceOfTheFileReportsItDamaged) {
    fs::create_directory(file());
    std::vector<std::byte> storage(table_.size());
    Messages err;
    EXPECT_EQ(check_cached_table("someTable", storage, dir_.str(), digest_, err.sink()),
              CacheLookup::Damaged);
    EXPECT_EQ(err.text(), "Cache table " + expected_path() + " is damaged. Recalculating.\n");
    EXPECT_FALSE(read_from_file(storage, file().string()));
}

// A file the system refuses to read keeps the text of a missing one (which
// it is to a sink that shows only the text); the detail says why. A loop of
// symbolic links is refused even to the superuser, a file without read
// permission to anyone else.
TEST_F(CacheFile, AFileThatCannotBeReadIsReportedWithTheReason) {
    const struct {
        const char* label;
        void (*make)(const fs::path&);
        int error;
        bool needsUnprivileged;
    } cases[]{
        {"a loop of symbolic links", [](const fs::path& p) { fs::create_symlink(p, p); }, ELOOP,
         false},
        {"no read permission",
         [](const fs::path& p) {
             write_file(p, std::vector<std::byte>(10));
             fs::permissions(p, fs::perms::none);
         },
         EACCES, true},
    };
    for (const auto& c : cases) {
        if (c.needsUnprivileged && ::geteuid() == 0) continue;  // permissions do not bind root
        fs::remove(file());
        c.make(file());
        std::vector<std::byte> storage(table_.size());
        Messages err;
        EXPECT_EQ(check_cached_table("someTable", storage, dir_.str(), digest_, err.sink()),
                  CacheLookup::Unreadable)
            << c.label;
        EXPECT_EQ(err.text(), "Cache table " + expected_path() + " was not found. Recalculating.\n")
            << c.label;
        const std::string reason = std::strerror(c.error);
        EXPECT_EQ(err.detail(), "cannot read cache table " + expected_path() + ": " + reason +
                                    ". Recalculating.\n")
            << c.label;
        EXPECT_EQ(err.path(), expected_path()) << c.label;
        EXPECT_EQ(err.reason(), reason) << c.label;
        EXPECT_EQ(lookup_cached_digest("someTable", table_.size(), dir_.str(), digest_).result,
                  CacheLookup::Unreadable)
            << c.label;
    }
}

TEST_F(CacheFile, LookupWithATooLongDirectory) {
    std::vector<std::byte> storage(table_.size());
    Messages err;
    EXPECT_EQ(check_cached_table("someTable", storage, std::string(500, 'd'), digest_, err.sink()),
              CacheLookup::PathTooLong);
    EXPECT_EQ(err.text(), "Path to cache tables is too long\n");
}

TEST_F(CacheFile, SaveCreatesOneDirectoryLevelAndReplacesTheFileWhole) {
    const std::string cache = dir_.str() + "/cache";
    Messages err;
    ASSERT_TRUE(dump_to_file(table_, "someTable", cache, err.sink()));
    EXPECT_EQ(read_file(cache + "/someTable"), table_);

    // A longer old file is replaced, not overwritten in part.
    std::vector<std::byte> other(table_.size() * 3, std::byte{0x5A});
    write_file(cache + "/someTable", other);
    ASSERT_TRUE(dump_to_file(table_, "someTable", cache, err.sink()));
    EXPECT_EQ(read_file(cache + "/someTable"), table_);
    EXPECT_EQ(names_in(cache), std::vector<std::string>{"someTable"});
    EXPECT_EQ(err.text(), "");
}

// A save that fails says so, writes no file and leaves no temporary behind.
TEST_F(CacheFile, FailedSavesLeaveNothingBehind) {
    const fs::path fileInTheWay = dir_.path() / "plain-file";
    write_file(fileInTheWay, table_);
    const std::string_view cannotCreate = "cannot create cache tables directory\n";
    const struct {
        const char* label;
        std::string cacheDir;
        std::string_view message;
        int error;  // 0: no reason from the system
    } cases[]{
        {"parent missing", dir_.str() + "/no/such/parent", cannotCreate, ENOENT},
        {"a file in place of the directory", fileInTheWay.string(), cannotCreate, ENOTDIR},
        {"a device in place of the directory", "/dev/null", cannotCreate, ENOTDIR},
        {"directory text of 500 characters", dir_of_length(dir_.path() / "long", 500),
         "Path to cache tables is too long\n", 0},
    };
    for (const auto& c : cases) {
        Messages err(MessageKind::Warning);
        EXPECT_FALSE(dump_to_file(table_, "someTable", c.cacheDir, err.sink())) << c.label;
        EXPECT_EQ(err.text(), c.message) << c.label;
        EXPECT_EQ(err.path(), c.cacheDir) << c.label;
        const std::string reason = c.error != 0 ? std::strerror(c.error) : "";
        EXPECT_EQ(err.reason(), reason) << c.label;
        EXPECT_EQ(err.detail(), c.error != 0 ? "cannot create cache directory " + c.cacheDir +
                                                   ": " + reason + "\n"
                                             : "")
            << c.label;
    }
    EXPECT_FALSE(fs::exists(dir_.path() / "no"));
    EXPECT_EQ(read_file(fileInTheWay), table_);
    // The 500-character directory itself is created by the save, and stays empty.
    EXPECT_TRUE(fs::is_empty(cases[3].cacheDir));

    // The table's name taken by a directory: the rename fails after the
    // temporary was written, and the temporary goes again.
    const fs::path cache = dir_.path() / "cache";
    fs::create_directories(cache / "someTable");
    Messages err(MessageKind::Warning);
    EXPECT_FALSE(dump_to_file(table_, "someTable", cache.string(), err.sink()));
    const std::string text = err.text();
    EXPECT_EQ(text, "Cache table " + cache.string() +
                        "/someTable could not be saved: " + std::strerror(EISDIR) + "\n");
    EXPECT_EQ(err.path(), cache.string() + "/someTable");
    EXPECT_EQ(err.reason(), std::strerror(EISDIR));
    EXPECT_EQ(err.detail(), "");
    EXPECT_EQ(names_in(cache), std::vector<std::string>{"someTable"});
}

TEST_F(CacheFile, DirectoryTextOf499CharactersIsUsed) {
    const std::string cache = dir_of_length(dir_.path(), 499);
    ASSERT_EQ(cache.size(), 499U);
    Messages err;
    ASSERT_TRUE(dump_to_file(table_, "someTable", cache, err.sink()));
    std::vector<std::byte> storage(table_.size());
    EXPECT_EQ(check_cached_table("someTable", storage, cache, digest_, err.sink()),
              CacheLookup::Loaded);
    EXPECT_EQ(storage, table_);
    EXPECT_EQ(err.text(), "");
}

TEST(MakeDir, OneLevelOnly) {
    const test::TempDir dir;
    EXPECT_EQ(make_dir(dir.str() + "/a"), 0);
    EXPECT_NE(make_dir(dir.str() + "/a"), 0);  // exists already
    EXPECT_NE(make_dir(dir.str() + "/b/c"), 0);
    EXPECT_TRUE(fs::is_directory(dir.path() / "a"));
    EXPECT_FALSE(fs::exists(dir.path() / "b"));
}

}  // namespace
}  // namespace kelvaro

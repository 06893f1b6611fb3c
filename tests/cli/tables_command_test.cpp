// kelvaro-cli tables as a process: the cache files it writes, the messages
// on each stream, and what it does with missing, damaged, padded,
// unreadable and unwritable cache files.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"
#include "solver/table_cache.h"
#include "solver/table_list.h"
#include "test_support.h"

namespace kelvaro {
namespace {

namespace fs = std::filesystem;
using test::names_in;
using test::read_file;
using test::write_file;

std::vector<std::string> table_names() {
    std::vector<std::string> names;
    for (const TableEntry& e : TABLE_LIST) names.emplace_back(e.name);
    return names;
}

std::vector<std::string> sorted_table_names() {
    std::vector<std::string> names = table_names();
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t table_size(const TableEntry& entry) {
    static SolverTables sizes;  // only the array sizes are read
    return entry.bytes(sizes).size();
}

// Whether the file holds exactly the correct table.
bool holds_correct_table(const fs::path& path, const TableEntry& entry) {
    const std::vector<std::byte> bytes = read_file(path);
    return bytes.size() == table_size(entry) && table_digest(bytes) == entry.digest;
}

std::string not_found(const std::string& dir, std::string_view name) {
    return "Cache table " + dir + "/" + std::string(name) + " was not found. Recalculating.\n";
}

std::string damaged(const std::string& dir, std::string_view name) {
    return "Cache table " + dir + "/" + std::string(name) + " is damaged. Recalculating.\n";
}

// The lines of the report on standard output, by table name: the rest of
// each line after the name.
std::map<std::string, std::string> report_lines(const std::string& out) {
    std::map<std::string, std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t space = line.find(' ');
        const std::string name = line.substr(0, space);
        const std::vector<std::string> names = table_names();
        if (name == "total" || std::find(names.begin(), names.end(), name) != names.end())
            lines[name] = line.substr(space);
    }
    return lines;
}

// The cache messages: everything on standard error before the error line
// that names the tables not saved.
std::string cache_messages(const std::string& err) {
    const std::string first = "error: ";
    std::size_t at = 0;
    while (at < err.size()) {
        if (err.compare(at, first.size(), first) == 0) return err.substr(0, at);
        const std::size_t eol = err.find('\n', at);
        if (eol == std::string::npos) break;
        at = eol + 1;
    }
    return err;
}

// A directory with all twelve correct cache files, copied from the cache
// shared by the tests of this build (prepared here if need be).
void fill_with_correct_files(const fs::path& dir) {
    test::fill_shared_cache();
    fs::create_directories(dir);
    for (const TableEntry& e : TABLE_LIST)
        fs::copy_file(fs::path(test::shared_cache_dir()) / e.name, dir / e.name,
                      fs::copy_options::overwrite_existing);
}

TEST(TablesCommand, FirstRunWritesEveryTableAndASecondRunOnlyLoads) {
    const test::TempDir tmp;
    const std::string cache = tmp.str() + "/cache";

    const test::ProcessResult first = test::run_cli({"tables", "--cache", cache});
    ASSERT_EQ(first.exit_code, 0) << first.err;
    std::string expected;
    for (const TableEntry& e : TABLE_LIST)
        expected += not_found(cache, e.name) + (e.name == PROGRESS_TABLE ? "1\n2\n3\n" : "");
    EXPECT_EQ(cache_messages(first.err), expected);

    const std::map<std::string, std::string> lines = report_lines(first.out);
    EXPECT_EQ(lines.size(), TABLE_LIST.size() + 1) << first.out;
    for (const TableEntry& e : TABLE_LIST) {
        ASSERT_TRUE(lines.contains(std::string(e.name))) << first.out;
        const std::string& line = lines.at(std::string(e.name));
        const std::string bytes = std::to_string(table_size(e)) + " bytes";
        EXPECT_NE(line.find(' ' + bytes), std::string::npos) << line;
        EXPECT_NE(line.find(" generated   saved: yes "), std::string::npos) << line;
        EXPECT_TRUE(holds_correct_table(fs::path(cache) / e.name, e)) << e.name;
    }
    ASSERT_TRUE(lines.contains("total"));
    EXPECT_NE(lines.at("total").find(" 4368335 bytes"), std::string::npos);
    EXPECT_EQ(names_in(cache), sorted_table_names());  // no temporary left

    const auto twist = read_file(fs::path(cache) / "twistMove");
    const auto slice = read_file(fs::path(cache) / "Slice_Twist_Prun");
    const std::vector<int> twistStart{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD6, 0x05};
    const std::vector<int> sliceStart{0x40, 0x54, 0x45, 0x55, 0x64, 0x66, 0x67, 0x57};
    for (std::size_t i = 0; i < twistStart.size(); ++i) {
        EXPECT_EQ(std::to_integer<int>(twist[i]), twistStart[i]) << i;
        EXPECT_EQ(std::to_integer<int>(slice[i]), sliceStart[i]) << i;
    }

    std::map<std::string, fs::file_time_type> times;
    for (const TableEntry& e : TABLE_LIST)
        times[std::string(e.name)] = fs::last_write_time(fs::path(cache) / e.name);
    const test::ProcessResult second = test::run_cli({"tables", "--cache", cache});
    ASSERT_EQ(second.exit_code, 0);
    EXPECT_EQ(second.err, "");
    for (const auto& [name, line] : report_lines(second.out))
        if (name != "total") {
            EXPECT_NE(line.find(" loaded      saved: no "), std::string::npos) << name;
        }
    for (const TableEntry& e : TABLE_LIST) {
        EXPECT_EQ(fs::last_write_time(fs::path(cache) / e.name), times[std::string(e.name)]);
        EXPECT_TRUE(holds_correct_table(fs::path(cache) / e.name, e)) << e.name;
    }
    EXPECT_EQ(names_in(cache), sorted_table_names());
}

// --json gives the report as one object with a "tables" array, and
// --quiet leaves out the cache messages, on standard error only.
TEST(TablesCommand, JsonReportAndQuietRun) {
    const test::TempDir tmp;
    const fs::path dir = tmp.path() / "cache";
    fill_with_correct_files(dir);
    const TableEntry& damagedEntry = TABLE_LIST[2];
    const TableEntry& missingEntry = TABLE_LIST[5];
    write_file(dir / damagedEntry.name, std::vector<std::byte>(3));
    fs::remove(dir / missingEntry.name);

    const test::ProcessResult run =
        test::run_cli({"tables", "--json", "--quiet", "--cache", dir.string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_TRUE(run.out.ends_with("}\n"));
    EXPECT_EQ(report["cache"], dir.string());
    ASSERT_EQ(report["tables"].size(), TABLE_LIST.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < TABLE_LIST.size(); ++i) {
        const TableEntry& e = TABLE_LIST[i];
        const nlohmann::json& table = report["tables"][i];
        EXPECT_EQ(table["name"], e.name);
        EXPECT_EQ(table["bytes"], table_size(e));
        const bool remade = &e == &damagedEntry || &e == &missingEntry;
        EXPECT_EQ(table["source"], &e == &damagedEntry   ? "regenerated"
                                   : &e == &missingEntry ? "generated"
                                                         : "loaded")
            << e.name;
        EXPECT_EQ(table["saved"], remade) << e.name;
        EXPECT_EQ(table["acceleration"], false);
        EXPECT_GE(table["milliseconds"].get<double>(), 0);
        total += table_size(e);
    }
    EXPECT_EQ(report["bytes"], total);
    EXPECT_EQ(report["all_saved"], true);
    EXPECT_TRUE(holds_correct_table(dir / damagedEntry.name, damagedEntry));

    // The text report, quiet, on a cache it cannot write.
    const test::ProcessResult unsaved =
        test::run_cli({"tables", "--quiet", "--cache", "/dev/full"});
    EXPECT_EQ(unsaved.exit_code, 1);
    EXPECT_EQ(report_lines(unsaved.out).size(), TABLE_LIST.size() + 1) << unsaved.out;
    EXPECT_TRUE(unsaved.err.starts_with("error: 12 tables could not be saved in \"/dev/full\""))
        << unsaved.err;
    const test::ProcessResult json =
        test::run_cli({"tables", "--json", "--quiet", "--cache", "/dev/full"});
    EXPECT_EQ(nlohmann::json::parse(json.out)["all_saved"], false);
}

TEST(TablesCommand, RejectsArguments) {
    EXPECT_EQ(test::run_cli({"tables", "extra"}).exit_code, 2);
    EXPECT_EQ(test::run_cli({"tables", "--cache"}).exit_code, 2);
}

enum class Fault { Missing, Empty, OneByteShort, ByteFlipped, Padded, Unreadable };

struct FaultCase {
    int table;
    Fault fault;
};

std::string fault_name(Fault f) {
    switch (f) {
        case Fault::Missing:
            return "Missing";
        case Fault::Empty:
            return "Empty";
        case Fault::OneByteShort:
            return "OneByteShort";
        case Fault::ByteFlipped:
            return "ByteFlipped";
        case Fault::Padded:
            return "Padded";
        case Fault::Unreadable:
            return "Unreadable";
    }
    return "";
}

class DamagedCacheFile : public ::testing::TestWithParam<FaultCase> {};

// One file spoilt: the next run reports it (a file one byte longer than its
// table is damaged like any other of the wrong size; one it may not read is
// named with the reason), generates only that table, and leaves the correct
// file behind; the other files stay as they were. The unreadable file is
// tried by a user whom permissions bind.
TEST_P(DamagedCacheFile, IsReportedAndRewrittenAlone) {
    const TableEntry& entry = TABLE_LIST[static_cast<std::size_t>(GetParam().table)];
    const Fault fault = GetParam().fault;
    const test::TempDir tmp;
    const fs::path dir = tmp.path() / "cache";
    fill_with_correct_files(dir);
    const fs::path file = dir / entry.name;
    std::vector<std::byte> bytes = read_file(file);
    switch (fault) {
        case Fault::Missing:
            fs::remove(file);
            break;
        case Fault::Empty:
            bytes.clear();
            break;
        case Fault::OneByteShort:
            bytes.pop_back();
            break;
        case Fault::ByteFlipped:
            bytes[bytes.size() / 3] ^= std::byte{0x10};
            break;
        case Fault::Padded:  // printf X >> FILE
            bytes.push_back(std::byte{'X'});
            break;
        case Fault::Unreadable:
            break;
    }
    if (fault != Fault::Missing) write_file(file, bytes);
    std::optional<test::ProcessResult> result;
    if (fault == Fault::Unreadable) {
        // The others stay readable, and the directory open to a save.
        for (const TableEntry& e : TABLE_LIST) fs::permissions(dir / e.name, fs::perms::all);
        fs::permissions(dir, fs::perms::all);
        fs::permissions(file, fs::perms::none);
        result = test::run_cli_unprivileged({"tables", "--cache", dir.string()});
        if (!result) GTEST_SKIP() << "no unprivileged user to run as";
    } else {
        result = test::run_cli({"tables", "--cache", dir.string()});
    }
    const test::ProcessResult& run = *result;

    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::string message = fault == Fault::Missing ? not_found(dir.string(), entry.name)
                          : fault == Fault::Unreadable
                              ? "cannot read cache table " + (dir / entry.name).string() + ": " +
                                    std::strerror(EACCES) + ". Recalculating.\n"
                              : damaged(dir.string(), entry.name);
    if (entry.name == PROGRESS_TABLE) message += "1\n2\n3\n";
    EXPECT_EQ(run.err, message);
    // A file that was there, but held no correct table, is regenerated.
    const std::string remade = fault == Fault::Missing      ? " generated   saved: yes "
                               : fault == Fault::Unreadable ? " generated   saved: yes "
                                                            : " regenerated saved: yes ";
    const std::map<std::string, std::string> lines = report_lines(run.out);
    for (const TableEntry& e : TABLE_LIST) {
        EXPECT_NE(lines.at(std::string(e.name))
                      .find(e.name == entry.name ? remade : " loaded      saved: no "),
                  std::string::npos)
            << e.name << ": " << lines.at(std::string(e.name));
        EXPECT_TRUE(holds_correct_table(dir / e.name, e)) << e.name;
    }
    EXPECT_EQ(names_in(dir), sorted_table_names());
}

std::vector<FaultCase> all_faults() {
    std::vector<FaultCase> cases;
    for (int t = 0; t < N_TABLES; ++t)
        for (Fault f : {Fault::Missing, Fault::Empty, Fault::OneByteShort, Fault::ByteFlipped,
                        Fault::Padded, Fault::Unreadable})
            cases.push_back({t, f});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(
    EveryTable, DamagedCacheFile, ::testing::ValuesIn(all_faults()),
    [](const ::testing::TestParamInfo<FaultCase>& test) {
        return std::string(TABLE_LIST[static_cast<std::size_t>(test.param.table)].name) + "_" +
               fault_name(test.param.fault);
    });

// A directory text of `length` characters under `base` whose parents exist.
std::string dir_of_length(const fs::path& base, std::size_t length) {
    const fs::path parent = base / std::string(200, 'p') / std::string(200, 'q');
    fs::create_directories(parent);
    return (parent / std::string(length - parent.string().size() - 1, 'c')).string();
}

// Every table is generated and nothing is written; the messages say why.
TEST(TablesCommand, UnusableCacheDirectories) {
    const test::TempDir tmp;
    const fs::path fileInTheWay = tmp.path() / "plain-file";
    write_file(fileInTheWay, std::vector<std::byte>(10, std::byte{1}));
    const std::string tooLong = dir_of_length(tmp.path() / "long", 500);
    const struct {
        const char* label;
        std::string dir;
        int error;  // 0: the path is too long
    } cases[]{
        {"parent missing", tmp.str() + "/no/such/parent", ENOENT},
        {"a file in place of the directory", fileInTheWay.string(), ENOTDIR},
        {"a device in place of the directory", "/dev/full", ENOTDIR},
        {"500 characters", tooLong, 0},
    };
    for (const auto& c : cases) {
        const test::ProcessResult run = test::run_cli({"tables", "--cache", c.dir});
        // Nothing could be saved: a failure, with every table named.
        ASSERT_EQ(run.exit_code, 1) << c.label;
        EXPECT_NE(run.err.find("error: 12 tables could not be saved in "), std::string::npos)
            << run.err;
        for (const TableEntry& e : TABLE_LIST)
            EXPECT_NE(run.err.find(std::string(e.name)), std::string::npos) << e.name;
        // The directory that cannot be made is named once, with the reason,
        // when the first save fails.
        const bool pathTooLong = c.error == 0;
        std::string expected;
        for (const TableEntry& e : TABLE_LIST) {
            // The progress lines come before and after the save of their table.
            const bool progress = e.name == PROGRESS_TABLE;
            expected +=
                pathTooLong ? "Path to cache tables is too long\n" : not_found(c.dir, e.name);
            if (progress) expected += "1\n2\n";
            if (pathTooLong)
                expected += "Path to cache tables is too long\n";
            else if (&e == &TABLE_LIST[0])
                expected +=
                    "cannot create cache directory " + c.dir + ": " + std::strerror(c.error) + "\n";
            if (progress) expected += "3\n";
        }
        EXPECT_EQ(cache_messages(run.err), expected) << c.label;
        const std::map<std::string, std::string> lines = report_lines(run.out);
        EXPECT_EQ(lines.size(), TABLE_LIST.size() + 1) << run.out;
        for (const auto& [name, line] : lines)
            if (name != "total") {
                EXPECT_NE(line.find(" generated   saved: no "), std::string::npos) << line;
            }
    }
    EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"long", "plain-file"}));
    EXPECT_TRUE(fs::is_empty(tooLong));  // made by the first save, then refused
    EXPECT_EQ(read_file(fileInTheWay).size(), 10U);
}

// Only a regular file can hold a table. A FIFO in the place of one would
// block a reader for ever, a directory is no table: both are damaged files,
// the FIFO is replaced, and the directory, which cannot be, makes the run a
// failure that names it.
TEST(TablesCommand, OnlyARegularFileHoldsATable) {
    const test::TempDir tmp;
    const fs::path dir = tmp.path() / "cache";
    fill_with_correct_files(dir);
    const TableEntry& fifoEntry = TABLE_LIST[0];
    const TableEntry& dirEntry = TABLE_LIST[1];
    fs::remove(dir / fifoEntry.name);
    ASSERT_EQ(::mkfifo((dir / fifoEntry.name).c_str(), 0666), 0);
    fs::remove(dir / dirEntry.name);
    fs::create_directory(dir / dirEntry.name);

    test::ProcessOptions options;
    options.timeout = std::chrono::seconds(60);
    const test::ProcessResult run = test::run_cli({"tables", "--cache", dir.string()}, options);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    const std::string messages = cache_messages(run.err);
    EXPECT_NE(messages.find(damaged(dir.string(), fifoEntry.name)), std::string::npos) << messages;
    EXPECT_NE(messages.find(damaged(dir.string(), dirEntry.name)), std::string::npos) << messages;
    EXPECT_TRUE(fs::is_regular_file(dir / fifoEntry.name));
    EXPECT_TRUE(holds_correct_table(dir / fifoEntry.name, fifoEntry));
    EXPECT_TRUE(fs::is_directory(dir / dirEntry.name));
    EXPECT_TRUE(run.err.ends_with("error: 1 table could not be saved in \"" + dir.string() +
                                  "\": " + std::string(dirEntry.name) + "\n"))
        << run.err;
}

TEST(TablesCommand, DirectoryTextOf499CharactersIsUsed) {
    const test::TempDir tmp;
    const std::string dir = dir_of_length(tmp.path(), 499);
    ASSERT_EQ(dir.size(), 499U);
    const test::ProcessResult run = test::run_cli({"tables", "--cache", dir});
    ASSERT_EQ(run.exit_code, 0);
    std::string expected;
    for (const TableEntry& e : TABLE_LIST)
        expected += not_found(dir, e.name) + (e.name == PROGRESS_TABLE ? "1\n2\n3\n" : "");
    EXPECT_EQ(cache_messages(run.err), expected);
    for (const TableEntry& e : TABLE_LIST)
        EXPECT_TRUE(holds_correct_table(fs::path(dir) / e.name, e)) << e.name;
}

// Two processes that save the same tables at once both end well and leave
// only complete files.
TEST(TablesCommand, ConcurrentRunsShareOneCacheDirectory) {
    const test::TempDir tmp;
    const std::string dir = tmp.str() + "/cache";
    test::ChildProcess a({KELVARO_CLI_PATH, "tables", "--cache", dir}, {});
    test::ChildProcess b({KELVARO_CLI_PATH, "tables", "--cache", dir}, {});
    EXPECT_EQ(a.wait().exit_code, 0);
    EXPECT_EQ(b.wait().exit_code, 0);
    for (const TableEntry& e : TABLE_LIST)
        EXPECT_TRUE(holds_correct_table(fs::path(dir) / e.name, e)) << e.name;
    EXPECT_EQ(names_in(dir), sorted_table_names());
}

// A run killed at any moment leaves under each table's name either nothing
// or the complete table, and the next run completes the cache. The kill
// comes as soon as the k-th table's name shows up in the directory: a file
// written in place would then still be partial.
TEST(TablesCommand, KilledRunLeavesNoPartialTable) {
    for (const int k : {1, 2, 3, 5, 8, 10, 11, 12}) {
        const test::TempDir tmp;
        const fs::path dir = tmp.path() / "cache";
        {
            test::ChildProcess child({KELVARO_CLI_PATH, "tables", "--cache", dir.string()}, {});
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            for (;;) {
                int present = 0;
                for (const TableEntry& e : TABLE_LIST) present += fs::exists(dir / e.name) ? 1 : 0;
                if (present >= k || std::chrono::steady_clock::now() > deadline) break;
            }
            child.kill(SIGKILL);
            (void)child.wait();
        }
        for (const TableEntry& e : TABLE_LIST) {
            if (fs::exists(dir / e.name)) {
                EXPECT_TRUE(holds_correct_table(dir / e.name, e)) << e.name << ", kill after " << k;
            }
        }
        ASSERT_EQ(test::run_cli({"tables", "--cache", dir.string()}).exit_code, 0);
        for (const TableEntry& e : TABLE_LIST)
            EXPECT_TRUE(holds_correct_table(dir / e.name, e)) << e.name;
    }
}

}  // namespace
}  // namespace kelvaro

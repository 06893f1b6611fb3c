// The table cache under several kelvaro-cli processes at once, and under a
// process killed while it saves its tables: every process answers
// correctly, a table file is only ever missing or whole, and the directory
// ends up holding the twelve correct files.
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../fuzz/cube_check.h"
#include "cli_process.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using kelvaro::test::ChildProcess;
using kelvaro::test::ProcessResult;
using kelvaro::test::run_cli;
using kelvaro::test::with_input;

// The cache files and their sizes, in the order the tables are prepared.
const std::vector<std::pair<std::string, std::size_t>> kTables{
    {"twistMove", 78732},
    {"flipMove", 73728},
    {"FRtoBR_Move", 427680},
    {"URFtoDLF_Move", 725760},
    {"URtoDF_Move", 725760},
    {"URtoUL_Move", 47520},
    {"UBtoDF_Move", 47520},
    {"MergeURtoULandUBtoDF", 225792},
    {"Slice_URFtoDLF_Parity_Prun", 483840},
    {"Slice_URtoDF_Parity_Prun", 483840},
    {"Slice_Twist_Prun", 541283},
    {"Slice_Flip_Prun", 506880},
};
const std::map<std::string, std::size_t> kTableBytes(kTables.begin(), kTables.end());
// The table whose generation prints the progress lines "1", "2", "3".
const std::string kProgressTable = "Slice_URFtoDLF_Parity_Prun";

// Cubes whose answers are known, and the answers.
const std::pair<std::string, std::string> kKnownCubes[] = {
    {"UUUUUUUUUBBBRRRRRRRRRFFFFFFDDDDDDDDDFFFLLLLLLLLLBBBBBB", "U' . "},
    {"DUUDUUDUURRRRRRBBBLFFBFFBRRUDDUDDUDDFFFLLLLLLBBRBBFLLF", "L2 . D "},
    {"UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB",
     "R L U2 R L' . B2 U2 R2 F2 L2 D2 L2 F2 "},
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string not_found(const std::string& dir, const std::string& name) {
    return "Cache table " + dir + "/" + name + " was not found. Recalculating.\n";
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class CacheProcesses : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::string shared = kelvaro::test::shared_cache_dir();
        kelvaro::test::fill_shared_cache();
        for (const auto& [name, bytes] : kTableBytes)
            reference_[name] = read_file(shared + "/" + name);

        const ProcessResult random = run_cli({"random", "3", "--seed", "21"});
        input_.clear();
        cubes_.clear();
        for (const auto& [cube, answer] : kKnownCubes) cubes_.push_back(cube);
        for (const std::string& cube : lines_of(random.out)) cubes_.push_back(cube);
        for (const std::string& cube : cubes_) input_ += cube + "\n";
    }

    void SetUp() override {
        // The reference files are whole tables: their sizes and the first
        // bytes of two of them are known.
        for (const auto& [name, bytes] : kTableBytes)
            ASSERT_EQ(reference_[name].size(), bytes) << name;
        ASSERT_EQ(reference_["twistMove"].substr(0, 8), std::string("\0\0\0\0\0\0\xD6\x05", 8));
        ASSERT_EQ(reference_["Slice_Twist_Prun"].substr(0, 8), "\x40\x54\x45\x55\x64\x66\x67\x57");
    }

    static std::vector<std::string> solve_args(const fs::path& cache) {
        return {KELVARO_CLI_PATH, "solve", "--cache", cache.string(), "--threads", "2"};
    }

    // The answers of a solve of input_, each correct, in input order, and
    // nothing else (the progress lines of a table generation go to
    // standard error).
    static void expect_correct_answers(const ProcessResult& r, const std::string& label) {
        EXPECT_EQ(r.signal, 0) << label;
        EXPECT_EQ(r.exit_code, 0) << label << ": " << r.err;
        const std::vector<std::string> answers = lines_of(r.out);
        ASSERT_EQ(answers.size(), cubes_.size()) << label << ": " << r.out;
        for (std::size_t i = 0; i < std::size(kKnownCubes); ++i)
            EXPECT_EQ(answers[i], kKnownCubes[i].second) << label;
        for (std::size_t i = 0; i < cubes_.size(); ++i)
            EXPECT_TRUE(kelvaro::fuzz::solves(cubes_[i], answers[i]))
                << label << ": " << answers[i];
    }

    // Only lookup messages of missing files (and progress lines) on standard
    // error: no save failed, no file was found damaged.
    static void expect_only_not_found(const ProcessResult& r, const std::string& label) {
        for (const std::string& line : lines_of(r.err))
            EXPECT_TRUE((line.starts_with("Cache table ") &&
                         line.ends_with(" was not found. Recalculating.")) ||
                        line == "1" || line == "2" || line == "3")
                << label << ": " << line;
    }

    // A cache directory holding copies of the twelve correct files.
    static void fill_with_correct_files(const fs::path& dir) {
        fs::create_directories(dir);
        for (const auto& [name, bytes] : kTables) write_file(dir / name, reference_[name]);
    }

    // Each table file in `dir` that exists holds the whole correct table.
    static void expect_only_whole_tables(const fs::path& dir, const std::string& label) {
        for (const auto& [name, bytes] : kTableBytes) {
            const fs::path path = dir / name;
            if (fs::exists(path)) {
                EXPECT_TRUE(read_file(path) == reference_[name])
                    << label << ": " << name << " is not whole (" << fs::file_size(path)
                    << " bytes)";
            }
        }
    }

    static std::map<std::string, std::string> reference_;
    static std::vector<std::string> cubes_;
    static std::string input_;
};

std::map<std::string, std::string> CacheProcesses::reference_;
std::vector<std::string> CacheProcesses::cubes_;
std::string CacheProcesses::input_;

TEST_F(CacheProcesses, EightProcessesAtOnceOnOneEmptyCache) {
    constexpr int kProcesses = 8;
    constexpr int kRounds = 3;
    std::vector<std::string> tables;
    for (const auto& [name, bytes] : kTableBytes) tables.push_back(name);
    std::sort(tables.begin(), tables.end());

    for (int round = 0; round < kRounds; ++round) {
        const kelvaro::test::TempDir dir;
        const fs::path cache = dir.path() / "cache";
        fs::create_directory(cache);

        std::deque<ChildProcess> children;
        for (int i = 0; i < kProcesses; ++i)
            children.emplace_back(solve_args(cache), with_input(input_));
        std::vector<ProcessResult> results(kProcesses);
        std::vector<std::thread> waiters;
        for (int i = 0; i < kProcesses; ++i)
            waiters.emplace_back([&, i] {
                results[static_cast<std::size_t>(i)] = children[static_cast<std::size_t>(i)].wait();
            });
        for (std::thread& w : waiters) w.join();

        for (int i = 0; i < kProcesses; ++i) {
            const std::string label =
                "round " + std::to_string(round) + ", process " + std::to_string(i);
            expect_correct_answers(results[static_cast<std::size_t>(i)], label);
            expect_only_not_found(results[static_cast<std::size_t>(i)], label);
        }
        // Exactly the twelve correct files, and no temporary file.
        EXPECT_EQ(entries(cache), tables) << "round " << round;
        expect_only_whole_tables(cache, "round " + std::to_string(round));
    }
}

// Kills `tables` runs on an empty cache at successive points of their
// saves: just after a temporary file appears (the table is being written)
// and just after it is closed (written, not yet renamed). The process is
// stopped at the point, the directory looked at, then killed with SIGKILL.
TEST_F(CacheProcesses, KilledWhileSavingLeavesEachTableMissingOrWhole) {
    constexpr int kMaxKillPoints = 40;
    constexpr int kLowestPriority = 19;
    cpu_set_t all_cpus, one_cpu;
    ASSERT_EQ(sched_getaffinity(0, sizeof all_cpus, &all_cpus), 0);
    CPU_ZERO(&one_cpu);
    CPU_SET(sched_getcpu(), &one_cpu);
    int killsDuringSave = 0;
    int partialTemporaries = 0;
    int leftTemporaries = 0;
    int killPoint = 0;
    // On a busy machine the child may finish a save before the test gets to
    // run, at every point of a sweep; the sweep is then made again.
    constexpr int kMaxSweeps = 4;
    for (int sweep = 0; sweep < kMaxSweeps && killsDuringSave == 0; ++sweep)
        for (killPoint = 0; killPoint < kMaxKillPoints; ++killPoint) {
            const std::string label = "kill point " + std::to_string(killPoint);
            const kelvaro::test::TempDir dir;
            const fs::path cache = dir.path() / "cache";
            fs::create_directory(cache);
            const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(inotify_add_watch(watch, cache.c_str(), IN_CREATE | IN_CLOSE_WRITE), 0);

            // The child runs at the lowest priority on the one CPU of the test
            // (it inherits the affinity): each file event wakes the test, which
            // then runs at once, while the save is still at the step that made
            // the event.
            ASSERT_EQ(sched_setaffinity(0, sizeof one_cpu, &one_cpu), 0);
            ChildProcess child({KELVARO_CLI_PATH, "tables", "--cache", cache.string()}, {});
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(child.pid()), kLowestPriority);
            int seen = 0;
            bool reached = false;
            while (!reached) {
                pollfd p{watch, POLLIN, 0};
                if (::poll(&p, 1, 20) == 0) {
                    if (!child.running()) break;
                    continue;
                }
                alignas(inotify_event) char buffer[4096];
                const ssize_t n = ::read(watch, buffer, sizeof buffer);
                for (ssize_t at = 0; at < n && !reached;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                    if (seen++ == killPoint) reached = true;
                }
            }
            ::close(watch);
            if (!reached) {
                sched_setaffinity(0, sizeof all_cpus, &all_cpus);
                EXPECT_EQ(child.wait().exit_code, 0);
                break;  // the run ended before this point: every point is covered
            }

            child.kill(SIGSTOP);
            for (const std::string& name : entries(cache)) {
                if (kTableBytes.contains(name)) continue;
                ++killsDuringSave;
                const std::string table = name.substr(1, name.find(".tmp.") - 1);
                if (kTableBytes.contains(table) &&
                    fs::file_size(cache / name) < kTableBytes.at(table))
                    ++partialTemporaries;
            }
            child.kill(SIGKILL);
            child.kill(SIGCONT);
            const ProcessResult killed = child.wait();
            // It may have ended by itself just before the last point.
            EXPECT_TRUE(killed.signal == SIGKILL || killed.exit_code == 0) << label;
            expect_only_whole_tables(cache, label + ", after the kill");

            ASSERT_EQ(sched_setaffinity(0, sizeof all_cpus, &all_cpus), 0);

            // The next run answers correctly and completes the cache.
            ChildProcess next(solve_args(cache), with_input(input_));
            const ProcessResult nextRun = next.wait();
            expect_correct_answers(nextRun, label + ", next run");
            expect_only_not_found(nextRun, label + ", next run");
            for (const auto& [name, bytes] : kTableBytes)
                EXPECT_TRUE(fs::exists(cache / name)) << label << ": " << name << " missing";
            expect_only_whole_tables(cache, label + ", next run");
            // Besides them only the killed process's own temporary files can be left.
            for (const std::string& name : entries(cache)) {
                if (kTableBytes.contains(name)) continue;
                ++leftTemporaries;
                EXPECT_TRUE(name.starts_with(".") && name.find(".tmp.") != std::string::npos)
                    << label << ": " << name;
            }
        }
    EXPECT_GT(killPoint, 1) << "no save was ever seen";
    EXPECT_LT(killPoint, kMaxKillPoints) << "the runs did not end";
    // The kills did land inside saves, not only between them.
    EXPECT_GT(killsDuringSave, 0);
    std::cout << "kill points: " << killPoint << ", killed during a save: " << killsDuringSave
              << ", with a partial temporary file: " << partialTemporaries
              << ", temporary files left behind: " << leftTemporaries << "\n";
}

enum class Fault { Missing, Empty, OneByteShort, ByteFlipped, Padded };

class SpoiltCacheFile : public CacheProcesses, public ::testing::WithParamInterface<Fault> {};

// Each file spoilt in turn: solving still gives the correct answers, the
// lookup says what happened to the file, and the correct file is left
// behind (a file one byte too long is as damaged as one too short).
TEST_P(SpoiltCacheFile, SolvesCorrectlyAndRepairsTheFile) {
    const Fault fault = GetParam();
    for (const auto& [table, bytes] : kTables) {
        const kelvaro::test::TempDir dir;
        const fs::path cache = dir.path() / "cache";
        fill_with_correct_files(cache);
        std::string spoilt = reference_[table];
        switch (fault) {
            case Fault::Missing:
                fs::remove(cache / table);
                break;
            case Fault::Empty:
                spoilt.clear();
                break;
            case Fault::OneByteShort:
                spoilt.pop_back();
                break;
            case Fault::ByteFlipped:
                spoilt[spoilt.size() / 2] ^= 0x01;
                break;
            case Fault::Padded:  // printf X >> FILE
                spoilt += 'X';
                break;
        }
        if (fault != Fault::Missing) write_file(cache / table, spoilt);

        const ProcessResult r =
            run_cli({"solve", "--cache", cache.string(), "--threads", "2"}, with_input(input_));
        expect_correct_answers(r, table);
        const std::string path = (cache / table).string();
        std::string expected = fault == Fault::Missing
                                   ? not_found(cache.string(), table)
                                   : "Cache table " + path + " is damaged. Recalculating.\n";
        if (table == kProgressTable) expected += "1\n2\n3\n";
        EXPECT_EQ(r.err, expected) << table;
        expect_only_whole_tables(cache, table);
        EXPECT_EQ(entries(cache).size(), kTables.size()) << table;
    }
}

std::string fault_name(const ::testing::TestParamInfo<Fault>& info) {
    constexpr std::array<const char*, 5> kNames{"Missing", "Empty", "OneByteShort", "ByteFlipped",
                                                "Padded"};
    return kNames[static_cast<std::size_t>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EveryFile, SpoiltCacheFile,
                         ::testing::Values(Fault::Missing, Fault::Empty, Fault::OneByteShort,
                                           Fault::ByteFlipped, Fault::Padded),
                         fault_name);

// A directory text of `length` characters under `base`, whose parents exist.
std::string dir_of_length(const fs::path& base, std::size_t length) {
    const fs::path parent = base / std::string(200, 'p') / std::string(200, 'q');
    fs::create_directories(parent);
    return (parent / std::string(length - parent.string().size() - 1, 'c')).string();
}

// A cache directory that cannot be made, or whose text is too long: every
// solve is still correct, the tables are generated with the messages that
// say why nothing is saved, and nothing is written anywhere.
TEST_F(CacheProcesses, SolvesWithoutAUsableCacheDirectory) {
    const kelvaro::test::TempDir dir;
    const fs::path fileInTheWay = dir.path() / "plain-file";
    write_file(fileInTheWay, "not a directory");
    const std::string tooLong = dir_of_length(dir.path() / "long", 500);
    const struct {
        const char* label;
        std::string cache;
        int error;  // 0: the path is too long
    } cases[]{
        {"parent missing", dir.str() + "/no/such/parent", ENOENT},
        {"a file in place of the directory", fileInTheWay.string(), ENOTDIR},
        {"a device in place of the directory", "/dev/full", ENOTDIR},
        {"500 characters", tooLong, 0},
    };
    for (const auto& c : cases) {
        const ProcessResult r =
            run_cli({"solve", "--cache", c.cache, "--threads", "2"}, with_input(input_));
        expect_correct_answers(r, c.label);
        // The directory that cannot be made is named once, with the reason,
        // when the first save fails.
        const bool pathTooLong = c.error == 0;
        std::string expected;
        for (const auto& [name, bytes] : kTables) {
            // The progress lines come before and after the save of their table.
            const bool progress = name == kProgressTable;
            expected +=
                pathTooLong ? "Path to cache tables is too long\n" : not_found(c.cache, name);
            if (progress) expected += "1\n2\n";
            if (pathTooLong)
                expected += "Path to cache tables is too long\n";
            else if (name == kTables.front().first)
                expected += "cannot create cache directory " + c.cache + ": " +
                            std::strerror(c.error) + "\n";
            if (progress) expected += "3\n";
        }
        EXPECT_EQ(r.err, expected) << c.label;
    }
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"long", "plain-file"}));
    EXPECT_EQ(read_file(fileInTheWay), "not a directory");
    EXPECT_TRUE(fs::is_empty(tooLong));  // made by the first save, then refused

    // One character less is used like any other directory.
    const std::string longest = dir_of_length(dir.path() / "longest", 499);
    const ProcessResult r = run_cli({"solve", "--cache", longest}, with_input(input_));
    expect_correct_answers(r, "499 characters");
    std::string expected;
    for (const auto& [name, bytes] : kTables)
        expected += not_found(longest, name) + (name == kProgressTable ? "1\n2\n3\n" : "");
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(entries(longest).size(), kTables.size());
    expect_only_whole_tables(longest, "499 characters");
}

}  // namespace

// The acceleration tables' cache files under faults, through kelvaro-cli as
// a process: each fault ends in the right message, an exact answer and,
// where the directory allows, the correct file again.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"
#include "solver/accel/accel_digests.h"
#include "solver/accel/accel_tables.h"
#include "solver/table_cache.h"
#include "table_files.h"
#include "test_support.h"

namespace kelvaro {
namespace {

namespace fs = std::filesystem;
using test::ProcessResult;

// Used unquoted in the bash command lines below, which works because it is letters only.
constexpr std::string_view CUBE = "DUUDUUDUURRRRRRBBBLFFBFFBRRUDDUDDUDDFFFLLLLLLBBRBBFLLF";
// Compared byte for byte with standard output, so the space before the newline counts.
constexpr std::string_view ANSWER = "L2 . D \n";

struct AccelFile {
    std::string_view name;
    std::size_t bytes;
    uint64_t digest;
};
// The order matters in one place: the test of the unreadable file takes FILES[0] to be
// TwistFlip_Prun.
constexpr std::array<AccelFile, 3> FILES{{
    {"TwistFlip_Prun", TWIST_FLIP_BYTES, digest::TwistFlip_Prun},
    {"FlipSliceSym_Twist_Prun", PHASE1_EXACT_BYTES, digest::FlipSliceSym_Twist_Prun},
    {"CornerSym_UDEdge_Prun", PHASE2_PAIR_BYTES, digest::CornerSym_UDEdge_Prun},
}};

// Passes the size and digest expected of `f` to the shared helper, so callers need only a path and
// an entry of FILES.
bool holds_table(const fs::path& path, const AccelFile& f) {
    return test::holds_table(path, f.bytes, f.digest);
}

using test::flip_byte;

// A copy of the shared cache (which the test fixture filled) to damage.
class AccelCache : public ::testing::Test {
  protected:
    // Copies regular files only and skips names that start with a dot. Each test then damages its
    // own copy, and the shared directory stays whole for the others. The target directory already
    // exists here, because made_ is initialised in the constructor, which gtest runs before SetUp.
    void SetUp() override {
        for (const auto& e : fs::directory_iterator(test::shared_cache_dir()))
            if (e.is_regular_file() && e.path().filename().string()[0] != '.')
                fs::copy_file(e.path(), dir() / e.path().filename());
    }
    [[nodiscard]] fs::path dir() const { return tmp_.path() / "cache"; }
    [[nodiscard]] fs::path file(std::string_view name) const { return dir() / std::string(name); }

    // Only reads the fixture, so several threads may call it at once, as the test of simultaneous
    // processes does.
    ProcessResult solve() const {
        return test::run_cli(
            {"solve", "--accelerate", "--cache", dir().string(), std::string(CUBE)});
    }
    // `before` runs in the shell that then starts the CLI, so limits and ignored signals set there
    // are inherited by it. The paths travel as environment variables and are expanded inside
    // double quotes, so a space in them does not split an argument.
    ProcessResult solve_in_bash(const std::string& before) const {
        test::ProcessOptions options;
        options.env = {{"CLI", KELVARO_CLI_PATH}, {"DIR", dir().string()}};
        test::ChildProcess child(
            {"/bin/bash", "-c",
             before + "; \"$CLI\" solve --accelerate --cache \"$DIR\" " + std::string(CUBE)},
            std::move(options));
        return child.wait();
    }
    // Builds the whole line with its newline, so that a test can compare all of standard error
    // with it: "was not found" gives "Cache table DIR/NAME was not found. Recalculating."
    std::string message(std::string_view name, std::string_view what) const {
        return "Cache table " + file(name).string() + " " + std::string(what) +
               ". Recalculating.\n";
    }

  private:
    // Must stay declared before made_, whose initialiser creates a directory inside it; members
    // are initialised in the order of declaration.
    test::TempDir tmp_;
    bool made_ = fs::create_directory(tmp_.path() / "cache");
};

// The cases share one directory and run in order. Each solve must repair its file before the next
// fault is applied, since a table left faulty would add a second message to the next case's
// standard error and fail the exact comparison.
TEST_F(AccelCache, AFaultyFileIsRegeneratedAndTheAnswerStaysExact) {
    const struct {
        const char* fault;
        std::string_view name;
        // A plain function pointer, so the lambdas below cannot capture anything; the path is all
        // they get.
        void (*apply)(const fs::path&);
        const char* message;
    } cases[]{
        {"missing", "TwistFlip_Prun", [](const fs::path& p) { fs::remove(p); }, "was not found"},
        {"empty", "TwistFlip_Prun", [](const fs::path& p) { fs::resize_file(p, 0); }, "is damaged"},
        {"truncated", "TwistFlip_Prun",
         [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 1); }, "is damaged"},
        {"byte-flipped", "TwistFlip_Prun",
         [](const fs::path& p) { flip_byte(p, fs::file_size(p) / 3, 0x40); }, "is damaged"},
        {"padded", "TwistFlip_Prun",  // printf X >> FILE
         [](const fs::path& p) { std::ofstream(p, std::ios::binary | std::ios::app) << 'X'; },
         "is damaged"},
        {"a FIFO", "TwistFlip_Prun",
         [](const fs::path& p) {
             // mkfifo fails with EEXIST when the name is taken, so the table goes first.
             fs::remove(p);
             // ASSERT_EQ leaves only this lambda when it fails; the case itself still runs on.
             ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
         },
         "is damaged"},
        // One fault each for the two large tables, whose generation takes longest.
        {"byte-flipped", "FlipSliceSym_Twist_Prun",
         [](const fs::path& p) { flip_byte(p, fs::file_size(p) - 7, 0x01); }, "is damaged"},
        {"truncated", "CornerSym_UDEdge_Prun",
         [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }, "is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.fault);
        c.apply(file(c.name));
        const ProcessResult r = solve();
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, ANSWER);
        EXPECT_EQ(r.err, message(c.name, c.message));
        // Opening a FIFO for reading can wait for a writer without end, so one that the save did
        // not replace is removed before the file is checked.
        if (fs::is_fifo(file(c.name))) fs::remove(file(c.name));
        // The file is correct again (a FIFO is replaced by the save's rename).
        for (const AccelFile& f : FILES) {
            // Looks up the size and digest by name; only the table damaged in this case is
            // checked.
            if (f.name != c.name) continue;
            EXPECT_TRUE(holds_table(file(f.name), f));
        }
    }
    // An empty standard error here shows that no table is missing or damaged after all the
    // repairs.
    const ProcessResult again = solve();
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again.out, ANSWER);
}

// A rename cannot put a regular file over a directory, so the table is generated but its save must
// fail. The run still succeeds, with both messages.
TEST_F(AccelCache, ADirectoryInPlaceOfAFileServesFromMemory) {
    fs::remove(file("TwistFlip_Prun"));
    fs::create_directory(file("TwistFlip_Prun"));
    const ProcessResult r = solve();
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, ANSWER);
    EXPECT_NE(r.err.find(message("TwistFlip_Prun", "is damaged")), std::string::npos) << r.err;
    // Searched for rather than compared whole, as the text after "could not be saved" is not
    // pinned here.
    EXPECT_NE(r.err.find("Cache table " + file("TwistFlip_Prun").string() + " could not be saved"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_directory(file("TwistFlip_Prun")));
}

TEST_F(AccelCache, AFullOrReadOnlyDirectoryServesFromMemory) {
    // A file size limit below the table's size stands for a full disk.
    fs::remove(file("TwistFlip_Prun"));
    // bash counts `ulimit -f` in units of 1024 bytes, so 1024 means 1024 * 1024 = 1048576 bytes.
    // Writing past the limit raises SIGXFSZ, which would kill the process; with the signal
    // ignored, the write fails with an error that the CLI can report.
    const ProcessResult full = solve_in_bash("trap '' XFSZ; ulimit -f 1024");
    EXPECT_EQ(full.exit_code, 0) << full.err;
    EXPECT_EQ(full.out, ANSWER);
    EXPECT_NE(full.err.find("could not be saved"), std::string::npos) << full.err;
    // A failed save must leave neither a partial table under the real name nor, as the loop below
    // checks, its temporary file.
    EXPECT_FALSE(fs::exists(file("TwistFlip_Prun")));
    for (const auto& e : fs::directory_iterator(dir()))
        EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos);

    // The skip returns from the test here, after the full-disk half has been checked.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    // Read and execute still let the files be listed and opened, but none be created. The table
    // removed above is still missing, which is what makes this run try to save.
    fs::permissions(dir(), fs::perms::owner_read | fs::perms::owner_exec);
    const ProcessResult readOnly = solve();
    // Restored before the expectations, since deleting files needs write permission on their
    // directory.
    fs::permissions(dir(), fs::perms::owner_all);
    EXPECT_EQ(readOnly.out, ANSWER);
    EXPECT_NE(readOnly.err.find("could not be saved"), std::string::npos) << readOnly.err;
}

// A file the user may not read is named with the reason, generated, and
// replaced by the save (the directory is open to that user).
TEST_F(AccelCache, AnUnreadableFileIsNamedWithTheReasonAndReplaced) {
    // The other tables must be readable to the unprivileged user, or they would add messages of
    // their own. This comes before the line that closes TwistFlip_Prun, which it would otherwise
    // open again.
    for (const auto& e : fs::directory_iterator(dir())) fs::permissions(e.path(), fs::perms::all);
    // Replacing a file by rename needs write permission on the directory, not on the file.
    fs::permissions(dir(), fs::perms::all);
    fs::permissions(file("TwistFlip_Prun"), fs::perms::none);
    // Run as another user because the superuser could read the file in spite of its mode.
    const std::optional<ProcessResult> r = test::run_cli_unprivileged(
        {"solve", "--accelerate", "--cache", dir().string(), std::string(CUBE)});
    if (!r) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(r->exit_code, 0) << r->err;
    EXPECT_EQ(r->out, ANSWER);
    EXPECT_EQ(r->err, "cannot read cache table " + file("TwistFlip_Prun").string() + ": " +
                          std::strerror(EACCES) + ". Recalculating.\n");
    EXPECT_TRUE(holds_table(file("TwistFlip_Prun"), FILES[0]));
}

TEST_F(AccelCache, ProcessesAtOnceAndAProcessKilledWhileSavingLeaveOnlyCorrectFiles) {
    fs::remove(file("TwistFlip_Prun"));
    // Several processes generate and save the same table at once.
    std::vector<std::thread> runs;
    // Each thread writes its own element, and the results are read only after all threads have
    // been joined.
    std::array<ProcessResult, 3> results;
    for (ProcessResult& r : results) runs.emplace_back([&] { r = solve(); });
    for (std::thread& t : runs) t.join();
    // Standard error is not compared, because timing decides which messages each process prints.
    for (const ProcessResult& r : results) EXPECT_EQ(r.out, ANSWER) << r.err;
    for (const AccelFile& f : FILES) EXPECT_TRUE(holds_table(file(f.name), f)) << f.name;

    // One killed as soon as its save's temporary file appears.
    fs::remove(file("CornerSym_UDEdge_Prun"));
    // Started directly rather than through solve(), which waits for the end and leaves nothing to
    // kill.
    test::ChildProcess child(
        {KELVARO_CLI_PATH, "solve", "--accelerate", "--cache", dir().string(), std::string(CUBE)},
        {});
    // Bounds the wait in case no temporary file is ever seen; the kill and the checks below follow
    // either way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    bool saving = false;
    while (!saving && std::chrono::steady_clock::now() < deadline) {
        for (const auto& e : fs::directory_iterator(dir()))
            saving |= e.path().filename().string().find(".tmp.") != std::string::npos;
        // A short pause, as the temporary file may exist only briefly before it is renamed.
        if (!saving) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    child.kill(SIGKILL);
    (void)child.wait();
    // After the kill a table may be missing, but one that stands under its real name must be
    // complete.
    for (const AccelFile& f : FILES) {
        if (!fs::exists(file(f.name))) continue;
        EXPECT_TRUE(holds_table(file(f.name), f)) << f.name;
    }
    // The next run must fill whatever gap the killed one left, so here all three files are
    // required.
    const ProcessResult after = solve();
    EXPECT_EQ(after.out, ANSWER);
    for (const AccelFile& f : FILES) EXPECT_TRUE(holds_table(file(f.name), f)) << f.name;
}

// On a terminal the generation of an acceleration table shows a bar, drawn
// full and cleared before the answer; --quiet leaves it out with the
// messages. (Without a terminal there is none: the tests above see only the
// messages.)
TEST_F(AccelCache, GenerationShowsABarOnATerminalUnlessQuiet) {
    // Removes the table on each call, so that the quiet run also has something to generate and its
    // silence means something. The single quotes keep $CLI and $DIR for the shell that script
    // starts. With -e script returns the command's exit status, and both output streams arrive
    // together in `out`.
    const auto on_terminal = [&](const std::string& options) {
        fs::remove(file("TwistFlip_Prun"));
        test::ProcessOptions env;
        env.env = {{"CLI", KELVARO_CLI_PATH}, {"DIR", dir().string()}};
        // script(1) runs the command with a terminal as its standard streams.
        test::ChildProcess child({"/bin/bash", "-c",
                                  "script -qec '\"$CLI\" solve --accelerate " + options +
                                      " --cache \"$DIR\" " + std::string(CUBE) + "' /dev/null"},
                                 std::move(env));
        return child.wait();
    };
    const ProcessResult shown = on_terminal("");
    EXPECT_EQ(shown.exit_code, 0) << shown.out;
    EXPECT_NE(shown.out.find("\rGenerating acceleration tables ["), std::string::npos) << shown.out;
    // The bar reaches 100%, then a carriage return and the escape sequence that erases to the end
    // of the line clear it.
    EXPECT_NE(shown.out.find("] 100%\r\033[K"), std::string::npos) << shown.out;
    // Searched without the line end, since a terminal turns "\n" into "\r\n".
    EXPECT_NE(shown.out.find("L2 . D"), std::string::npos) << shown.out;

    const ProcessResult quiet = on_terminal("--quiet");
    EXPECT_EQ(quiet.exit_code, 0) << quiet.out;
    EXPECT_EQ(quiet.out.find("Generating"), std::string::npos) << quiet.out;
    EXPECT_EQ(quiet.out.find("Cache table"), std::string::npos) << quiet.out;
    EXPECT_NE(quiet.out.find("L2 . D"), std::string::npos) << quiet.out;
}

// Works on the shared cache itself, not on a copy, as nothing is damaged here; the bench must
// therefore report its tables as loaded.
TEST(AccelCommands, TablesAndBenchReportTheAccelerationTablesApart) {
    const std::string cache = test::shared_cache_dir();
    const ProcessResult tables = test::run_cli({"tables", "--accelerate", "--cache", cache});
    EXPECT_EQ(tables.exit_code, 0) << tables.err;
    for (const AccelFile& f : FILES)
        EXPECT_NE(tables.out.find(std::string(f.name) + " "), std::string::npos) << tables.out;

    // The same bench with and without the acceleration tables. Only the second may report them,
    // and both must give the same signature, so the tables may change the speed but not the
    // answers.
    const ProcessResult plain =
        test::run_cli({"bench", "--count", "5", "--json", "--cache", cache});
    const ProcessResult fast =
        test::run_cli({"bench", "--count", "5", "--json", "--accelerate", "--cache", cache});
    ASSERT_EQ(fast.exit_code, 0) << fast.err;
    EXPECT_EQ(plain.out.find("acceleration_tables"), std::string::npos);
    EXPECT_NE(fast.out.find("\"acceleration_tables\":{\"source\":\"loaded\""), std::string::npos)
        << fast.out;
    // Takes everything from the key to the end of the output, leaving out what stands before it.
    // If the key is absent, substr throws and the test fails.
    const auto signature = [](const std::string& json) {
        return json.substr(json.find("\"signature\""));
    };
    EXPECT_EQ(signature(fast.out), signature(plain.out));
}

}  // namespace
}  // namespace kelvaro

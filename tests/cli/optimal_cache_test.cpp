// The optimal search's tables through kelvaro-cli as a process: each fault
// of a cache file ends in the right message, the exact answer and the
// correct file again; the commands' optimal output.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "kelvaro/kelvaro.h"
#include "solver/optimal/optimal_digests.h"
#include "solver/optimal/optimal_tables.h"
#include "solver/table_cache.h"
#include "table_files.h"
#include "test_support.h"

namespace kelvaro {
namespace {

namespace fs = std::filesystem;
using test::ProcessResult;

// The shortest solution of this cube has two moves; SolveReportsTheBoundAndTheNodes sees it as
// length 2 with a proven lower bound of 2.
constexpr std::string_view CUBE = "DUUDUUDUURRRRRRBBBLFFBFFBRRUDDUDDUDDFFFLLLLLLBBRBBFLLF";
// The space after the last move and the newline are part of what solve prints, and the tests
// compare the output byte for byte.
constexpr std::string_view ANSWER = "L2 D \n";

struct OptimalFile {
    std::string_view name;
    std::size_t bytes;
    uint64_t digest;
};
// The order matters: TablesStatesTheSizeAndReportsTheTwoTables takes the corner table as FILES[1].
constexpr std::array<OptimalFile, 2> FILES{{
    {OPT_PHASE1_TABLE, PHASE1_NIBBLE_BYTES, digest::OptPhase1_Prun},
    {OPT_CORNER_TABLE, CORNER_EXACT_BYTES, digest::OptCorner_Prun},
}};

// Whether the file holds the table, and no more.
bool holds_table(const fs::path& path, const OptimalFile& f) {
    // With an error code, file_size does not throw on a missing file but returns a value that
    // matches no table size, so the check is simply false. Comparing for equality also refuses a
    // file with extra bytes at its end.
    std::error_code ec;
    return fs::file_size(path, ec) == f.bytes && test::holds_table(path, f.bytes, f.digest);
}

using test::flip_byte;

// A copy of the shared cache (which the test fixture filled) to damage.
class OptimalCache : public ::testing::Test {
  protected:
    // Runs before each test, so damage done by one test reaches neither the next nor the shared
    // cache. The directory must exist first, because copy_file does not create it. Names that
    // start with a dot are left out.
    void SetUp() override {
        fs::create_directory(dir());
        for (const auto& e : fs::directory_iterator(test::shared_cache_dir()))
            if (e.is_regular_file() && e.path().filename().string()[0] != '.')
                fs::copy_file(e.path(), dir() / e.path().filename());
    }
    [[nodiscard]] fs::path dir() const { return tmp_.path() / "cache"; }
    [[nodiscard]] fs::path file(std::string_view name) const { return dir() / std::string(name); }
    // The --cache option is essential: run_cli points KELVARO_CACHE at the shared cache, and
    // without the option the child would use that instead of the damaged copy.
    [[nodiscard]] ProcessResult solve() const {
        return test::run_cli({"solve", "--optimal", "--cache", dir().string(), std::string(CUBE)});
    }

  private:
    test::TempDir tmp_;
};

// Four faults on two files give eight runs, with one file at fault in each.
TEST_F(OptimalCache, AFaultyFileIsRegeneratedAndTheAnswerStaysExact) {
    const struct {
        const char* fault;
        void (*apply)(const fs::path&);
        const char* message;
    } faults[]{
        {"missing", [](const fs::path& p) { fs::remove(p); }, "was not found"},
        {"truncated", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 1); },
         "is damaged"},
        {"padded",
         [](const fs::path& p) { std::ofstream(p, std::ios::binary | std::ios::app) << 'X'; },
         "is damaged"},
        {"byte-flipped", [](const fs::path& p) { flip_byte(p, fs::file_size(p) / 3, 0x10); },
         "is damaged"},
    };
    // Each pass needs the file that the pass before regenerated: after "missing", the "truncated"
    // case calls file_size, which throws if the file is not there again.
    for (const auto& fault : faults)
        for (const OptimalFile& f : FILES) {
            SCOPED_TRACE(std::string(f.name) + " " + fault.fault);
            fault.apply(file(f.name));
            const ProcessResult r = solve();
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_EQ(r.out, ANSWER);
            // The whole error output is compared, so the table left intact must load without a
            // message of its own.
            EXPECT_EQ(r.err, "Cache table " + file(f.name).string() + " " + fault.message +
                                 ". Recalculating.\n");
            EXPECT_TRUE(holds_table(file(f.name), f));
        }
    // After the last repair both files load, so nothing at all is reported.
    const ProcessResult again = solve();
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again.out, ANSWER);
}

// Only the corner table is removed, so one run shows both outcomes: the phase 1 table is loaded,
// the corner table generated and saved. The stated total is the sum of the two sizes, 70454205 +
// 3026808 = 73481013 bytes. No level is given, and the message names level 1.
TEST_F(OptimalCache, TablesStatesTheSizeAndReportsTheTwoTables) {
    fs::remove(file(OPT_CORNER_TABLE));
    const ProcessResult r =
        test::run_cli({"tables", "--optimal", "--json", "--cache", dir().string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // A find result of 0 means that the error output begins with this text.
    EXPECT_EQ(r.err.find("The optimal search's tables of level 1 take 73481013 bytes (70 MiB)"), 0U)
        << r.err;
    EXPECT_NE(r.out.find("{\"name\":\"OptPhase1_Prun\",\"bytes\":70454205,\"source\":\"loaded\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"name\":\"OptCorner_Prun\",\"bytes\":3026808,\"source\":\"generated\","
                         "\"saved\":true"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(holds_table(file(OPT_CORNER_TABLE), FILES[1]));
}

TEST_F(OptimalCache, SolveReportsTheBoundAndTheNodes) {
    const ProcessResult json = test::run_cli(
        {"solve", "--optimal", "--json", "--cache", dir().string(), std::string(CUBE)});
    EXPECT_EQ(json.exit_code, 0) << json.err;
    EXPECT_NE(json.out.find("\"solution\":\"L2 D \",\"length\":2,\"phase1_length\":0"),
              std::string::npos)
        << json.out;
    // Only the key is checked, not the count of nodes.
    EXPECT_NE(json.out.find(",\"optimal\":true,\"nodes\":"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find(",\"lower_bound\":2}"), std::string::npos) << json.out;

    // A random cube is far from proven within a fifth of a second: the
    // two-phase solution comes with the bound proven so far.
    const std::string hard = random_cubes(1, 1)[0];
    const ProcessResult budget =
        test::run_cli({"solve", "--optimal", "--budget", "0.2", "--cache", dir().string(), hard});
    EXPECT_EQ(budget.exit_code, 0) << budget.err;
    // Where the search stops depends on the machine's speed, so the moves are verified against the
    // cube rather than compared with a fixed text. The note about the bound goes to the error
    // output, which leaves only the solution in r.out.
    const Verification solves = verify(hard, budget.out);
    EXPECT_TRUE(solves.solves) << budget.out;
    EXPECT_EQ(budget.err.find("input 1: "), 0U) << budget.err;
    EXPECT_NE(budget.err.find(" moves, at least "), std::string::npos) << budget.err;
}

TEST_F(OptimalCache, TablesTakesALevelAfterOptimalOnly) {
    // The first list names its type so that the loop can deduce the element type; the others
    // convert to it. The lines are refused for a level of 4, a level that is no number, a level
    // without --optimal, and a second level.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"tables", "--optimal", "4"},
          {"tables", "--optimal", "x"},
          {"tables", "2"},
          {"tables", "--optimal", "1", "2"}}) {
        std::vector<std::string> all = args;
        all.insert(all.end(), {"--cache", dir().string()});
        const ProcessResult r = test::run_cli(all);
        EXPECT_EQ(r.exit_code, 2) << args.back();
        EXPECT_NE(r.err.find("usage"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace kelvaro

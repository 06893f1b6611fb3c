// The edges of the solve parameters' ranges on the command line, the same
// as the library's: --threads 0 to MAX_THREADS (0: one per usable
// processor), --budget 0 to MAX_BUDGET seconds (0: none), --max-length and
// --time-limit any 32-bit number. Each edge is taken, the next value out
// is refused with its usage error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_process.h"
#include "test_support.h"

namespace {

using kelvaro::test::ProcessResult;
using kelvaro::test::run_cli;

// Its answer is two moves, "L2 . D ". The accepted solve runs below must all print just that, so a
// value at an edge may be taken but may not change the answer.
constexpr std::string_view TWO_MOVES = "DUUDUUDUURRRRRRBBBLFFBFFBRRUDDUDDUDDFFFLLLLLLBBRBBFLLF";

class Parameters : public ::testing::Test {
  protected:
    // gtest calls this once, before the first test of the suite. The solve and bench runs then
    // name the filled cache with --cache.
    static void SetUpTestSuite() { kelvaro::test::fill_shared_cache(); }
};

TEST_F(Parameters, EdgesAreTakenAndTheValuesBeyondRefused) {
    const std::string cube(TWO_MOVES);
    // The three prefixes stop just before the refused value. A case appends the value in quotes as
    // it was typed, so "--budget 1000000.5" must be answered with the text ending in not
    // "1000000.5".
    const std::string threads = "error: --threads needs a whole number from 0 to 1024, not ";
    const std::string budget =
        "error: --budget needs a number of seconds from 0 to 1000000 (like 2 or 0.5), not ";
    const std::string maxLength =
        "error: --max-length needs a whole number from -2147483648 to 2147483647, not ";
    const std::string timeLimit =
        "error: --time-limit needs a whole number from -2147483648 to 2147483647, not ";
    // The 32-bit edges are 2147483647, which is taken, and 2147483648 and -2147483649, which are
    // refused. The lowest value, -2147483648, is no row here for --max-length, because a search
    // under it ends without an answer; it has its own run after the loop.
    const struct {
        std::vector<std::string> args;
        std::string error;  // the first line on standard error; empty: accepted
    } cases[]{
        {{"solve", "--threads", "0", cube}, ""},
        {{"solve", "--threads", "1024", cube}, ""},
        {{"solve", "--threads", "1025", cube}, threads + "\"1025\""},
        {{"solve", "--threads", "-1", cube}, threads + "\"-1\""},
        {{"bench", "--count", "2", "--threads", "0"}, ""},
        {{"bench", "--count", "2", "--threads", "1024"}, ""},
        {{"bench", "--threads", "1025"}, threads + "\"1025\""},
        {{"solve", "--budget", "0", cube}, ""},
        {{"solve", "--budget", "0.0", cube}, ""},
        {{"solve", "--budget", "1000000", cube}, ""},
        {{"solve", "--budget", "-1", cube}, budget + "\"-1\""},
        {{"solve", "--budget", "1000000.5", cube}, budget + "\"1000000.5\""},
        {{"solve", "--max-length", "2147483647", cube}, ""},
        {{"solve", "--max-length", "2147483648", cube}, maxLength + "\"2147483648\""},
        {{"solve", "--max-length", "-2147483649", cube}, maxLength + "\"-2147483649\""},
        {{"solve", "--time-limit", "2147483647", cube}, ""},
        {{"solve", "--time-limit", "-2147483649", cube}, timeLimit + "\"-2147483649\""},
        {{"bench", "--time-limit", "2147483648"}, timeLimit + "\"2147483648\""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // The cache option goes in behind the command name: {"solve", "--threads", "0", cube}
        // becomes solve --cache DIR --threads 0 cube. The insertion works on a copy, since the row
        // is const and its own arguments, without the directory, are what a failure shows.
        args.insert(args.begin() + 1, {"--cache", kelvaro::test::shared_cache_dir()});
        const std::string shown = testing::PrintToString(c.args);
        const ProcessResult r = run_cli(args);
        if (c.error.empty()) {
            EXPECT_EQ(r.exit_code, 0) << shown << ": " << r.err;
            // The output of bench is not compared; for its accepted rows the exit status 0 is the
            // whole check.
            if (c.args[0] == "solve") {
                EXPECT_EQ(r.out, "L2 . D \n") << shown;
            }
            continue;
        }
        // A refused value ends the run with status 2 before anything reaches standard output. Of
        // standard error the first line alone is compared, so further lines may follow it.
        EXPECT_EQ(r.exit_code, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.error) << shown;
    }
    // The smallest limits are taken, and find nothing.
    const ProcessResult none = run_cli({"solve", "--cache", kelvaro::test::shared_cache_dir(),
                                        "--max-length", "-2147483648", cube});
    // Status 1, not 2: the number itself is accepted, and it is the search that comes back empty.
    // Here standard error is compared whole, so no other message may stand beside the reason.
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_EQ(none.err, "error: input 1: no solution of at most -2147483648 moves found\n");
}

// --help states the ranges, and what 0 means.
TEST_F(Parameters, HelpStatesTheRanges) {
    // The texts are looked for as unbroken pieces of the help, so the spaces between option and
    // description count too. A changed range or default has to be changed here as well.
    const ProcessResult solve = run_cli({"solve", "--help"});
    for (const std::string text :
         {"--threads T           solve on T threads, 0: one per usable processor (T from 0 to "
          "1024; default 0)",
          "--budget S            spend up to S seconds per cube looking for shorter solutions, "
          "0: none (S from 0 to 1000000; default 0)",
          "--max-length N        at most N moves in all (N from -2147483648 to 2147483647; "
          "default 6767)"})
        EXPECT_NE(solve.out.find(text), std::string::npos) << text << "\n" << solve.out;
    // The default differs between the commands: bench uses 1 thread where solve uses 0, one per
    // usable processor.
    const ProcessResult bench = run_cli({"bench", "--help"});
    EXPECT_NE(bench.out.find("solve on T threads, 0: one per usable processor (T from 0 to 1024; "
                             "default 1)"),
              std::string::npos)
        << bench.out;
}

}  // namespace

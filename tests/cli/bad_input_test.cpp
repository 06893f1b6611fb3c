// Malformed input to kelvaro-cli, run as a separate process: bad lines in a
// stream (empty, a megabyte long, binary bytes and NULs, CRLF ends, no final
// newline) get a clear error of one line each while every other line is
// still answered, and malformed command lines end with a usage error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../fuzz/cube_check.h"
#include "cli_process.h"
#include "test_support.h"

namespace {

using kelvaro::test::ProcessResult;
using kelvaro::test::run_cli;
using kelvaro::test::with_input;

constexpr std::string_view U_TURNED = "UUUUUUUUUBBBRRRRRRRRRFFFFFFDDDDDDDDDFFFLLLLLLLLLBBBBBB";
constexpr int kMegabyte = 1 << 20;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Whether `text` is made of lines of printable ASCII only.
bool printable_lines(const std::string& text) {
    for (unsigned char c : text)
        if (c != '\n' && (c < 0x20 || c >= 0x7F)) return false;
    return true;
}

std::vector<std::string> random_cubes(int count, int seed) {
    const ProcessResult r =
        run_cli({"random", std::to_string(count), "--seed", std::to_string(seed)});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return lines_of(r.out);
}

std::vector<std::string> solve_args(std::vector<std::string> rest) {
    std::vector<std::string> args{"solve", "--cache", kelvaro::test::shared_cache_dir()};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

class BadInput : public ::testing::Test {
  protected:
    // The shared tables are made before any run, so that no cache message
    // mixes with the errors under test.
    static void SetUpTestSuite() { kelvaro::test::fill_shared_cache(); }
};

TEST_F(BadInput, SolveAnswersEveryLineAroundBadOnes) {
    const std::vector<std::string> cubes = random_cubes(4, 11);
    ASSERT_EQ(cubes.size(), 4u);
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        if (static_cast<char>(i) != '\n') binary += static_cast<char>(i);
    std::string with_nul = cubes[2];
    with_nul[10] = '\0';

    const struct {
        std::string line;      // with its line end
        std::string solvable;  // the cube when the line should be solved
        bool blank = false;    // white space alone: skipped, no answer
    } lines[] = {
        {cubes[0] + "\n", cubes[0]},
        {"\n", "", true},
        {std::string(kMegabyte, 'U') + "\n", ""},
        {cubes[1] + "\r\n", cubes[1]},
        {binary + "\n", ""},
        {with_nul + "\n", ""},
        {"\r\n", "", true},
        {std::string(kMegabyte, '\0') + "\n", ""},
        {cubes[3], cubes[3]},  // no final newline
    };
    std::string input;
    for (const auto& l : lines) input += l.line;

    const ProcessResult r = run_cli(solve_args({"--threads", "2"}), with_input(input));
    ASSERT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 1);
    const std::vector<std::string> out = lines_of(r.out);
    const auto answered = static_cast<std::size_t>(
        std::count_if(std::begin(lines), std::end(lines), [](const auto& l) { return !l.blank; }));
    ASSERT_EQ(out.size(), answered) << r.out.substr(0, 2000);

    // The error lines name the lines by their numbers, the blank ones counted.
    std::string expected_errors;
    std::size_t answer = 0;
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        if (lines[i].blank) continue;
        if (lines[i].solvable.empty()) {
            EXPECT_EQ(out[answer], "No solution!") << "line " << i + 1;
            expected_errors += "error: input " + std::to_string(i + 1) + ": ";
        } else {
            EXPECT_TRUE(kelvaro::fuzz::solves(lines[i].solvable, out[answer]))
                << "line " << i + 1 << ": " << out[answer];
        }
        ++answer;
    }
    // One short error line per bad line, in order, nothing else.
    EXPECT_TRUE(printable_lines(r.err)) << r.err.substr(0, 2000);
    const std::vector<std::string> errors = lines_of(r.err);
    std::string error_starts;
    for (const std::string& e : errors) {
        EXPECT_LT(e.size(), 300u) << e.substr(0, 300);
        error_starts += e.substr(0, e.find(": ", 7) + 2);
    }
    EXPECT_EQ(error_starts, expected_errors) << r.err.substr(0, 2000);
}

TEST_F(BadInput, SolveTakesCrlfAndAMissingFinalNewline) {
    const std::vector<std::string> cubes = random_cubes(3, 12);
    const ProcessResult r =
        run_cli(solve_args({}), with_input(cubes[0] + "\r\n" + cubes[1] + "\r\n" + cubes[2]));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> out = lines_of(r.out);
    ASSERT_EQ(out.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(kelvaro::fuzz::solves(cubes[i], out[i])) << out[i];
}

TEST_F(BadInput, ScrambleAnswersEveryLineAroundBadOnes) {
    std::string binary;
    for (int i = 1; i < 256; ++i)
        if (i != '\n') binary += static_cast<char>(i);
    std::string quarter_turns;  // a multiple of four R turns: the solved cube
    while (quarter_turns.size() < static_cast<std::size_t>(kMegabyte)) quarter_turns += "R R R R ";

    std::string r_u(kelvaro::fuzz::kSolved);
    kelvaro::fuzz::turn(r_u, 1, 1);
    kelvaro::fuzz::turn(r_u, 0, 1);
    const std::string solved(kelvaro::fuzz::kSolved);
    const struct {
        std::string line;
        std::string answer;  // empty: an unknown move
    } lines[] = {
        {"R U\n", r_u},
        {"\n", solved},
        {binary + "\n", ""},
        {"R U\r\n", r_u},
        {quarter_turns + "\n", solved},
        {std::string("R\0U", 3) + "\n", ""},
        {std::string("R U"), r_u},
    };
    std::string input;
    for (const auto& l : lines) input += l.line;

    const ProcessResult r = run_cli({"scramble"}, with_input(input));
    ASSERT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 2);
    const std::vector<std::string> out = lines_of(r.out);
    ASSERT_EQ(out.size(), std::size(lines));
    int bad = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i], lines[i].answer) << "line " << i + 1;
        if (lines[i].answer.empty()) ++bad;
    }
    EXPECT_TRUE(printable_lines(r.err)) << r.err;
    const std::vector<std::string> errors = lines_of(r.err);
    EXPECT_EQ(errors.size(), static_cast<std::size_t>(bad)) << r.err;
    for (const std::string& e : errors) EXPECT_LT(e.size(), 100u) << e;
}

// Malformed command lines: a usage error (status 2) whose first line names
// the problem, and no output.
TEST_F(BadInput, MalformedCommandLinesAreUsageErrors) {
    const std::string cube(U_TURNED);
    const struct {
        std::vector<std::string> args;
        std::string mentions;
    } cases[] = {
        {solve_args({"--max-length", "2147483648", cube}), "--max-length"},
        {solve_args({"--max-length", "-2147483649", cube}), "--max-length"},
        {solve_args({"--max-length", "99999999999999999999999", cube}), "--max-length"},
        {solve_args({"--max-length", "", cube}), "--max-length"},
        {solve_args({"--max-length", "12abc", cube}), "--max-length"},
        {solve_args({"--max-length", "1.5", cube}), "--max-length"},
        {solve_args({"--max-length"}), "--max-length"},
        {solve_args({"--time-limit", "2147483648", cube}), "--time-limit"},
        {solve_args({"--time-limit", "-99999999999999999999", cube}), "--time-limit"},
        {solve_args({"--time-limit", "1e3", cube}), "--time-limit"},
        {solve_args({"--time-limit", " 5", cube}), "--time-limit"},
        {solve_args({"--threads", "-1", cube}), "--threads"},
        {solve_args({"--threads", "1025", cube}), "--threads"},
        {solve_args({"--threads", "4294967297", cube}), "--threads"},
        {solve_args({"--threads=", cube}), "--threads"},
        {{"random", "-1"}, "-1"},
        {{"random", "18446744073709551616"}, "N"},
        {{"random", "3x"}, "N"},
        {{"bench", "--count", "0"}, "--count"},
        {{"bench", "--count", "-5"}, "--count"},
        {{"bench", "--count", "99999999999999999999"}, "--count"},
        {{"bench", "--threads", "1025"}, "--threads"},
        {{"bench", "--seed", "-1"}, "--seed"},
        {{"bench", "--seed", "18446744073709551616"}, "--seed"},
        {{"bench", "--max-length", "2147483648"}, "--max-length"},
        {solve_args({"--bogus", cube}), "--bogus"},
        {{"scramble", "--bogus"}, "--bogus"},
        {{"tables", "--bogus"}, "--bogus"},
        {{"bench", "--bogus"}, "--bogus"},
        {{"random", "-x", "3"}, "-x"},
        {{"frobnicate"}, "frobnicate"},
        // A number out of range names the range; a forgotten value does not
        // take the next option as a value; empty texts and values of flags
        // are refused.
        {solve_args({"--max-length", "2147483648", cube}), "from -2147483648 to 2147483647"},
        {{"random", "-1"}, "N needs a whole number from 0 to 1099511627776"},
        {{"random", "1099511627777"}, "from 0 to 1099511627776"},
        {{"random", "+-1"}, "from 0 to 1099511627776"},
        {{"bench", "--count", "10000001"}, "from 1 to 10000000"},
        {{"bench", "--time-limit", "x"}, "--time-limit"},
        {{"solve", "--cache", "--no-separator", cube}, "needs a value, not \"--no-separator\""},
        {{"solve", "--cache", "", cube}, "not empty"},
        {{"tables", "--cache="}, "not empty"},
        {{"--help=1"}, "\"--help\" takes no value"},
        {{"solve", "--help=1"}, "\"--help\" takes no value"},
        {{"random", "--version=2"}, "\"--version\" takes no value"},
        {{"help", "frobnicate"}, "frobnicate"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += " [" + a + "]";
        const ProcessResult r = run_cli(c.args);
        EXPECT_EQ(r.signal, 0) << shown;
        EXPECT_EQ(r.exit_code, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        const std::vector<std::string> errors = lines_of(r.err);
        ASSERT_FALSE(errors.empty()) << shown;
        EXPECT_TRUE(errors[0].starts_with("error: ")) << shown << ": " << r.err;
        EXPECT_NE(errors[0].find(c.mentions), std::string::npos) << shown << ": " << r.err;
    }
}

// A bare "--" ends the options and is no option's value: the exact usage
// error, and nothing made of it (no cache directory named "--").
TEST_F(BadInput, ABareDoubleDashIsNoValue) {
    const kelvaro::test::TempDir dir;
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"solve", "--cache", "--", std::string(U_TURNED)},
         "error: option \"--cache\" needs a value, not \"--\""},
        {{"scramble", "--from", "--", "R"}, "error: option \"--from\" needs a value, not \"--\""},
    };
    for (const auto& c : cases) {
        kelvaro::test::ProcessOptions options;
        options.cwd = dir.path();
        const ProcessResult r = run_cli(c.args, options);
        EXPECT_EQ(r.exit_code, 2) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
        const std::vector<std::string> errors = lines_of(r.err);
        ASSERT_FALSE(errors.empty()) << c.args[0];
        EXPECT_EQ(errors[0], c.error);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The extreme values that are accepted work without overflow: the largest
// length and time limits solve, the smallest give up cleanly (a cube solved
// before the first time check still gets its moves).
TEST_F(BadInput, ExtremeAcceptedLimitsBehave) {
    const std::string solved(kelvaro::fuzz::kSolved);
    const std::string cube(U_TURNED);
    const struct {
        std::vector<std::string> args;
        int exit_code;
        std::string out;
    } cases[] = {
        {solve_args({"--max-length", "2147483647", cube}), 0, "U' . \n"},
        {solve_args({"--max-length", "-2147483648", cube}), 1, "No solution!\n"},
        {solve_args({"--time-limit", "2147483647", cube}), 0, "U' . \n"},
        {solve_args({"--time-limit", "-2147483648", cube}), 0, "U' . \n"},
        {solve_args({"--time-limit", "-2147483648", solved}), 1, "No solution!\n"},
        {solve_args({"--max-length", "+1", cube}), 0, "U' . \n"},
        {solve_args({"--time-limit", "+6767", cube}), 0, "U' . \n"},
        {{"random", "+1", "--seed", "+1"},
         0,
         "UFFDUUUFFDBRFRRFRFBLLLFRBFUDULUDUDBDLLRRLBLLRUDBBBDRDB\n"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += " " + a;
        const ProcessResult r = run_cli(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << shown << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << shown;
        EXPECT_LE(lines_of(r.err).size(), 1u) << shown << ": " << r.err;
    }
}

}  // namespace

// kelvaro-cli solve and bench with one cube searched by several threads
// (--split, a single input, the last inputs of a batch) and with --budget,
// run as a separate process.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "test_support.h"

namespace {

using kelvaro::test::ProcessResult;
using kelvaro::test::run_cli;
using kelvaro::test::with_input;

std::vector<std::string> solve_args(std::vector<std::string> rest) {
    std::vector<std::string> args{"solve", "--cache", kelvaro::test::shared_cache_dir()};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The moves of a printed solution.
int moves_in(const std::string& answer) {
    std::istringstream in(answer);
    int moves = 0;
    for (std::string token; in >> token;)
        if (token != ".") ++moves;
    return moves;
}

class SplitCommandTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        (void)run_cli(solve_args({"UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB"}));
    }
    static std::string cubes(int count, int seed) {
        return run_cli({"random", std::to_string(count), "--seed", std::to_string(seed)}).out;
    }
};

// Split searches and the split tail of a batch print exactly the bytes of
// one thread, invalid inputs and length limits included.
TEST_F(SplitCommandTest, EveryWayOfSplittingPrintsTheOneThreadBytes) {
    std::string input;
    const std::vector<std::string> cubeLines = lines_of(cubes(14, 21));
    for (std::size_t i = 0; i < cubeLines.size(); ++i) {
        input += cubeLines[i] + "\n";
        if (i % 5 == 2) input += cubeLines[i].substr(2) + "\n";
    }
    for (const std::string maxLength : {"6767", "21"}) {
        const ProcessResult one =
            run_cli(solve_args({"--threads", "1", "--max-length", maxLength}), with_input(input));
        ASSERT_EQ(one.exit_code, 1);
        for (const std::vector<std::string>& threads :
             {std::vector<std::string>{"--threads", "3", "--split"},
              std::vector<std::string>{"--threads", "8"},
              std::vector<std::string>{"--threads", "20"}}) {
            std::vector<std::string> args = threads;
            args.insert(args.end(), {"--max-length", maxLength});
            const ProcessResult r = run_cli(solve_args(args), with_input(input));
            EXPECT_EQ(r.exit_code, one.exit_code) << threads[1];
            EXPECT_EQ(r.out, one.out) << threads[1] << " max " << maxLength;
            EXPECT_EQ(r.err, one.err) << threads[1] << " max " << maxLength;
        }
    }
}

// A single argument is split over the threads without being asked.
TEST_F(SplitCommandTest, SingleInputIsSplitWithTheSameAnswer) {
    const std::vector<std::string> cubeLines = lines_of(cubes(2, 24));
    const ProcessResult one =
        run_cli(solve_args({"--threads", "1"}), with_input(cubeLines[0] + "\n" + cubeLines[1]));
    const ProcessResult split = run_cli(solve_args({"--threads", "6", cubeLines[1]}));
    EXPECT_EQ(split.exit_code, 0);
    EXPECT_EQ(split.out, lines_of(one.out).at(1) + "\n");
}

// The budget's answer is what --max-length with its length prints; each
// verbose report is shorter than the one before and the last is the answer;
// --max-length sets where the budget starts.
TEST_F(SplitCommandTest, BudgetPrintsWhatItsLengthGives) {
    const std::vector<std::string> cubeLines = lines_of(cubes(3, 22));
    std::string input;
    for (const std::string& c : cubeLines) input += c + "\n";
    for (const std::string start : {"6767", "21"}) {
        const ProcessResult r = run_cli(
            solve_args({"--budget", "0.3", "--verbose", "--threads", "2", "--max-length", start}),
            with_input(input));
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::vector<std::string> answers = lines_of(r.out);
        ASSERT_EQ(answers.size(), cubeLines.size());
        std::vector<std::vector<int>> reported(cubeLines.size());
        for (const std::string& line : lines_of(r.err)) {
            // "input N: L moves after S s"
            unsigned number = 0;
            int moves = 0;
            double seconds = -1;
            char unit = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "input %u: %d moves after %lf %c", &number, &moves,
                                  &seconds, &unit),
                      4)
                << line;
            EXPECT_EQ(unit, 's') << line;
            EXPECT_GE(seconds, 0) << line;
            reported.at(number - 1).push_back(moves);
        }
        for (std::size_t i = 0; i < answers.size(); ++i) {
            const int length = moves_in(answers[i]);
            ASSERT_FALSE(reported[i].empty());
            EXPECT_LE(reported[i].front(), std::stoi(start));
            for (std::size_t k = 1; k < reported[i].size(); ++k)
                EXPECT_LT(reported[i][k], reported[i][k - 1]);
            EXPECT_EQ(reported[i].back(), length);
            EXPECT_EQ(
                run_cli(solve_args({"--max-length", std::to_string(length), cubeLines[i]})).out,
                answers[i] + "\n");
        }
    }
}

// Budgets are taken from 0 (none) up to a million seconds, both edges
// included.
TEST_F(SplitCommandTest, BudgetsOutsideTheRangeAreUsageErrors) {
    for (const std::string bad : {"-0", "-1", "abc", "1e3", "inf", "nan", "1/2", "", "1000000.001",
                                  "2000000", "0x10", "1.5.2"}) {
        const ProcessResult r = run_cli(solve_args({"--budget", bad, "UUU"}));
        EXPECT_EQ(r.exit_code, 2) << bad;
        EXPECT_NE(r.err.find("--budget"), std::string::npos) << bad << ": " << r.err;
        EXPECT_EQ(r.out, "") << bad;
    }
    // Two moves: the budget ends as soon as no shorter solution exists.
    const ProcessResult r = run_cli(solve_args(
        {"--budget", "1000000", "DUUDUUDUURRRRRRBBBLFFBFFBRRUDDUDDUDDFFFLLLLLLBBRBBFLLF"}));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "L2 . D \n");
}

// Many cubes with a budget on a standard output that was closed: the run
// stops at the next answer it cannot write instead of solving the rest.
TEST_F(SplitCommandTest, ClosedOutputEndsABudgetRun) {
    const kelvaro::test::TempDir dir;
    const std::string in = (dir.path() / "cubes").string();
    { std::ofstream(in) << cubes(100, 23); }
    // SIGPIPE ignored, so the tool sees the failed writes itself.
    const std::string command = "(trap '' PIPE; exec '" + std::string(KELVARO_CLI_PATH) +
                                "' solve --cache '" + kelvaro::test::shared_cache_dir() +
                                "' --threads 2 --budget 2 <'" + in + "' 2>'" + in +
                                ".err') | head -n 1 >/dev/null";
    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Solving all would take 100 s; stopping takes a few budgets.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(40));
}

TEST_F(SplitCommandTest, BenchSplitKeepsTheSignature) {
    const auto signature = [](std::vector<std::string> extra) {
        std::vector<std::string> args{"bench",
                                      "--count",
                                      "12",
                                      "--max-length",
                                      "21",
                                      "--cache",
                                      kelvaro::test::shared_cache_dir()};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProcessResult r = run_cli(args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const auto at = r.out.find("signature:");
        return at == std::string::npos ? std::string() : r.out.substr(at);
    };
    const std::string one = signature({"--threads", "1"});
    EXPECT_FALSE(one.empty());
    EXPECT_EQ(signature({"--threads", "3", "--split"}), one);
    EXPECT_EQ(signature({"--threads", "5"}), one);
}

}  // namespace

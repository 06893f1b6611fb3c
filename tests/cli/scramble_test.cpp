/*
 * Checks the scramble, invert and verify commands against known cubes, exact error texts and exit
 * statuses. Nearly all cases call the command line inside the test process: run() gives it string
 * streams for its input and outputs and returns what was written with the status. A few cases go
 * through run_binary() instead, which starts the built program from a shell, to see that the same
 * statuses arrive as process exit codes. The expected cubes are shared constants of 54 facelets,
 * and a test on random sequences needs no expected cube but the solved one.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"

namespace kelvaro::cli {
namespace {

// A std::string, so that the cases can join it to other text with +.
const std::string kSolved(SOLVED_CUBE);
// The faces stand in the order U, R, F, D, L, B with nine stickers each. After R the right column
// of U shows F, hence "UUFUUFUUF", while the turned face itself still reads as nine R.
const std::string kAfterR = "UUFUUFUUFRRRRRRRRRFFDFFDFFDDDBDDBDDBLLLLLLLLLUBBUBBUBB";
const std::string kAfterU = "UUUUUUUUUBBBRRRRRRRRRFFFFFFDDDDDDDDDFFFLLLLLLLLLBBBBBB";
// The cube after D' and then L2. Its undoing is the inverse moves in reverse order, L2 D, which
// the verify cases use.
const std::string kAfterDpL2 = "DUUDUUDUURRRRRRBBBLFFBFFBRRUDDUDDUDDFFFLLLLLLBBRBBFLLF";

struct CliResult {
    int status;
    std::string out;
    std::string err;
};

// The arguments are views, so their strings must live until run_cli returns. Temporaries in a
// braced call do, as they last to the end of the full expression.
CliResult run(std::vector<std::string_view> args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = run_cli(args, {in, out, err});
    return {status, out.str(), err.str()};
}

TEST(Scramble, PrintsTheFaceletString) {
    const struct {
        // Strings and not views, because some rows are built on the spot: a view of "--from=" +
        // kAfterU would point to freed memory once the table is made.
        std::vector<std::string> args;
        std::string expected;
    } cases[]{
        {{"scramble", "R"}, kAfterR},
        {{"scramble", "U"}, kAfterU},
        {{"scramble", "D' L2"}, kAfterDpL2},
        {{"scramble", "D'", "L2"}, kAfterDpL2},       // arguments join into one sequence
        {{"scramble", " D'\t.\nL2 . "}, kAfterDpL2},  // any white space, separators skipped
        {{"scramble", "--", "D'", "L2"}, kAfterDpL2},
        {{"scramble", "R R R R"}, kSolved},
        {{"scramble", "R2 R2"}, kSolved},
        {{"scramble", "R U R' U'", "U R U' R'"}, kSolved},
        {{"scramble", ""}, kSolved},
        {{"scramble", "."}, kSolved},
        {{"scramble", "RUR'U'", "URU'R'"}, kSolved},  // moves written together
        {{"scramble", "R2'", "R2’"}, kSolved},
        {{"scramble", "--from", kAfterR, "R'"}, kSolved},
        {{"scramble", "--from=" + kAfterU, ""}, kAfterU},
    };
    for (const auto& c : cases) {
        const CliResult r = run({c.args.begin(), c.args.end()});
        EXPECT_EQ(r.status, EXIT_OK) << testing::PrintToString(c.args);
        EXPECT_EQ(r.out, c.expected + "\n") << testing::PrintToString(c.args);
        EXPECT_EQ(r.err, "");
    }
}

// Writes 200 random sequences, each with its inverse behind it on the same line, and feeds them to
// one run. Since a sequence and its inverse cancel, the right answer is known without a second
// implementation of the moves.
TEST(Scramble, AnySequenceFollowedByItsInverseIsSolved) {
    // A move is a face and a power: a quarter turn, a half turn, or a quarter
    // turn back, undone by the power 2 - power of the same face.
    constexpr std::string_view kFaces = "URFDLB";
    // The index is the power: 0 a quarter turn, 1 a half turn, 2 a quarter turn back. So 2 - power
    // swaps "" and "'" and leaves "2" as it is.
    constexpr std::array<std::string_view, 3> kPowers{"", "2", "'"};
    const auto name = [&](int face, int power) {
        std::string text(1, kFaces[static_cast<std::size_t>(face)]);
        text += kPowers[static_cast<std::size_t>(power)];
        text += ' ';
        return text;
    };
    // The seed is fixed, so a failing sequence comes up again at the next run.
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> face(0, 5), power(0, 2);
    std::string input;
    for (int n = 0; n < 200; ++n) {
        // The lengths run from 0 to 29. Where n is a multiple of 30 the line is empty, and it too
        // must be answered with the solved cube.
        std::vector<std::pair<int, int>> moves(n % 30);
        for (auto& m : moves) m = {face(rng), power(rng)};
        std::string forward, backward;
        for (std::size_t i = 0; i < moves.size(); ++i) {
            forward += name(moves[i].first, moves[i].second);
            // While forward goes from the first move to the last, this reads from the last to the
            // first. R U2 F' gives forward "R U2 F' " and backward "F U2 R' ".
            const auto [undoFace, undoPower] = moves[moves.size() - 1 - i];
            backward += name(undoFace, 2 - undoPower);
        }
        input += forward + backward + "\n";
    }
    const CliResult r = run({"scramble"}, input);
    EXPECT_EQ(r.status, EXIT_OK);
    std::string expected;
    for (int n = 0; n < 200; ++n) expected += kSolved + "\n";
    EXPECT_EQ(r.out, expected);
}

// The message names the first bad word as a whole: "R3 Q" reports R3, and "RUX" is reported
// complete although R and U are moves. Good moves before the bad one print nothing.
TEST(Scramble, BadMoveOnTheCommandLine) {
    const struct {
        std::vector<std::string_view> args;
        std::string token;
    } cases[]{
        {{"scramble", "R X"}, "X"},
        {{"scramble", "R", "u"}, "u"},
        {{"scramble", "R3 Q"}, "R3"},
        {{"scramble", "RUX"}, "RUX"},
    };
    for (const auto& c : cases) {
        const CliResult r = run(c.args);
        EXPECT_EQ(r.status, EXIT_USAGE);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "error: unknown move \"" + c.token + "\"\n");
    }
    // A bad cube given to --from counts as a usage error, whereas verify answers a bad FACELETS
    // text with EXIT_FAILED.
    const CliResult badFrom = run({"scramble", "--from", "UUU", "R"});
    EXPECT_EQ(badFrom.status, EXIT_USAGE);
    EXPECT_EQ(badFrom.out, "");
    EXPECT_TRUE(badFrom.err.starts_with("error: --from: the facelet string has 3 characters"))
        << badFrom.err;
}

TEST(Invert, PrintsTheSequenceThatUndoesTheMoves) {
    // The inverse runs backwards through both arguments: F2 stays F2, then U', R', U and R become
    // U, R, U' and R'.
    const CliResult r = run({"invert", "RUR'U'", "F2"});
    EXPECT_EQ(r.status, EXIT_OK);
    EXPECT_EQ(r.out, "F2 U R U' R'\n");
    // The bad second line and the empty third both give an empty output line, but just the bad one
    // gives an error. D2' is the same half turn as D2, and its inverse is written D2.
    const CliResult lines = run({"invert"}, "R U\nQ\n\nD2'\n");
    EXPECT_EQ(lines.status, EXIT_USAGE);
    EXPECT_EQ(lines.out, "U' R'\n\n\nD2\n");
    EXPECT_EQ(lines.err, "error: line 2: unknown move \"Q\"\n");
    EXPECT_EQ(run({"invert", "R", "X"}).status, EXIT_USAGE);
}

// Output line k must answer input line k. That is why a bad line still prints an empty line, and
// why the run goes on after it and reports the failure in its status at the end.
TEST(Scramble, ReadsOneSequencePerInputLine) {
    const struct {
        std::string input;
        std::string out;
        int status;
        std::string err;
    } cases[]{
        {"", "", EXIT_OK, ""},
        {"R\n", kAfterR + "\n", EXIT_OK, ""},
        // CRLF line ends, an empty line and no final newline.
        {"R\r\nU\r\n\nD' L2", kAfterR + "\n" + kAfterU + "\n" + kSolved + "\n" + kAfterDpL2 + "\n",
         EXIT_OK, ""},
        // A bad line answers with an empty line; the others are still answered.
        {"R\nQ R\nU\nR U2 x\n", kAfterR + "\n\n" + kAfterU + "\n\n", EXIT_USAGE,
         "error: line 2: unknown move \"Q\"\nerror: line 4: unknown move \"x\"\n"},
        // A byte-order mark starts the input, and is no part of the first line.
        {"\xEF\xBB\xBFR\nU\n", kAfterR + "\n" + kAfterU + "\n", EXIT_OK, ""},
    };
    for (const auto& c : cases) {
        const CliResult r = run({"scramble"}, c.input);
        EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.input);
        EXPECT_EQ(r.status, c.status) << testing::PrintToString(c.input);
        EXPECT_EQ(r.err, c.err) << testing::PrintToString(c.input);
    }
}

// Every line starts again from the --from cube and not from the result of the line before: R'
// solves it, and the empty line then gives the R cube back.
TEST(Scramble, LinesStartFromTheGivenCube) {
    const CliResult r = run({"scramble", "--from", kAfterR}, "R'\n\n");
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_EQ(r.out, kSolved + "\n" + kAfterR + "\n");
}

TEST(Scramble, HelpAndUnknownOptions) {
    const CliResult help = run({"scramble", "--help"});
    EXPECT_EQ(help.status, EXIT_OK);
    EXPECT_NE(help.out.find("Usage: kelvaro-cli scramble"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("joined"), std::string::npos) << help.out;

    // A word with a leading dash is taken as an option even when a move letter follows, so "-R" is
    // refused and not read as R.
    for (std::string_view option : {"--bogus", "-R"}) {
        const CliResult r = run({"scramble", option, "R"});
        EXPECT_EQ(r.status, EXIT_USAGE) << option;
        EXPECT_EQ(r.out, "") << option;
        EXPECT_NE(r.err.find("unknown option"), std::string::npos) << r.err;
    }
}

// verify FACELETS MOVES: the cube the moves leave, with the status telling
// whether it is the solved one; errors worded as scramble and pattern word
// them.
TEST(Verify, TellsWhetherTheMovesSolveTheCube) {
    // An unsolved result is no error: the cube is printed, standard error stays empty and the
    // status alone is EXIT_FAILED. With --json a bad move is reported inside the object, so
    // standard error is empty there too, while the status remains EXIT_USAGE.
    const struct {
        std::vector<std::string_view> args;
        int status;
        std::string out;
        std::string err;
    } cases[]{
        {{"verify", kAfterDpL2, "L2 . D "}, EXIT_OK, kSolved + "\n", ""},
        {{"verify", kAfterDpL2, "L2", "D"}, EXIT_OK, kSolved + "\n", ""},  // arguments joined
        {{"verify", kAfterR, "R'"}, EXIT_OK, kSolved + "\n", ""},
        {{"verify", kSolved, ""}, EXIT_OK, kSolved + "\n", ""},
        {{"verify", kSolved, "R"}, EXIT_FAILED, kAfterR + "\n", ""},
        {{"verify", kAfterR, "R"},
         EXIT_FAILED,
         "UUDUUDUUDRRRRRRRRRFFBFFBFFBDDUDDUDDULLLLLLLLLFBBFBBFBB\n",
         ""},
        {{"verify", kAfterR, "R' X"}, EXIT_USAGE, "", "error: unknown move \"X\"\n"},
        {{"verify", "UUU", "R"},
         EXIT_FAILED,
         "",
         "error: the facelet string has 3 characters; it needs 54\n"},
        {{"verify", kSolved},
         EXIT_USAGE,
         "",
         "error: expected a facelet string FACELETS and moves MOVES\n"
         "Run 'kelvaro-cli verify --help' for usage.\n"},
        {{"verify", "--json", kAfterDpL2, "L2 . D"},
         EXIT_OK,
         "{\"facelets\":\"" + kAfterDpL2 +
             "\",\"moves\":[\"L2\",\"D\"],\"solves\":true,\"cube\":\"" + kSolved +
             "\",\"error\":null}\n",
         ""},
        {{"verify", "--json", kSolved, "R"},
         EXIT_FAILED,
         "{\"facelets\":\"" + kSolved + "\",\"moves\":[\"R\"],\"solves\":false,\"cube\":\"" +
             kAfterR + "\",\"error\":null}\n",
         ""},
        {{"verify", "--json", kSolved, "R Q"},
         EXIT_USAGE,
         "{\"facelets\":\"" + kSolved +
             "\",\"moves\":null,\"solves\":false,\"cube\":null,\"error\":\"unknown move "
             "\\\"Q\\\"\"}\n",
         ""},
    };
    for (const auto& c : cases) {
        const CliResult r = run(c.args);
        EXPECT_EQ(r.status, c.status) << testing::PrintToString(c.args);
        EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.args);
        EXPECT_EQ(r.err, c.err) << testing::PrintToString(c.args);
    }
}

// Runs the real binary through the shell; returns its exit status and output.
CliResult run_binary(const std::string& arguments, const std::string& input = "") {
    // The input stands in single quotes and must contain none itself. The arguments are left to
    // the shell, so a case brings its own quotes, as in "D' L2". With '%s' printf passes the input
    // on without adding a newline or reading a percent sign as a format. Standard error is
    // dropped.
    const std::string command =
        "printf '%s' '" + input + "' | '" KELVARO_CLI_PATH "' " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, "", "popen failed"};
    std::string out;
    char buffer[256];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // The pipe has been read to its end before this waits, so the program cannot hang on a full
    // pipe. The shell's status is that of the last command in the pipeline, which is the tool and
    // not printf.
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ""};
}

// The last case has a bad line between two good ones and no final newline: both good lines are
// answered, and the exit code still reports the bad one.
TEST(Scramble, BinaryExitStatuses) {
    const struct {
        std::string arguments;
        std::string input;
        int status;
        std::string out;
    } cases[]{
        {"scramble \"D' L2\"", "", EXIT_OK, kAfterDpL2 + "\n"},
        {"scramble R X", "", EXIT_USAGE, ""},
        {"scramble --nope", "", EXIT_USAGE, ""},
        {"scramble", "U\nX\nR", EXIT_USAGE, kAfterU + "\n\n" + kAfterR + "\n"},
    };
    for (const auto& c : cases) {
        const CliResult r = run_binary(c.arguments, c.input);
        EXPECT_EQ(r.status, c.status) << c.arguments;
        EXPECT_EQ(r.out, c.out) << c.arguments;
    }
}

}  // namespace
}  // namespace kelvaro::cli

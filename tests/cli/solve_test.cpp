// kelvaro-cli solve, pattern and random, run as a separate process.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_support.h"

namespace {

// The solved cube does not get an empty answer from solve: the tests below expect 13 moves for it,
// 5 before the dot and 8 after. This makes it useful wherever a limit has to stop the search.
constexpr std::string_view SOLVED = "UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB";
// One move from solved, answered with "U' . ": all of the answer stands before the dot.
constexpr std::string_view U_TURNED = "UUUUUUUUUBBBRRRRRRRRRFFFFFFDDDDDDDDDFFFLLLLLLLLLBBBBBB";
constexpr std::string_view D_PRIME_L2 = "DUUDUUDUURRRRRRBBBLFFBFFBRRUDDUDDUDDFFFLLLLLLBBRBBFLLF";

// What one run of the program left behind. The status stays -1 when the shell did not exit
// normally, so such a run matches none of the expected statuses 0, 1 and 2.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Inside single quotes the shell takes every byte as it is, apart from the single quote itself.
// That one closes the quotes, adds an escaped quote and opens them again: U' becomes 'U'\'''.
// Moves, spaces and bytes that are no UTF-8 so reach the program unchanged.
std::string shell_quoted(std::string_view arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Reads in binary mode, so that line ends and odd bytes are compared as written. A file that
// cannot be opened reads as an empty string.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs kelvaro-cli with `args` and `input` on standard input.
CliRun cli(const std::vector<std::string>& args, const std::string& input = "") {
    // Each call has a directory of its own, so runs do not see one another's files. The streams
    // are files and not pipes, so neither a long input nor a long output can block the run.
    const kelvaro::test::TempDir dir;
    const auto in = dir.path() / "in", out = dir.path() / "out", err = dir.path() / "err";
    // The unnamed stream is closed at the end of this statement, so the input is complete on disk
    // before the shell opens it.
    std::ofstream(in, std::ios::binary) << input;
    std::string command = shell_quoted(KELVARO_CLI_PATH);
    for (const std::string& a : args) command.append(" ").append(shell_quoted(a));
    command.append(" <").append(shell_quoted(in.string()));
    command.append(" >").append(shell_quoted(out.string()));
    command.append(" 2>").append(shell_quoted(err.string()));
    const int raw = std::system(command.c_str());
    // Both files are read while the return value is made, before dir goes out of scope.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(out), read_file(err)};
}

// Puts the shared cache first and the rest behind it, so the last word of `rest` is also the last
// word of the command line. The usage test needs this for an option without its value.
std::vector<std::string> solve_args(std::vector<std::string> rest) {
    std::vector<std::string> args{"solve", "--cache", kelvaro::test::shared_cache_dir()};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

// The lines of `text` that start with "error: ".
std::string error_lines(const std::string& text) {
    // Progress, timing and table messages vary from run to run; leaving them out allows an exact
    // comparison of the errors. Each kept line gets a newline, even if the text ended without one.
    std::istringstream in(text);
    std::string line, errors;
    while (std::getline(in, line))
        if (line.starts_with("error: ")) errors += line + "\n";
    return errors;
}

// The solve tests that work on the filled shared cache. Tests that need an empty cache or no
// solver stand outside this fixture.
class SolveCommandTest : public ::testing::Test {
  protected:
    // Makes the shared tables before any run, so table messages stay out of
    // the streams the tests read.
    static void SetUpTestSuite() { (void)cli(solve_args({std::string(SOLVED)})); }
};

TEST_F(SolveCommandTest, AnswersEachArgumentInOrder) {
    // The dot marks the end of the first phase and is printed even when nothing follows it, as in
    // "U' . ". Every move and the dot are followed by a space, so an answer ends in one.
    const CliRun r = cli(solve_args({std::string(U_TURNED), std::string(D_PRIME_L2)}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "U' . \nL2 . D \n");
    EXPECT_EQ(error_lines(r.err), "");

    // --no-separator takes away the dot with its space and leaves the moves as they were.
    const CliRun plain = cli(solve_args({"--no-separator", std::string(D_PRIME_L2)}));
    EXPECT_EQ(plain.out, "L2 D \n");
}

// Lines of white space alone are skipped, and the error lines name the
// others by their line numbers.
TEST_F(SolveCommandTest, ReadsLinesOfStandardInputWithoutTheirWhiteSpace) {
    // Seven lines: 1, 3, 5 and 7 are blank, 2 holds the turned cube between white space, 4 the
    // solved cube, and 6 a cube with a 55th letter. Three answers are due, and the error must say
    // input 6, not input 3.
    const std::string input = "\n  " + std::string(U_TURNED) + "\t\r\n \t\r\n" +
                              std::string(SOLVED) + "\n\n" + std::string(U_TURNED) + "U\n\n";
    const CliRun r = cli(solve_args({}), input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "U' . \nR L U2 R L' . B2 U2 R2 F2 L2 D2 L2 F2 \nNo solution!\n");
    // A typing slip of one letter too many is not solved as its first 54.
    EXPECT_EQ(error_lines(r.err),
              "error: input 6: the facelet string has 55 characters; it needs exactly 54\n");

    // Blank lines give no JSON object either.
    const CliRun json = cli(solve_args({"--json"}), input);
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 3) << json.out;

    const CliRun verbose = cli(solve_args({"--verbose"}), "\n\n" + std::string(D_PRIME_L2));
    EXPECT_EQ(verbose.status, 0);
    EXPECT_EQ(verbose.out, "L2 . D \n");
    EXPECT_TRUE(verbose.err.starts_with("input 3: 2 moves after ")) << verbose.err;

    // An input of blank lines alone is no failure: status 0 and both outputs empty.
    const CliRun blank = cli(solve_args({}), "\n \n\t\r\n");
    EXPECT_EQ(blank.status, 0);
    EXPECT_EQ(blank.out, "");
    EXPECT_EQ(blank.err, "");
}

TEST_F(SolveCommandTest, TellsWhyEachInputHasNoSolution) {
    // Five copies of the solved cube, each spoiled in a different way, so that each row meets a
    // different reason.
    std::string mirrored(SOLVED), centres(SOLVED), lower(SOLVED), count(SOLVED), twisted(SOLVED);
    // Index 9 is sticker R1 and index 20 is F3, two stickers of corner URF. Exchanged, the corner
    // shows U, F, R: the right letters in an order that no real corner has.
    std::swap(mirrored[9], mirrored[20]);
    // Indexes 4 and 13 are the centres of U and R. The letter counts stay right, so the message
    // has to come from the check of the centres.
    std::swap(centres[4], centres[13]);
    lower[5] = 'r';
    // Index 27 is sticker D1, so U is counted 10 times and D 8 times.
    count[27] = 'U';
    // Corner URF turned in place: its stickers U, R, F shown as F, U, R.
    twisted[8] = 'F';
    // The three letters only change places within the corner, so each still appears nine times and
    // the corner is a real one. What remains wrong is its twist.
    twisted[9] = 'U';
    twisted[20] = 'R';
    // Each reason is the beginning of a message, since some go on after it. The last two rows give
    // a good cube that a limit leaves unsolved: a maximum length of 1, and a time limit of -1 that
    // has run out from the start.
    const struct {
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {{std::string(SOLVED.substr(3))}, "the facelet string has 51 characters; it needs 54"},
        {{lower}, "character 'r' at position 6 (facelet U6) is not a face letter"},
        {{count}, "each face letter must appear 9 times, but U 10 times, D 8 times"},
        {{mirrored}, "corner position URF shows U, F, R"},
        {{centres}, "the centre of face U shows R"},
        {{twisted}, "a corner is twisted in place"},
        {{"--max-length", "1", std::string(SOLVED)}, "no solution of at most 1 move found"},
        {{"--time-limit", "-1", std::string(SOLVED)}, "the time limit of -1 seconds ran out"},
    };
    for (const auto& c : cases) {
        const CliRun r = cli(solve_args(c.args));
        EXPECT_EQ(r.status, 1) << c.reason;
        EXPECT_EQ(r.out, "No solution!\n");
        const std::string errors = error_lines(r.err);
        EXPECT_TRUE(errors.starts_with("error: input 1: " + c.reason)) << errors;
        // One input gives one reason, even where its text might be faulted in more than one way.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
}

TEST_F(SolveCommandTest, UsageErrorsExitWithTwo) {
    // A value out of range, a value that is no number, an option whose value is missing at the end
    // of the line, and an unknown option.
    const std::vector<std::string> cases[] = {
        {"--threads", "1025"}, {"--max-length", "many"}, {"--time-limit"}, {"--frobnicate"}};
    for (const auto& c : cases) {
        const CliRun r = cli(solve_args(c));
        EXPECT_EQ(r.status, 2) << c.front();
        EXPECT_EQ(r.out, "");
    }
}

// Solves the same mixed input with one thread and with four, and expects the same text from both.
// Error lines name their inputs, so equal text also means equal order.
TEST_F(SolveCommandTest, ThreadsGiveTheSameAnswersInInputOrder) {
    const CliRun cubes = cli({"random", "40", "--seed", "7"});
    ASSERT_EQ(cubes.status, 0);
    // Invalid lines among them, so error lines have to keep their order too.
    std::istringstream in(cubes.out);
    std::string line, input;
    for (int i = 0; std::getline(in, line); ++i) {
        input += line + "\n";
        // Behind the cubes with i = 4, 13, 22 and 31 comes a copy that lacks its first letter.
        // This makes 44 input lines, 4 of them bad with 53 letters, which is the number of errors
        // counted at the end.
        if (i % 9 == 4) input += line.substr(1) + "\n";
    }
    const CliRun one = cli(solve_args({"--threads", "1"}), input);
    const CliRun many = cli(solve_args({"--threads", "4"}), input);
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(many.status, one.status);
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(error_lines(many.err), error_lines(one.err));
    const std::string errors = error_lines(one.err);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 4);  // every random cube solved
}

TEST_F(SolveCommandTest, JsonGivesOneObjectPerInput) {
    // 51 good letters, then a quote, a control character and a byte that is no UTF-8: the first
    // two need escapes in JSON and the third a replacement. The quote is the first bad character,
    // at position 52, and as B starts at position 46 it is facelet B7.
    const std::string bad = std::string(SOLVED.substr(3)) + "\"\x01\xFF";
    std::string input(" ");
    input.append(U_TURNED).append("\n").append(bad).append("\n");
    // One letter fewer and an é instead: 54 characters, but 55 bytes.
    input.append(D_PRIME_L2.substr(1)).append("\xC3\xA9\n");
    const CliRun r = cli(solve_args({"--json"}), input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(error_lines(r.err), "");  // the reasons are in the objects
    std::istringstream lines(r.out);
    std::string solved, unsolved, accented, extra;
    std::getline(lines, solved);
    std::getline(lines, unsolved);
    std::getline(lines, accented);
    // Three inputs give three lines; a fourth would mean that an object had been broken over two.
    EXPECT_FALSE(std::getline(lines, extra));
    // Valid JSON even for bytes that are no UTF-8: each reads as U+FFFD,
    // while valid UTF-8 stays as it was.
    EXPECT_EQ(nlohmann::json::parse(unsolved)["input"],
              std::string(SOLVED.substr(3)) + "\"\x01\xEF\xBF\xBD");
    EXPECT_EQ(nlohmann::json::parse(accented)["input"],
              std::string(D_PRIME_L2.substr(1)) + "\xC3\xA9");
    // The time is the one field that varies: compare without it.
    const auto without_time = [](const std::string& line) {
        // The searched text is 16 characters long, so the number starts at at + 16 and goes up to
        // the first character that is no digit. The second check demands at least one digit.
        // Cutting from at to end turns ,"microseconds":123,"moves" into ,"moves".
        const std::size_t at = line.find(",\"microseconds\":");
        EXPECT_NE(at, std::string::npos) << line;
        const std::size_t end = line.find_first_not_of("0123456789", at + 16);
        EXPECT_GT(end, at + 16) << line;
        return line.substr(0, at) + line.substr(end);
    };
    // Compared as text and not as parsed JSON, so the order of the fields is fixed too. The input
    // keeps its leading space although the cube was read without it.
    EXPECT_EQ(without_time(solved), "{\"input\":\" " + std::string(U_TURNED) +
                                        "\",\"solution\":\"U' . \",\"length\":1,"
                                        "\"phase1_length\":1,\"solved\":true,\"reason\":null,"
                                        "\"moves\":[\"U'\"]}");
    EXPECT_EQ(without_time(unsolved),
              "{\"input\":\"" + std::string(SOLVED.substr(3)) +
                  "\\\"\\u0001\\uFFFD\",\"solution\":null,\"length\":0,"
                  "\"phase1_length\":0,\"solved\":false,\"reason\":\"character "
                  "'\\\"' at position 52 (facelet B7) is not a face letter (U, R, F, D, L or "
                  "B)\",\"moves\":null}");
    const nlohmann::json two =
        nlohmann::json::parse(cli(solve_args({"--json", std::string(D_PRIME_L2)})).out);
    // The list holds moves alone, without the dot; phase1_length tells where the dot stood, here
    // after the first move.
    EXPECT_EQ(two["moves"], nlohmann::json::array({"L2", "D"}));
    EXPECT_EQ(two["length"], 2);
    EXPECT_EQ(two["phase1_length"], 1);
}

// Lengths and positions count characters, not bytes, wherever the command
// itself judges an input (a line cut at its limit, --colors), and a
// byte-order mark at the start of standard input is no part of its text.
TEST_F(SolveCommandTest, CountsCharactersNotBytes) {
    // The é takes two bytes and the byte-order mark three, and each is one character.
    const std::string cube(D_PRIME_L2), e_acute = "\xC3\xA9", bom = "\xEF\xBB\xBF";
    std::string colors;  // the cube with its U stickers as é
    // The cube has nine U stickers, so colors has 54 characters in 63 bytes. Counting bytes would
    // refuse it as too long.
    for (const char c : cube) colors += c == 'U' ? e_acute : std::string(1, c);
    // In the row with ñ the last sticker is a one-byte F, so cutting one byte takes off exactly
    // one character. In the row with two marks the first is dropped, as it starts the input, while
    // the second starts a later line and counts as a 55th character.
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string out;
        std::string errors;
    } cases[] = {
        {{cube.substr(0, 53) + e_acute},
         "",
         "No solution!\n",
         "error: input 1: character U+00E9 at position 54 (facelet B9) is not a face letter (U, "
         "R, F, D, L or B)\n"},
        {{cube.substr(0, 53) + "\xFF"},
         "",
         "No solution!\n",
         "error: input 1: character 0xFF at position 54 (facelet B9) is not a face letter (U, R, "
         "F, D, L or B)\n"},
        {{"--colors", colors}, "", "L2 . D \n", ""},
        {{"--colors", colors.substr(0, colors.size() - 1) + "\xC3\xB1"},
         "",
         "No solution!\n",
         "error: input 1: sticker B9 carries U+00F1, which no centre carries\n"},
        {{"--colors", colors + e_acute},
         "",
         "No solution!\n",
         "error: input 1: the facelet string has 55 characters; it needs exactly 54\n"},
        {{},
         bom + cube + "\n" + bom + cube + "\n",
         "L2 . D \nNo solution!\n",
         "error: input 2: the facelet string has 55 characters; it needs exactly 54\n"},
        {{"--colors"}, bom + colors + "\n", "L2 . D \n", ""},
        // Lines longer than the 4096 bytes kept, one cut within a character.
        {{},
         std::string(4095, 'U') + e_acute + "\n" +
             [&] {
                 // 2100 times é and the U after it make 2101 characters in 4201 bytes. The line
                 // before has 4097 bytes, so its é is the character cut at the limit. Both must be
                 // counted to their real end, past the part that is kept.
                 std::string line;
                 for (int i = 0; i < 2100; ++i) line += e_acute;
                 return line;
             }() +
             "U\n",
         "No solution!\nNo solution!\n",
         "error: input 1: the facelet string has 4096 characters; it needs exactly 54\n"
         "error: input 2: the facelet string has 2101 characters; it needs exactly 54\n"},
    };
    for (const auto& c : cases) {
        const CliRun r = cli(solve_args(c.args), c.input);
        // A failure shows the last argument, or the start of the input for rows without arguments,
        // since some inputs run to thousands of bytes.
        const std::string shown = c.args.empty() ? c.input.substr(0, 60) : c.args.back();
        EXPECT_EQ(r.out, c.out) << shown;
        EXPECT_EQ(error_lines(r.err), c.errors) << shown;
        EXPECT_EQ(r.status, c.errors.empty() ? 0 : 1) << shown;
    }
}

TEST_F(SolveCommandTest, ColorsAreReadThroughTheCentres) {
    std::string palette(D_PRIME_L2), digits(D_PRIME_L2);
    // The place of a letter in "URFDLB" picks the symbol at the same place: U becomes W, F becomes
    // G, and in the digits F becomes 2. The cube has no other letters, so find always succeeds.
    for (char& c : palette) c = "WRGYOB"[std::string_view("URFDLB").find(c)];
    for (char& c : digits) c = "012345"[std::string_view("URFDLB").find(c)];
    // Index 4 is the centre of U and 13 that of R, so both now carry W and the colours no longer
    // tell the two faces apart.
    std::string twoCentres = palette;
    twoCentres[13] = twoCentres[4];
    // One run with three sets of symbols: each argument is read by its own centres, not by those
    // of the first. In the last the face letters serve as their own colours.
    const CliRun r =
        cli(solve_args({"--colors", palette, digits, twoCentres, std::string(SOLVED)}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "L2 . D \nL2 . D \nNo solution!\nR L U2 R L' . B2 U2 R2 F2 L2 D2 L2 F2 \n");
    EXPECT_EQ(error_lines(r.err),
              "error: input 3: the centres must carry six distinct symbols; those of faces U and "
              "R both carry 'W'\n");
}

// The time limit counts whole seconds and gives up once more than the limit
// has passed: with 0, a cube whose search uses up phase-one levels before its
// answer (the solved cube) is still solved within the first second. One of
// three tries is enough, so a slow machine cannot fail this.
TEST_F(SolveCommandTest, ATimeLimitOfZeroStillSolvesWithinTheFirstSecond) {
    // Collects what the failed tries printed, so that the failure at the end can show all of it. A
    // single failed try reports nothing.
    std::string outputs;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const CliRun r = cli(solve_args({"--time-limit", "0", std::string(SOLVED)}));
        if (r.status == 0) {
            EXPECT_EQ(r.out, "R L U2 R L' . B2 U2 R2 F2 L2 D2 L2 F2 \n");
            return;
        }
        outputs += r.out + r.err;
    }
    ADD_FAILURE() << "three tries gave up: " << outputs;
}

// On an empty cache the tables are generated with twelve "not found"
// messages and the progress lines; --quiet leaves all of them out, and the
// answers stay alone on standard output in any case.
TEST(SolveQuietTest, DropsTheCacheMessages) {
    const kelvaro::test::TempDir dir;
    const std::string cache = (dir.path() / "cache").string();
    // Calls cli without solve_args, which would name the shared cache. The second input, "X", is
    // bad on purpose: --quiet must still let its error through.
    const CliRun r = cli({"solve", "--quiet", "--cache", cache, std::string(U_TURNED), "X"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "U' . \nNo solution!\n");
    // The whole of standard error is compared, not just its error lines, so a single message about
    // the tables would fail here.
    EXPECT_EQ(r.err, "error: input 2: the facelet string has 1 characters; it needs 54\n");
    // The file shows that the tables were made and stored in this run, so the silence does not
    // come from having had nothing to do.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(cache) / "twistMove"));
}

TEST(CommandLineTest, VersionAndHelpForEveryCommand) {
    const CliRun version = cli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("kelvaro-cli ")) << version.out;
    // For each command, --version must print the same text as the program's own, and "help X" the
    // same text as "X --help".
    for (const char* command :
         {"scramble", "invert", "solve", "pattern", "verify", "random", "tables", "bench"}) {
        EXPECT_EQ(cli({command, "--version"}).out, version.out) << command;
        const CliRun help = cli({"help", command});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_EQ(help.out, cli({command, "--help"}).out) << command;
        EXPECT_TRUE(help.out.starts_with("Usage: kelvaro-cli " + std::string(command))) << help.out;
        // Every option with a value states its range or default.
        std::istringstream lines(help.out);
        for (std::string line; std::getline(lines, line);) {
            // An option line starts with two spaces and "--"; the search from index 4 finds the
            // space that ends the option's name. Other lines are passed over.
            if (!line.starts_with("  --") || line.find(' ', 4) == std::string::npos) continue;
            const std::string option = line.substr(2, line.find(' ', 4) - 2);
            // An option has a value if one space and a capital follow its name. In "  --threads T"
            // the name has 9 characters, so index 11 is the space and 12 the T. Behind a flag a
            // second space follows and the test fails. The size is checked first, so that index 3
            // + option.size() is within the line.
            const bool has_value =
                line.size() > 4 + option.size() && line[2 + option.size()] == ' ' &&
                std::isupper(static_cast<unsigned char>(line[3 + option.size()]));
            if (has_value) {
                EXPECT_TRUE(line.ends_with(")")) << command << ": " << line;
            }
        }
    }
    EXPECT_EQ(cli({"help"}).out, cli({"--help"}).out);
}

TEST(PatternCommandTest, PrintsTheCubeBetweenStartAndGoal) {
    const CliRun r = cli({"pattern", "UUUUUUFFFUBBRRRRRRRRRFFDFFDDDBDDBDDBFFDLLLLLLLLLUBBUBB",
                          "UUUUUULLLURRURRURRFFFFFFFFFRRRDDDDDDLLDLLDLLDBBBBBBBBB"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "RUURUUFFFRBBRRRRRRDDDFFDFFDLLBDDBDDBFFLLLULLULLUUBBUBB\n");
    // A missing GOAL is a usage error with status 2. A GOAL that is there but is no cube gives
    // status 1.
    EXPECT_EQ(cli({"pattern", std::string(SOLVED)}).status, 2);
    EXPECT_EQ(cli({"pattern", std::string(SOLVED), "UUU"}).status, 1);
}

// Both texts are checked as solve checks them; a text that is no cube gets
// no invented answer.
TEST(PatternCommandTest, RefusesTextsThatAreNoCube) {
    const std::string solved(SOLVED);
    std::string lower = solved, tenU = solved;
    // All letters are made small, yet the error names just the first, at position 1. The cast to
    // unsigned char is needed, as tolower is undefined for negative values other than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Index 9 is sticker R1, so U is counted 10 times and R 8 times.
    tenU[9] = 'U';
    const struct {
        std::string start, goal, error;
    } cases[] = {
        {lower, solved,
         "error: START: character 'u' at position 1 (facelet U1) is not a face letter (U, R, F, D, "
         "L or B)\n"},
        {solved, std::string(54, 'X'),
         "error: GOAL: character 'X' at position 1 (facelet U1) is not a face letter (U, R, F, D, "
         "L or B)\n"},
        {tenU, solved,
         "error: START: each face letter must appear 9 times, but U 10 times, R 8 times\n"},
    };
    for (const auto& c : cases) {
        const CliRun r = cli({"pattern", c.start, c.goal});
        EXPECT_EQ(r.status, 1) << c.error;
        // Nothing may be printed for a refused pair, and the prefix START or GOAL tells which of
        // the two texts was at fault.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.error);
    }
}

TEST(PatternCommandTest, ReadsOnePairPerLine) {
    const std::string start = "UUUUUUFFFUBBRRRRRRRRRFFDFFDDDBDDBDDBFFDLLLLLLLLLUBBUBB";
    const std::string goal = "UUUUUULLLURRURRURRFFFFFFFFFRRRDDDDDDLLDLLDLLDBBBBBBBBB";
    const CliRun r =
        cli({"pattern"}, start + " " + goal + "\r\n" + start + "\n\t" + std::string(SOLVED) + "  " +
                             std::string(SOLVED) + "\n" + start + " " + goal.substr(1) + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "RUURUUFFFRBBRRRRRRDDDFFDFFDLLBDDBDDBFFLLLULLULLUUBBUBB\n\n" +
                         std::string(SOLVED) + "\n\n");
    EXPECT_EQ(r.err,
              "error: line 2: expected two facelet strings START and GOAL, found 1 words\n"
              "error: line 4: GOAL: the facelet string has 53 characters; it needs 54\n");
}

// The same count and seed must print the same 200 lines, and another seed different ones. A count
// of 0 is valid and prints nothing; a missing or negative count is a usage error.
TEST(RandomCommandTest, SeedNamesTheSameCubes) {
    const CliRun a = cli({"random", "200", "--seed", "42"});
    const CliRun b = cli({"random", "200", "--seed", "42"});
    const CliRun other = cli({"random", "200", "--seed", "1"});
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.err, "");  // a seed given is not shown
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, other.out);
    EXPECT_EQ(std::count(a.out.begin(), a.out.end(), '\n'), 200);
    EXPECT_EQ(cli({"random", "0", "--seed", "1"}).out, "");
    EXPECT_EQ(cli({"random"}).status, 2);
    EXPECT_EQ(cli({"random", "-1"}).status, 2);
}

// Without --seed a fresh seed is drawn and shown, and naming it repeats the
// run.
TEST(RandomCommandTest, AFreshSeedIsShownSoThatItCanBeRepeated) {
    std::set<std::string> seeds;
    for (int run = 0; run < 2; ++run) {
        const CliRun r = cli({"random", "5"});
        EXPECT_EQ(r.status, 0);
        const std::string prefix = "random: seed ";
        ASSERT_TRUE(r.err.starts_with(prefix) && r.err.ends_with("\n")) << r.err;
        // Takes what stands between the prefix and the final newline: of "random: seed 123\n", 17
        // characters with a prefix of 13, it keeps 17 - 13 - 1 = 3.
        const std::string seed = r.err.substr(prefix.size(), r.err.size() - prefix.size() - 1);
        EXPECT_EQ(seed.find_first_not_of("0123456789"), std::string::npos) << r.err;
        EXPECT_EQ(cli({"random", "5", "--seed", seed}).out, r.out) << seed;
        seeds.insert(seed);
    }
    EXPECT_EQ(seeds.size(), 2u);  // two draws of 64 bits
}

// --moves prints, for each cube, moves that make it from the solved cube.
TEST(RandomCommandTest, MovesMakeTheCubes) {
    const std::string cache = kelvaro::test::shared_cache_dir();
    // Both runs use the same seed, so line k of the moves must belong to line k of the cubes.
    const CliRun cubes = cli({"random", "6", "--seed", "9"});
    const CliRun moves = cli({"random", "6", "--seed", "9", "--moves", "--cache", cache});
    EXPECT_EQ(moves.status, 0) << moves.err;
    EXPECT_EQ(error_lines(moves.err), "");
    std::istringstream cubeLines(cubes.out), moveLines(moves.out);
    std::string cube, sequence;
    int count = 0;
    while (std::getline(cubeLines, cube)) {
        ASSERT_TRUE(std::getline(moveLines, sequence));
        // A space in the line means more than a bare single move, and the dot that solve prints
        // must not appear.
        EXPECT_NE(sequence.find(' '), std::string::npos) << sequence;
        EXPECT_EQ(sequence.find('.'), std::string::npos) << sequence;
        // The sequence goes back in through scramble, which starts from the solved cube, so the
        // check rests on another command and not on random itself.
        EXPECT_EQ(cli({"scramble", sequence}).out, cube + "\n") << sequence;
        ++count;
    }
    // Without this count an empty output of the first run would pass, as the loop would never be
    // entered. The line after it makes sure that no sequence is left over.
    EXPECT_EQ(count, 6);
    EXPECT_FALSE(std::getline(moveLines, sequence));
}

}  // namespace

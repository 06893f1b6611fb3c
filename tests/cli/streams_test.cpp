// Failed writes and reads of kelvaro-cli's standard streams, run as separate
// processes through bash: a full disk, a closed descriptor, a directory as
// input, a reader that goes away (with SIGPIPE ignored, as callers such as
// Python's subprocess leave it), and an input line far longer than a cube.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "streams.h"
#include "test_support.h"

namespace {

using kelvaro::test::ProcessResult;

constexpr std::string_view U_TURNED = "UUUUUUUUUBBBRRRRRRRRRFFFFFFDDDDDDDDDFFFLLLLLLLLLBBBBBB";
constexpr std::string_view SOLVED = "UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB";

// Runs `script` in bash with $CLI the program and $CACHE the shared cache.
ProcessResult run_bash(const std::string& script) {
    kelvaro::test::ProcessOptions options;
    options.env = {{"CLI", KELVARO_CLI_PATH}, {"CACHE", kelvaro::test::shared_cache_dir()}};
    options.timeout = std::chrono::seconds(120);
    kelvaro::test::ChildProcess child({"/bin/bash", "-c", script}, std::move(options));
    return child.wait();
}

class StandardStreams : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { kelvaro::test::fill_shared_cache(); }
};

// Every command's output is checked: a write that fails is an error with
// status 1, whatever the command printed.
TEST_F(StandardStreams, FailedWritesAreReported) {
    const std::string cube(U_TURNED), solved(SOLVED);
    const struct {
        std::string command;  // the program's arguments and redirections
        std::string reason;
    } cases[] = {
        {"solve --cache \"$CACHE\" " + cube + " >/dev/full", "No space left on device"},
        {"solve --cache \"$CACHE\" </dev/null >/dev/full", ""},  // nothing written: fine
        {"scramble R >/dev/full", "No space left on device"},
        {"scramble R >&-", "Bad file descriptor"},
        {"invert R >/dev/full", "No space left on device"},
        {"pattern " + cube + " " + solved + " >/dev/full", "No space left on device"},
        {"random 3 >/dev/full", "No space left on device"},
        {"bench --count 2 --cache \"$CACHE\" >/dev/full", "No space left on device"},
        {"tables --cache \"$CACHE\" >/dev/full", "No space left on device"},
        {"--help >/dev/full", "No space left on device"},
        {"help solve >/dev/full", "No space left on device"},
        {"solve --help >/dev/full", "No space left on device"},
        {"--version >/dev/full", "No space left on device"},
        {"random 2 --version >&-", "Bad file descriptor"},
    };
    for (const auto& c : cases) {
        const ProcessResult r = run_bash("\"$CLI\" " + c.command);
        if (c.reason.empty()) {
            EXPECT_EQ(r.exit_code, 0) << c.command << ": " << r.err;
            EXPECT_EQ(r.err.find("error:"), std::string::npos) << c.command << ": " << r.err;
            continue;
        }
        EXPECT_EQ(r.exit_code, 1) << c.command;
        EXPECT_TRUE(r.err.ends_with("error: cannot write standard output: " + c.reason + "\n"))
            << c.command << ": " << r.err;
    }
}

// With SIGPIPE ignored, a reader that goes away ends the run at the next
// write, silently and with status 1. Each producer here would run for hours
// (or for ever) if it kept going.
TEST_F(StandardStreams, AGoneReaderStopsTheRun) {
    const std::string cube(U_TURNED);
    const struct {
        std::string pipeline;
        std::string first_line;
    } cases[] = {
        {"$RUN random 1000000000000 --seed 1 | head -1",
         "UFFDUUUFFDBRFRRFRFBLLLFRBFUDULUDUDBDLLRRLBLLRUDBBBDRDB"},
        {"yes " + cube + " | $RUN solve --cache \"$CACHE\" --threads 2 | head -1", "U' . "},
        {"yes R | $RUN scramble | head -1",
         "UUFUUFUUFRRRRRRRRRFFDFFDFFDDDBDDBDDBLLLLLLLLLUBBUBBUBB"},
        {"yes \"" + cube + " " + cube + "\" | $RUN pattern | head -1", std::string(SOLVED)},
    };
    for (const auto& c : cases) {
        // PIPESTATUS names the status of kelvaro-cli, the last but one stage;
        // a run that goes on is killed after a minute (status 137).
        const ProcessResult r =
            run_bash("trap '' PIPE; RUN='timeout -s KILL 60 '$CLI; " + c.pipeline +
                     "; s=(\"${PIPESTATUS[@]}\"); echo \"status ${s[-2]}\"");
        EXPECT_FALSE(r.timed_out) << c.pipeline;
        EXPECT_EQ(r.out, c.first_line + "\nstatus 1\n") << c.pipeline;
        EXPECT_EQ(r.err.find("error:"), std::string::npos) << c.pipeline << ": " << r.err;
    }
}

TEST_F(StandardStreams, FailedReadsAreReported) {
    const struct {
        std::string command;
        std::string reason;
    } cases[] = {
        {"solve --cache \"$CACHE\" </", "Is a directory"},
        {"scramble <&-", "Bad file descriptor"},
        {"invert </", "Is a directory"},
        {"pattern <&-", "Bad file descriptor"},
    };
    for (const auto& c : cases) {
        const ProcessResult r = run_bash("\"$CLI\" " + c.command);
        EXPECT_EQ(r.exit_code, 1) << c.command;
        EXPECT_EQ(r.out, "") << c.command;
        EXPECT_EQ(r.err, "error: cannot read standard input: " + c.reason + "\n") << c.command;
    }
}

// A line far longer than any cube is answered from its first few KB, and
// the rest is skipped without being kept: under a data limit of 100 MB a
// 256 MB line is answered and the next line still solved.
TEST_F(StandardStreams, AnOverlongLineIsAnsweredInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's own mappings do not fit a data limit";
#else
    const std::string cube(U_TURNED);
    const ProcessResult r =
        run_bash("ulimit -d 102400; { head -c 268435456 /dev/zero | tr '\\0' U; echo; echo " +
                 cube + "; } | \"$CLI\" solve --cache \"$CACHE\" --threads 1");
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.out, "No solution!\nU' . \n");
    EXPECT_EQ(r.err,
              "error: input 1: the facelet string has 268435456 characters; it needs exactly 54\n");
#endif
}

// A run that lasts more than a second draws a progress bar on standard error
// when that is a terminal, and never when it is not. The run is made to last
// by an input that pauses, whatever the machine's speed.
TEST_F(StandardStreams, ProgressBarOnlyOnATerminal) {
    const std::string cube(U_TURNED);
    const std::string pipeline = "{ echo " + cube + "; sleep 1.5; echo " + cube +
                                 "; } | \"$CLI\" solve --cache \"$CACHE\" --threads 1";
    // script(1) runs the pipeline with a terminal as its standard streams.
    const ProcessResult terminal = run_bash("script -qec '" + pipeline + "' /dev/null");
    EXPECT_EQ(terminal.exit_code, 0) << terminal.out;
    EXPECT_NE(terminal.out.find("\r1 solved"), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find("\r\033[K"), std::string::npos) << terminal.out;  // cleared

    const ProcessResult piped = run_bash(pipeline);
    EXPECT_EQ(piped.exit_code, 0);
    EXPECT_EQ(piped.out, "U' . \nU' . \n");
    EXPECT_EQ(piped.err, "");
}

TEST(ReadLine, KeepsAtMostTheLimit) {
    std::istringstream in("abcdefgh\n\nxyz\r\nlast");
    const std::vector<std::pair<std::string, std::size_t>> expected{
        {"abcd", 4}, {"", 0}, {"xyz\r", 0}, {"last", 0}};
    for (const auto& [text, dropped] : expected) {
        const auto line = kelvaro::cli::read_line(in, 4);
        ASSERT_TRUE(line.has_value()) << text;
        EXPECT_EQ(line->text, text);
        EXPECT_EQ(line->dropped, dropped);
    }
    EXPECT_EQ(kelvaro::cli::read_line(in, 4), std::nullopt);
}

}  // namespace

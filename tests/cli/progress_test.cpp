// The progress bar of kelvaro-cli solve on a pseudo-terminal: drawn on a
// terminal standard error while one long solve runs, left out while the
// input is typed on a terminal and when standard error is no terminal,
// erased before each answer on a terminal and at the end. Every run lasts
// its time limit of 3 s, against the bar's delay of 1 s.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"
#include "test_support.h"

namespace {

// A cube that no search of at most 16 moves solves within the time limit.
constexpr std::string_view HARD = "FLLDUURFBDFBRRLLDLDRRBFBFUUURBFDRBDFDLFFLUULRDULBBDUBR";
constexpr std::string_view ERASE = "\r\033[K";

enum class Stream : uint8_t { Pipe, Terminal };

struct Case {
    const char* label;
    Stream in;
    Stream out;
    Stream err;
    bool argument;  // the cube as an argument (else as a line of standard input)
};

struct Outcome {
    std::string terminal;  // all that was written to the terminal
    std::string out;       // standard output, when it is a pipe
    std::string err;       // standard error, when it is a pipe
    int status = -1;
};

// Reads `fd` until its writers are gone.
std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            return text;  // a terminal's master reads EIO once the child is gone
    }
}

// Runs `solve` with each stream a pipe or the one pseudo-terminal, whose
// input is typed without echo; the input line then ends the input with the
// terminal's end-of-file character.
Outcome run_solve(const Case& c) {
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
    termios mode{};
    ::tcgetattr(slave, &mode);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // "\n" as it is written
    ::tcsetattr(slave, TCSANOW, &mode);
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return {};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, c.in == Stream::Pipe ? in[0] : slave, 0);
    posix_spawn_file_actions_adddup2(&actions, c.out == Stream::Pipe ? out[1] : slave, 1);
    posix_spawn_file_actions_adddup2(&actions, c.err == Stream::Pipe ? err[1] : slave, 2);
    posix_spawn_file_actions_addclose(&actions, master);
    posix_spawn_file_actions_addclose(&actions, slave);
    std::vector<std::string> args{
        KELVARO_CLI_PATH, "solve", "--cache",      kelvaro::test::shared_cache_dir(),
        "--threads",      "1",     "--max-length", "16",
        "--time-limit",   "3"};
    if (c.argument) args.emplace_back(HARD);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    Outcome run;
    if (spawned == 0) {
        const std::string line = std::string(HARD) + "\n";
        if (c.in == Stream::Pipe) {
            if (!c.argument) (void)!::write(in[1], line.data(), line.size());
        } else {
            const std::string typed = c.argument ? "\x04" : line + "\x04";
            (void)!::write(master, typed.data(), typed.size());
        }
        ::close(in[1]);
        std::thread outReader([&] { run.out = drain(out[0]); });
        std::thread errReader([&] { run.err = drain(err[0]); });
        run.terminal = drain(master);
        outReader.join();
        errReader.join();
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
        ::close(in[1]);
    }
    ::close(master);
    ::close(out[0]);
    ::close(err[0]);
    return run;
}

// Whether the bar was drawn in `text` ("[...] 0/1" for a known total, "0
// solved" for a count) and erased after its last drawing, with only whole
// lines after that.
void expect_bar_drawn_and_erased(const std::string& text, std::string_view drawn,
                                 const char* label) {
    const std::size_t last = text.rfind(drawn);
    ASSERT_NE(last, std::string::npos) << label << ": " << testing::PrintToString(text);
    const std::size_t erased = text.find(ERASE, last);
    ASSERT_NE(erased, std::string::npos) << label << ": " << testing::PrintToString(text);
    const std::string rest = text.substr(erased + ERASE.size());
    EXPECT_TRUE(rest.empty() || rest.ends_with('\n')) << label << ": " << rest;
    EXPECT_EQ(rest.find('\r'), std::string::npos) << label << ": " << rest;
}

// The text without a bar drawn and erased after the last line.
std::string lines_of(std::string text) {
    if (text.ends_with(ERASE)) text.resize(text.rfind('\n') + 1);
    return text;
}

TEST(SolveProgress, DrawnOnlyWhereNoOneTypesAndErasedAfter) {
    kelvaro::test::fill_shared_cache();
    const std::string reason = "error: input 1: the time limit of 3 seconds ran out\n";
    const Case cases[]{
        {"stdin a pipe", Stream::Pipe, Stream::Pipe, Stream::Terminal, false},
        {"stdin typed", Stream::Terminal, Stream::Pipe, Stream::Terminal, false},
        {"an argument, stdin a terminal", Stream::Terminal, Stream::Pipe, Stream::Terminal, true},
        {"answers on the terminal", Stream::Pipe, Stream::Terminal, Stream::Terminal, false},
        {"stderr a pipe", Stream::Pipe, Stream::Pipe, Stream::Pipe, true},
    };
    std::vector<Outcome> runs(std::size(cases));
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < std::size(cases); ++i)
            threads.emplace_back([&, i] { runs[i] = run_solve(cases[i]); });
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Outcome& r = runs[i];
        EXPECT_EQ(r.status, 1) << c.label;
        const std::string& err = c.err == Stream::Terminal ? r.terminal : r.err;
        EXPECT_TRUE(lines_of(err).ends_with(reason))
            << c.label << ": " << testing::PrintToString(err);
        if (c.out == Stream::Pipe) {
            EXPECT_EQ(r.out, "No solution!\n") << c.label;
        }
    }
    // A count while the number of inputs is unknown, a bar for arguments.
    expect_bar_drawn_and_erased(runs[0].terminal, " solved", cases[0].label);
    expect_bar_drawn_and_erased(runs[2].terminal, "] 0/1", cases[2].label);
    // Nothing among the lines being typed, and nothing on a pipe.
    EXPECT_EQ(runs[1].terminal, reason);
    EXPECT_EQ(runs[4].err, reason);
    // On a terminal the answer comes on a line of its own, the bar erased.
    const std::string& shared = runs[3].terminal;
    expect_bar_drawn_and_erased(shared, " solved", cases[3].label);
    const std::size_t answer = shared.find("No solution!\n");
    ASSERT_NE(answer, std::string::npos) << testing::PrintToString(shared);
    ASSERT_GE(answer, ERASE.size()) << testing::PrintToString(shared);
    EXPECT_EQ(shared.substr(answer - ERASE.size(), ERASE.size()), ERASE)
        << testing::PrintToString(shared);
    EXPECT_TRUE(shared.ends_with("No solution!\n" + reason)) << testing::PrintToString(shared);
}

}  // namespace

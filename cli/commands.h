// The commands of kelvaro-cli. Each command reads its arguments (without the
// program and command names) and its streams, and returns the exit status.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvaro/kelvaro.h"
#include "options.h"

namespace kelvaro::cli {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;  // some input had no answer
inline constexpr int EXIT_USAGE = 2;   // the command line or an input was malformed

// The seed of the random cubes of `bench`.
inline constexpr uint64_t DEFAULT_SEED = 1;

// The --cache option of every command that opens a solver.
inline constexpr OptionSpec CACHE_OPTION =
    text_option("cache", "DIR", "directory of the table cache files",
                "$KELVARO_CACHE, else $XDG_CACHE_HOME/kelvaro, else ~/.cache/kelvaro");

// What a command's --help shows: its usage after the command's name, its
// description and its options.
struct CommandHelp {
    std::string command;
    std::string usage;
    std::string description;
    std::vector<OptionSpec> options;
};

struct CommandIO {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool err_is_terminal = false;  // a progress bar may be drawn on `err`
    bool in_is_terminal = false;   // someone may be typing the input on the terminal
    bool out_is_terminal = false;  // the answers are shown on a terminal
    // When set, --help hands the command's help to it instead of printing it.
    std::function<void(CommandHelp)> on_help{};
};

using CommandFn = int (*)(std::span<const std::string_view> args, CommandIO io);

struct Command {
    std::string_view name;
    std::string_view summary;
    CommandFn run;
};

int run_scramble(std::span<const std::string_view> args, CommandIO io);
int run_invert(std::span<const std::string_view> args, CommandIO io);
int run_tables(std::span<const std::string_view> args, CommandIO io);
int run_solve(std::span<const std::string_view> args, CommandIO io);
int run_pattern(std::span<const std::string_view> args, CommandIO io);
int run_random(std::span<const std::string_view> args, CommandIO io);
int run_verify(std::span<const std::string_view> args, CommandIO io);
int run_bench(std::span<const std::string_view> args, CommandIO io);

[[nodiscard]] std::span<const Command> commands();

// Runs the whole command line (without the program name).
int run_cli(std::span<const std::string_view> args, CommandIO io);

// The version line that --version prints, "kelvaro-cli VERSION".
[[nodiscard]] std::string version_line();

// The cache directory that --cache names, else the user's (user_cache_dir()),
// whose parent directories are then made when missing. Called once the
// command line is known to be sound, as a solver is about to be opened.
[[nodiscard]] std::string cache_dir(const ParsedArgs& parsed);

// Prints "error: MESSAGE" and a pointer to the command's help; returns EXIT_USAGE.
int usage_error(CommandIO io, std::string_view command, std::string_view message);

// Parses `args` for `command`. Prints the help text (usage line, summary and
// options) for --help or the version line for --version and returns
// EXIT_OK (EXIT_FAILED when that text cannot be written), or reports a usage
// error and returns EXIT_USAGE; returns nothing when the command should go
// on.
[[nodiscard]] std::optional<int> parse_command_line(std::span<const std::string_view> args,
                                                    std::span<const OptionSpec> specs,
                                                    std::string_view command,
                                                    std::string_view usage,
                                                    std::string_view description, CommandIO io,
                                                    ParsedArgs& parsed);

}  // namespace kelvaro::cli

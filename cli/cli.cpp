/*
 * Dispatches the command line of kelvaro-cli: run_cli looks at the first argument, answers the
 * main help and version requests itself, and otherwise finds a command in a constant table and
 * passes it the remaining arguments. "help COMMAND" runs that command with --help, so both
 * spellings take the same path. The functions outside the unnamed namespace are shared with the
 * commands; the central one, parse_command_line, settles option errors, help and version, and lets
 * a command go on only when it returns no status. Text goes to the streams of CommandIO, and the
 * outcome travels back as an exit status.
 */
#include <algorithm>
#include <array>
#include <filesystem>
#include <ostream>
#include <string>

#include "commands.h"

namespace kelvaro::cli {

namespace {

// The main help lists the commands in this order. find_command takes the first match, so an entry
// that repeats a name would not be reached.
constexpr std::array kCommands{
    Command{"scramble", "apply a move sequence to a cube and print its facelets", run_scramble},
    Command{"invert", "print the inverse of a move sequence", run_invert},
    Command{"solve", "solve cubes given as facelet strings", run_solve},
    Command{"pattern", "print the facelet string whose solution turns START into GOAL",
            run_pattern},
    Command{"verify", "tell whether a move sequence solves a cube", run_verify},
    Command{"random", "print uniformly random reachable cubes", run_random},
    Command{"tables", "prepare the solver tables and report on each", run_tables},
    Command{"bench", "solve random cubes and report speed and a signature", run_bench},
};

void print_main_help(std::ostream& out) {
    out << "Usage: kelvaro-cli COMMAND [OPTIONS] [ARGS]\n\n"
           "Solves the 3x3x3 cube with the two-phase algorithm.\n\nCommands:\n";
    for (const Command& c : kCommands) {
        std::string name(c.name);
        // Pads the name so that the summaries line up: "solve" gets five spaces. "scramble", the
        // longest name, has 8 letters; resize would cut a name of more than 10.
        name.resize(10, ' ');
        out << "  " << name << c.summary << "\n";
    }
    out << "\nRun 'kelvaro-cli COMMAND --help' or 'kelvaro-cli help COMMAND' for the options\n"
           "of a command, 'kelvaro-cli --version' for the version.\n";
}

const Command* find_command(std::string_view name) {
    const auto it = std::find_if(kCommands.begin(), kCommands.end(),
                                 [&](const Command& c) { return c.name == name; });
    // The pointer leads into the static table, so it stays valid and nobody frees it.
    return it == kCommands.end() ? nullptr : &*it;
}

// A leading dash is taken for a mistyped option, not a command. The empty command name makes
// usage_error point to the main help.
int unknown_command(CommandIO io, std::string_view name) {
    if (name.starts_with("-")) return usage_error(io, "", "unknown option " + quoted_text(name));
    return usage_error(io, "", "unknown command " + quoted_text(name));
}

// What a command that printed only a text returns.
int printed(CommandIO io) {
    io.out.flush();
    return io.out ? EXIT_OK : EXIT_FAILED;
}

}  // namespace

std::span<const Command> commands() {
    return kCommands;
}

std::string version_line() {
    std::string line = "kelvaro-cli ";
    line += version();
    return line;
}

// The default directory is asked for only when --cache is absent.
std::string cache_dir(const ParsedArgs& parsed) {
    if (const auto dir = parsed.value("cache")) return std::string(*dir);
    return user_cache_dir_with_parents();
}

int usage_error(CommandIO io, std::string_view command, std::string_view message) {
    io.err << "error: " << message << "\n";
    if (command.empty())
        io.err << "Run 'kelvaro-cli --help' for usage.\n";
    else
        io.err << "Run 'kelvaro-cli " << command << " --help' for usage.\n";
    return EXIT_USAGE;
}

// Fills `parsed` and returns an exit status when the command must stop at once; std::nullopt means
// that the command line is ready to act on.
std::optional<int> parse_command_line(std::span<const std::string_view> args,
                                      std::span<const OptionSpec> specs, std::string_view command,
                                      std::string_view usage, std::string_view description,
                                      CommandIO io, ParsedArgs& parsed) {
    parsed = parse_options(args, specs);
    // Tested first, so a parse error outranks --help and --version.
    if (parsed.error) return usage_error(io, command, *parsed.error);
    // A caller that set on_help receives the parts of the help text instead of having them
    // printed.
    if (parsed.help && io.on_help) {
        io.on_help({std::string(command), std::string(usage), std::string(description),
                    std::vector<OptionSpec>(specs.begin(), specs.end())});
        return EXIT_OK;
    }
    if (parsed.help) {
        io.out << "Usage: kelvaro-cli " << command << " " << usage << "\n\n" << description << "\n";
        io.out << "\nOptions:\n" << describe_options(specs);
        return printed(io);
    }
    if (parsed.version) {
        io.out << version_line() << '\n';
        return printed(io);
    }
    return std::nullopt;
}

int run_cli(std::span<const std::string_view> args, CommandIO io) {
    // Help nobody asked for goes to the error stream with the usage status; requested help goes to
    // the output stream.
    if (args.empty()) {
        print_main_help(io.err);
        return EXIT_USAGE;
    }
    const std::string_view first = args.front();
    if (first == "--help" || first == "-h") {
        print_main_help(io.out);
        return printed(io);
    }
    if (first == "--version") {
        io.out << version_line() << '\n';
        return printed(io);
    }
    // Cuts at the equals sign, so "--help=x" is reported as "--help".
    if (first.starts_with("--help=") || first.starts_with("--version="))
        return usage_error(
            io, "", "option " + quoted_text(first.substr(0, first.find('='))) + " takes no value");
    if (first == "help") {
        if (args.size() == 1) {
            print_main_help(io.out);
            return printed(io);
        }
        if (args.size() > 2) return usage_error(io, "", "help takes one command name");
        const Command* command = find_command(args[1]);
        if (command == nullptr) return unknown_command(io, args[1]);
        constexpr std::array<std::string_view, 1> kHelp{"--help"};
        return command->run(kHelp, io);
    }
    const Command* command = find_command(first);
    if (command == nullptr) return unknown_command(io, first);
    return command->run(args.subspan(1), io);
}

}  // namespace kelvaro::cli

#include <algorithm>
#include <array>
#include <ostream>
#include <string>

#include "commands.h"

namespace kelvaro::cli {

namespace {

constexpr std::array kCommands{
    Command{"scramble", "apply a move sequence to the solved cube and print its facelets",
            run_scramble},
    Command{"solve", "solve cubes given as facelet strings", run_solve},
    Command{"pattern", "print the facelet string whose solution turns START into GOAL",
            run_pattern},
    Command{"random", "print uniformly random reachable cubes", run_random},
    Command{"tables", "prepare the solver tables and report on each", run_tables},
    Command{"bench", "solve random cubes and report speed and a signature", run_bench},
};

void print_main_help(std::ostream& out) {
    out << "Usage: kelvaro-cli COMMAND [OPTIONS] [ARGS]\n\n"
           "Solves the 3x3x3 cube with the two-phase algorithm.\n\nCommands:\n";
    for (const Command& c : kCommands) {
        std::string name(c.name);
        name.resize(10, ' ');
        out << "  " << name << c.summary << "\n";
    }
    out << "\nRun 'kelvaro-cli COMMAND --help' for the options of a command.\n";
}

}  // namespace

std::span<const Command> commands() {
    return kCommands;
}

int usage_error(CommandIO io, std::string_view command, std::string_view message) {
    io.err << "error: " << message << "\n";
    if (command.empty())
        io.err << "Run 'kelvaro-cli --help' for usage.\n";
    else
        io.err << "Run 'kelvaro-cli " << command << " --help' for usage.\n";
    return EXIT_USAGE;
}

std::optional<int> parse_command_line(std::span<const std::string_view> args,
                                      std::span<const OptionSpec> specs, std::string_view command,
                                      std::string_view usage, std::string_view description,
                                      CommandIO io, ParsedArgs& parsed) {
    parsed = parse_options(args, specs);
    if (parsed.error) return usage_error(io, command, *parsed.error);
    if (parsed.help) {
        io.out << "Usage: kelvaro-cli " << command << " " << usage << "\n\n" << description << "\n";
        io.out << "\nOptions:\n" << describe_options(specs);
        return EXIT_OK;
    }
    return std::nullopt;
}

int run_cli(std::span<const std::string_view> args, CommandIO io) {
    if (args.empty()) {
        print_main_help(io.err);
        return EXIT_USAGE;
    }
    const std::string_view first = args.front();
    if (first == "--help" || first == "-h" || first == "help") {
        print_main_help(io.out);
        return EXIT_OK;
    }
    const auto it = std::find_if(kCommands.begin(), kCommands.end(),
                                 [&](const Command& c) { return c.name == first; });
    if (it == kCommands.end()) {
        if (first.starts_with("-"))
            return usage_error(io, "", "unknown option \"" + std::string(first) + "\"");
        return usage_error(io, "", "unknown command \"" + std::string(first) + "\"");
    }
    return it->run(args.subspan(1), io);
}

}  // namespace kelvaro::cli

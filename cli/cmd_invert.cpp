// kelvaro-cli invert: the inverse of a move sequence, for one sequence on the
// command line or one per input line.
#include <istream>
#include <ostream>
#include <string>

#include "text_answers.h"

namespace kelvaro::cli {

namespace {

constexpr std::string_view kUsage = "[MOVES...]";
constexpr std::string_view kDescription =
    "Prints the sequence that undoes MOVES: their inverses in reverse order,\n"
    "separated by spaces. Moves are written as for 'kelvaro-cli scramble'.\n"
    "\n"
    "Without arguments, reads one sequence per line from standard input and\n"
    "prints one inverse per line; a line with an unknown move gets an empty\n"
    "output line and an error naming the line.\n"
    "\n"
    "Exit status: 0 on success, 1 when the output or input fails, 2 on a usage\n"
    "error or an unknown move.";

// 2^24 bytes, or 16 MiB: a sequence may have any number of moves, so the limit is far above that
// of a line of fixed-size facelet strings.
constexpr std::size_t MAX_LINE = std::size_t{1} << 24;

}  // namespace

// Undoing a sequence means undoing its last move first: R U2 F' becomes F U2 R'. Arguments on the
// command line together form one sequence, while standard input gives one per line.
int run_invert(std::span<const std::string_view> args, CommandIO io) {
    ParsedArgs parsed;
    // The empty list says that this command has no options of its own.
    if (const auto done = parse_command_line(args, {}, "invert", kUsage, kDescription, io, parsed))
        return *done;
    if (parsed.positional.empty())
        return answer_each_line(io, MAX_LINE, EXIT_USAGE,
                                [](std::string_view line) { return invert_moves(line); });
    // EXIT_USAGE is the status for a failed answer here and in the line mode above, so an unknown
    // move gives 2 either way.
    return print_result(io, invert_moves(joined(parsed.positional)), EXIT_USAGE);
}

}  // namespace kelvaro::cli

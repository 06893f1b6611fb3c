// kelvaro-cli scramble: the facelet string of a cube (the solved one, or the
// one given with --from) after a move sequence, for one sequence on the
// command line or one per input line.
#include <array>
#include <istream>
#include <ostream>
#include <string>

#include "text_answers.h"

namespace kelvaro::cli {

namespace {

constexpr std::string_view kUsage = "[--from FACELETS] [MOVES...]";
constexpr std::string_view kDescription =
    "Applies a move sequence to the solved cube, or to the cube given with --from,\n"
    "and prints the 54-letter facelet string of the result.\n"
    "\n"
    "Moves are face letters U R F D L B, each alone (quarter turn clockwise),\n"
    "with 2 (half turn; 2' is read as 2 too) or with ' (quarter turn\n"
    "anticlockwise; the typographic apostrophe works as well). Moves may be\n"
    "separated by white space or written together (RUR'U'); a lone . is\n"
    "skipped, so a printed solution can be pasted in. Several arguments are\n"
    "joined with spaces into one sequence; an empty sequence gives the cube\n"
    "itself.\n"
    "\n"
    "Without arguments, reads one sequence per line from standard input and\n"
    "prints one facelet string per line. A line with an unknown move gets an\n"
    "empty output line and an error naming the line, so answers stay aligned\n"
    "with the input lines.\n"
    "\n"
    "Exit status: 0 on success, 1 when the output or input fails, 2 on a usage\n"
    "error or an unknown move.";

// Longest input line read; the rest of a longer line is skipped.
constexpr std::size_t MAX_LINE = std::size_t{1} << 24;

constexpr std::array kOptions{
    text_option("from", "FACELETS", "apply the moves to this cube", "the solved cube"),
};

}  // namespace

int run_scramble(std::span<const std::string_view> args, CommandIO io) {
    ParsedArgs parsed;
    if (const auto done =
            parse_command_line(args, kOptions, "scramble", kUsage, kDescription, io, parsed))
        return *done;
    const std::string from(parsed.value("from").value_or(SOLVED_CUBE));
    if (const TextResult check = scramble("", from); !check.ok())
        return usage_error(io, "scramble", "--from: " + check.error);
    if (parsed.positional.empty())
        return answer_each_line(io, MAX_LINE, EXIT_USAGE,
                                [&](std::string_view line) { return scramble(line, from); });
    return print_result(io, scramble(joined(parsed.positional), from), EXIT_USAGE);
}

}  // namespace kelvaro::cli

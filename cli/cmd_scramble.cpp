// kelvaro-cli scramble: the facelet string of the solved cube after a move
// sequence, for one sequence on the command line or one per input line.
#include <istream>
#include <ostream>
#include <string>

#include "commands.h"
#include "moves.h"
#include "solver/facecube.h"

namespace kelvaro::cli {

namespace {

constexpr std::string_view kUsage = "[MOVES...]";
constexpr std::string_view kDescription =
    "Applies a move sequence to the solved cube and prints the 54-letter facelet\n"
    "string of the result.\n"
    "\n"
    "Moves are face letters U R F D L B, each alone (quarter turn clockwise),\n"
    "with 2 (half turn) or with ' (quarter turn anticlockwise), separated by\n"
    "white space; a lone . is skipped, so a printed solution can be pasted in.\n"
    "Several arguments are joined with spaces into one sequence; an empty\n"
    "sequence gives the solved cube.\n"
    "\n"
    "Without arguments, reads one sequence per line from standard input and\n"
    "prints one facelet string per line. A line with an unknown move gets an\n"
    "empty output line, so answers stay aligned with the input lines.\n"
    "\n"
    "Exit status: 0 on success, 2 on a usage error or an unknown move.";

// Longest part of a bad token shown in its error message.
constexpr std::size_t MAX_SHOWN_TOKEN = 40;

// `token` fit for a one-line message: other bytes than printable ASCII as
// \xHH, and cut after MAX_SHOWN_TOKEN characters.
std::string shown_token(std::string_view token) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    for (const char c : token.substr(0, MAX_SHOWN_TOKEN)) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '\\') {
            shown += c;
        } else {
            shown += "\\x";
            shown += kHex[u >> 4];
            shown += kHex[u & 0xF];
        }
    }
    if (token.size() > MAX_SHOWN_TOKEN) shown += "...";
    return shown;
}

// Prints the facelet string for `text`, or reports its first bad token.
bool scramble_one(std::string_view text, CommandIO io) {
    const MoveSequence sequence = parse_moves(text);
    if (sequence.bad_token) {
        io.err << "error: unknown move \"" << shown_token(*sequence.bad_token) << "\"\n";
        return false;
    }
    io.out << to_String(toFaceCube(apply_moves(sequence.moves))) << '\n';
    return true;
}

int scramble_lines(CommandIO io) {
    int status = EXIT_OK;
    std::string line;
    while (std::getline(io.in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!scramble_one(line, io)) {
            io.out << '\n';
            status = EXIT_USAGE;
        }
        // Answer at once when no more input is waiting, so that a caller
        // talking through pipes gets each line as it asks.
        if (io.in.rdbuf()->in_avail() <= 0) io.out.flush();
    }
    return status;
}

}  // namespace

int run_scramble(std::span<const std::string_view> args, CommandIO io) {
    ParsedArgs parsed;
    if (const auto done =
            parse_command_line(args, {}, "scramble", kUsage, kDescription, io, parsed))
        return *done;
    if (parsed.positional.empty()) return scramble_lines(io);

    std::string text;
    for (const std::string& arg : parsed.positional) {
        if (!text.empty()) text += ' ';
        text += arg;
    }
    return scramble_one(text, io) ? EXIT_OK : EXIT_USAGE;
}

}  // namespace kelvaro::cli

// kelvaro-cli verify FACELETS MOVES: whether a move sequence solves a cube,
// with the cube the moves leave.

#include <array>
#include <ostream>
#include <string>

#include "json.h"
#include "text_answers.h"

namespace kelvaro::cli {

namespace {

constexpr std::string_view kUsage = "[--json] FACELETS MOVES...";
constexpr std::string_view kDescription =
    "Makes the moves MOVES on the cube FACELETS and prints the 54-letter facelet\n"
    "string of the cube they leave: the solved cube when they solve it. FACELETS\n"
    "is checked as 'kelvaro-cli solve' checks its input, and the moves are written\n"
    "as for 'kelvaro-cli scramble' (several arguments are joined with spaces into\n"
    "one sequence, so a printed solution can be pasted in).\n"
    "\n"
    "With --json, the answer is one JSON object: the facelet string as given, the\n"
    "moves as a list (null when a move is unknown), whether they solve the cube,\n"
    "the cube they leave and the error (null when there is none); no error line\n"
    "is printed then.\n"
    "\n"
    "Exit status: 0 when the moves solve the cube, 1 when they do not, when\n"
    "FACELETS is no possible cube or when the output fails, 2 on a usage error or\n"
    "an unknown move.";

// These specs serve both parsing and the help text. The has("json") test in run_verify relies on
// the same name.
constexpr std::array kOptions{
    flag_option("json", "print the answer as one JSON object"),
};

// Which fields are null follows verification.ok(): on success the cube is a string and the error
// null, on failure the other way round, so a reader can test the error field alone.
std::string json_answer(std::string_view facelets, std::string_view moves,
                        const Verification& verification) {
    // The moves are listed independently of the verification, so a cube that was refused can still
    // show its move list.
    const auto list = move_list(moves);
    std::string line = "{\"facelets\":" + json_string(facelets);
    line += ",\"moves\":" + (list ? json_string_array(*list) : std::string("null"));
    line += verification.solves ? ",\"solves\":true" : ",\"solves\":false";
    line +=
        ",\"cube\":" + (verification.ok() ? json_string(verification.cube) : std::string("null"));
    line +=
        ",\"error\":" + (verification.ok() ? std::string("null") : json_string(verification.error));
    line += '}';
    return line;
}

}  // namespace

int run_verify(std::span<const std::string_view> args, CommandIO io) {
    ParsedArgs parsed;
    if (const auto done =
            parse_command_line(args, kOptions, "verify", kUsage, kDescription, io, parsed))
        return *done;
    // The check counts arguments, not moves: an empty quoted argument after FACELETS is enough to
    // pass it.
    if (parsed.positional.size() < 2)
        return usage_error(io, "verify", "expected a facelet string FACELETS and moves MOVES");
    const std::string& facelets = parsed.positional.front();
    // Everything after the first positional argument belongs to the sequence, so "R U" F2 and R U
    // F2 become the same text.
    const std::string moves = joined(std::span(parsed.positional).subspan(1));
    const Verification verification = verify(facelets, moves);
    // With --json a failed verification also goes to the standard output, so this branch must come
    // before the test of ok().
    if (parsed.has("json"))
        io.out << json_answer(facelets, moves, verification) << '\n';
    else if (verification.ok())
        io.out << verification.cube << '\n';
    else
        io.err << "error: " << verification.error << '\n';
    // Output is buffered, so a failed write may show only after the flush. Testing the stream
    // before it could report success for an answer that never got out.
    io.out.flush();
    if (!io.out) return EXIT_FAILED;
    // An unknown move counts as malformed input (2), while other failed verifications give 1, the
    // same status as a valid sequence that does not solve the cube.
    if (!verification.ok())
        return verification.status == SolveStatus::UnknownMove ? EXIT_USAGE : EXIT_FAILED;
    return verification.solves ? EXIT_OK : EXIT_FAILED;
}

}  // namespace kelvaro::cli

/*
 * Turns text results into output lines, error messages and an exit status, for a single answer or
 * for a stream of lines. For streams, answer_each_line() pulls bounded lines from read_line(),
 * passes those that fit to the callback and carries on after a failed one.
 */
#include "text_answers.h"

#include <istream>
#include <ostream>

#include "streams.h"

namespace kelvaro::cli {

int print_result(CommandIO io, const TextResult& result, int failed) {
    if (!result.ok()) {
        io.err << "error: " << result.error << '\n';
        return failed;
    }
    io.out << *result.text << '\n';
    return EXIT_OK;
}

std::string joined(std::span<const std::string> args) {
    std::string text;
    for (const std::string& arg : args) {
        // Empty arguments at the start add no space, while later ones do: "R", "", "U" gives two
        // spaces between the letters.
        if (!text.empty()) text += ' ';
        text += arg;
    }
    return text;
}

int answer_each_line(CommandIO io, std::size_t max_line, int failed,
                     const std::function<TextResult(std::string_view)>& answer) {
    int status = EXIT_OK;
    std::size_t number = 0;
    while (std::optional<InputLine> line = read_line(io.in, max_line)) {
        ++number;
        if (number == 1) skip_byte_order_mark(*line);
        std::string_view text = line->text;
        if (line->dropped == 0 && text.ends_with('\r')) text.remove_suffix(1);
        const TextResult result =
            line->dropped > 0 ? TextResult{std::nullopt, SolveStatus::TooLong,
                                           "the line has " + std::to_string(line->length()) +
                                               " characters, more than " + std::to_string(max_line)}
                              : answer(text);
        if (result.ok()) {
            io.out << *result.text << '\n';
        } else {
            // Earlier answers go out first, so that the error follows them where both streams
            // share a terminal. The empty line written afterwards keeps output line N matched to
            // input line N.
            io.out.flush();
            io.err << "error: line " << number << ": " << result.error << '\n';
            io.out << '\n';
            // Later successes leave this standing, so one failed line decides the exit status.
            status = failed;
        }
        // Answer at once when no more input is waiting, so that a caller
        // talking through pipes gets each line as it asks.
        if (io.in.rdbuf()->in_avail() <= 0) io.out.flush();
        if (!io.out) break;  // nobody reads the answers any more
    }
    return status;
}

}  // namespace kelvaro::cli

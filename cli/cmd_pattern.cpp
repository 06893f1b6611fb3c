// kelvaro-cli pattern START GOAL: the facelet string whose solution turns
// the cube START into the cube GOAL, for one pair on the command line or one
// pair per input line.

#include <ostream>
#include <string>

#include "text_answers.h"

namespace kelvaro::cli {

namespace {

// Longest input line read: two facelet strings and room for white space.
constexpr std::size_t MAX_LINE = 4096;
constexpr std::string_view kWhiteSpace = " \t\r\v\f";

TextResult pattern_of_line(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t pos = line.find_first_not_of(kWhiteSpace);
    while (pos != std::string_view::npos) {
        const std::size_t end = line.find_first_of(kWhiteSpace, pos);
        words.push_back(line.substr(pos, end == std::string_view::npos ? end : end - pos));
        pos = end == std::string_view::npos ? end : line.find_first_not_of(kWhiteSpace, end);
    }
    if (words.size() != 2)
        return {std::nullopt, words.size() < 2 ? SolveStatus::TooShort : SolveStatus::TooLong,
                "expected two facelet strings START and GOAL, found " +
                    std::to_string(words.size()) + " words"};
    return pattern(words[0], words[1]);
}

}  // namespace

int run_pattern(std::span<const std::string_view> args, CommandIO io) {
    ParsedArgs parsed;
    if (const auto status = parse_command_line(
            args, {}, "pattern", "[START GOAL]",
            "Prints the facelet string of the cube GOAL^-1 * START: a solution of it turns\n"
            "the cube START into the cube GOAL. Both are 54-letter facelet strings of\n"
            "possible cubes, checked as 'kelvaro-cli solve' checks its input.\n"
            "\n"
            "Without arguments, reads one pair START GOAL per line from standard input\n"
            "and prints one facelet string per line; a line without an answer gets an\n"
            "empty output line and an error naming the line.\n"
            "\n"
            "Exit status: 0 on success, 1 when a text is no possible cube or the output\n"
            "or input fails, 2 on a usage error.",
            io, parsed))
        return *status;
    if (parsed.positional.empty())
        return answer_each_line(io, MAX_LINE, EXIT_FAILED, pattern_of_line);
    if (parsed.positional.size() != 2)
        return usage_error(io, "pattern", "expected two facelet strings START and GOAL");
    return print_result(io, pattern(parsed.positional[0], parsed.positional[1]), EXIT_FAILED);
}

}  // namespace kelvaro::cli

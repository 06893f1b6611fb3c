// Commands whose answers are texts of the public interface (scramble,
// invert, pattern): one answer for the command line or one per input line.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "commands.h"
#include "kelvaro/kelvaro.h"

namespace kelvaro::cli {

// Answers each line of standard input (without its line end, and the first
// without a byte-order mark) with the text `answer` gives, one output line
// per input line: an empty line and "error: line N: ERROR" on standard
// error when there is no text; a line longer than `max_line` is skipped
// unread beyond it. Stops when the output fails. Returns EXIT_OK, or
// `failed` when some line had no answer.
int answer_each_line(CommandIO io, std::size_t max_line, int failed,
                     const std::function<TextResult(std::string_view)>& answer);

// Prints the text of `result`, or "error: ERROR"; returns EXIT_OK or `failed`.
int print_result(CommandIO io, const TextResult& result, int failed);

// The arguments joined with single spaces.
[[nodiscard]] std::string joined(std::span<const std::string> args);

}  // namespace kelvaro::cli

// The solve action: hands a facelet string to the window's solver and puts
// its answer, or "No solution!", into the editor's fixed-size solution text
// buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kelvaro/kelvaro.h"

namespace kelvaro {

// The solution line: a NUL-terminated text of at most 511 characters.
inline constexpr std::size_t SOLUTION_TEXT_SIZE = 512;
using SolutionText = std::array<char, SOLUTION_TEXT_SIZE>;

// Fixed solver arguments of the window: the library's default limits, so high
// that they never stop a search, and the phase separator switched on.
inline constexpr int32_t SOLVE_MAX_LENGTH = DEFAULT_MAX_LENGTH;
inline constexpr int32_t SOLVE_TIME_LIMIT = DEFAULT_TIME_LIMIT;
inline constexpr bool SOLVE_SEPARATOR = true;

// The table cache of the window, relative to the working directory.
inline constexpr std::string_view APP_CACHE_DIR = DEFAULT_CACHE_DIR;

inline constexpr std::string_view NO_SOLUTION_TEXT = NO_SOLUTION;

// The text in `buffer` up to its first NUL.
[[nodiscard]] std::string_view solution_text_view(const SolutionText& buffer);

// Writes `message` and its NUL at the start of `buffer`, leaving the bytes
// behind the NUL as they were. Longer messages are cut to 511 characters.
void write_message(std::string_view message, SolutionText& buffer);

// Puts a solver answer into `buffer`: a text is copied, at most 511 bytes,
// with every further byte set to NUL; no text writes "No solution!".
void store_solution_text(const std::optional<std::string>& result, SolutionText& buffer);

// The window's messages, as it has always printed them: notices and warnings
// on standard error, the progress lines "1", "2", "3" of the tables'
// generation on standard output, each written and flushed as it comes.
void window_sink(const Message& message);

// The window's solver, opened on its cache directory by the first solve (the
// window is frozen meanwhile), so that a run without a solve reads and
// writes no cache.
class WindowSolver {
  public:
    explicit WindowSolver(std::string_view cacheDir, MessageSink sink = window_sink);

    // The solver, opened on the first call.
    [[nodiscard]] const Solver& get();

  private:
    SolverOptions options_;
    std::optional<Solver> solver_;
};

// Solves the 54-letter `facelets` with the window's fixed arguments and
// stores the answer in `buffer`.
void solve_action(std::string_view facelets, SolutionText& buffer, WindowSolver& solver);

}  // namespace kelvaro

/*
 * Runs a solve for the window and keeps its answer as NUL-terminated text in a fixed buffer.
 * solve_action gets the solver from WindowSolver, which builds it on first use, and stores either
 * the solution or the no-solution text.
 */
#include "solve_action.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kelvaro {

namespace {

// Room for text in the buffer; its last byte always stays NUL.
constexpr std::size_t kTextCapacity = SOLUTION_TEXT_SIZE - 1;

}  // namespace

std::string_view solution_text_view(const SolutionText& buffer) {
    return {buffer.data(), ::strnlen(buffer.data(), buffer.size())};
}

void write_message(std::string_view message, SolutionText& buffer) {
    const std::size_t n = std::min(message.size(), kTextCapacity);
    std::copy_n(message.begin(), n, buffer.begin());
    // n is at most 511, so the NUL always fits.
    buffer[n] = '\0';
}

void store_solution_text(const std::optional<std::string>& result, SolutionText& buffer) {
    if (!result) {
        write_message(NO_SOLUTION_TEXT, buffer);
        return;
    }
    // Copy up to the first NUL of the text or the capacity, whichever comes
    // first, and clear everything behind it.
    const std::size_t n = ::strnlen(result->c_str(), std::min(result->size(), kTextCapacity));
    std::copy_n(result->begin(), n, buffer.begin());
    // At least one byte is left to clear, so this also writes the terminator.
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer.end(), '\0');
}

void window_sink(const Message& message) {
    if (message.text.empty()) return;
    std::FILE* stream = message.kind == MessageKind::Progress ? stdout : stderr;
    std::fwrite(message.text.data(), 1, message.text.size(), stream);
    // Flushing shows each progress line at once, even where stdout is buffered.
    std::fflush(stream);
}

WindowSolver::WindowSolver(std::string_view cacheDir, MessageSink sink) {
    options_.cache_dir = std::string(cacheDir);
    options_.sink = std::move(sink);
}

const Solver& WindowSolver::get() {
    // Later solves reuse this solver, so the opening cost is paid once. The returned reference is
    // valid only while the WindowSolver lives.
    if (!solver_) solver_.emplace(options_);
    return *solver_;
}

void solve_action(std::string_view facelets, SolutionText& buffer, WindowSolver& solver) {
    SolveOptions options;
    options.max_length = SOLVE_MAX_LENGTH;
    options.time_limit = SOLVE_TIME_LIMIT;
    options.separator = SOLVE_SEPARATOR;
    SolveOutcome outcome = solver.get().solve(facelets, options);
    // An unsolved outcome passes no text on, so its own text is dropped and the fixed message
    // appears.
    store_solution_text(outcome.solved() ? std::optional(std::move(outcome.text)) : std::nullopt,
                        buffer);
}

}  // namespace kelvaro

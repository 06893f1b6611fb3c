#include "solve_action.h"

#include <algorithm>
#include <cstring>

#include "solver/search.h"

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
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer.end(), '\0');
}

void solve_action(std::string_view facelets, SolutionText& buffer, std::string_view cacheDir) {
    store_solution_text(
        solution(facelets, SOLVE_MAX_LENGTH, SOLVE_TIME_LIMIT, SOLVE_MARK_PHASES, cacheDir),
        buffer);
}

}  // namespace kelvaro

// The ranges of the solve parameters and the user's cache directory: what
// every face of the library accepts and where it keeps its tables.

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "kelvaro/kelvaro.h"

namespace kelvaro {

namespace {

// The value of an environment variable, or nothing when unset or empty.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// `seconds` as the messages show a number: the shortest text that reads
// back as it.
std::string number_text(double seconds) {
    std::array<char, 32> text{};
    // Fixed notation for the numbers people type, the shortest form for the rest.
    const bool fixed = std::abs(seconds) < 1e15;
#if defined(__cpp_lib_to_chars)
    const auto format = fixed ? std::chars_format::fixed : std::chars_format::general;
    const auto end = std::to_chars(text.data(), text.data() + text.size(), seconds, format).ptr;
    return {text.data(), end};
#else
    // A library without floating-point to_chars: the fewest digits (after
    // the point in fixed notation, in all otherwise) that read back as the
    // number, which is what to_chars writes.
    const int most_digits = fixed ? 30 : 17;
    for (int digits = fixed ? 0 : 1;; ++digits) {
        const int n =
            std::snprintf(text.data(), text.size(), fixed ? "%.*f" : "%.*g", digits, seconds);
        if (n < 0 || static_cast<std::size_t>(n) >= text.size()) return {};
        if (digits >= most_digits || std::strtod(text.data(), nullptr) == seconds)
            return {text.data(), static_cast<std::size_t>(n)};
    }
#endif
}

}  // namespace

std::optional<std::string> invalid_options(const SolveOptions& options) {
    if (options.threads > MAX_THREADS)
        return "threads must be from 0 to " + std::to_string(MAX_THREADS) + ", not " +
               std::to_string(options.threads);
    if (options.fast && options.optimal) return "fast and optimal cannot be asked for together";
    if (!(options.budget >= 0 && options.budget <= MAX_BUDGET))
        return "budget must be from 0 to " + number_text(MAX_BUDGET) + " seconds, not " +
               number_text(options.budget);
    return std::nullopt;
}

std::string user_cache_dir() {
    if (std::optional<std::string> dir = environment("KELVARO_CACHE")) return *dir;
    if (std::optional<std::string> base = environment("XDG_CACHE_HOME");
        base && base->front() == '/')
        return *base + "/kelvaro";
    if (std::optional<std::string> home = environment("HOME")) return *home + "/.cache/kelvaro";
    return std::string(DEFAULT_CACHE_DIR);
}

std::string user_cache_dir_with_parents() {
    std::string dir = user_cache_dir();
    const std::filesystem::path parent = std::filesystem::path(dir).parent_path();
    std::error_code ignored;
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    return dir;
}

}  // namespace kelvaro

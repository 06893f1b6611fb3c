// A small command-line parser shared by every kelvaro-cli command: long
// options with or without a value ("--name value" or "--name=value"),
// "--help"/"-h", "--version", "--" to end the options, and positional
// arguments. Values are checked here, so every command words its usage
// errors alike and every --help states each option's range.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvaro/kelvaro.h"

namespace kelvaro::cli {

// What an option's value must be.
enum class ValueKind : uint8_t {
    Text,     // any text that is not empty and does not start with "--"
    Integer,  // a whole decimal number within [min, max]
    Seed,     // a whole decimal number within 0..2^64-1
    Seconds,  // a decimal number of seconds from 0 to max, fractions allowed
};

struct OptionSpec {
    std::string_view name;        // without the leading "--"
    std::string_view value_name;  // empty for a flag without a value
    std::string_view help;
    ValueKind kind = ValueKind::Text;
    int64_t min = 0;  // the range of an Integer value
    int64_t max = 0;
    std::string_view fallback{};  // the default shown in --help; empty for none
};

[[nodiscard]] constexpr OptionSpec flag_option(std::string_view name, std::string_view help) {
    return {name, {}, help, ValueKind::Text, 0, 0, {}};
}

[[nodiscard]] constexpr OptionSpec text_option(std::string_view name, std::string_view value_name,
                                               std::string_view help,
                                               std::string_view fallback = {}) {
    return {name, value_name, help, ValueKind::Text, 0, 0, fallback};
}

[[nodiscard]] constexpr OptionSpec integer_option(std::string_view name,
                                                  std::string_view value_name,
                                                  std::string_view help, int64_t min, int64_t max,
                                                  std::string_view fallback = {}) {
    return {name, value_name, help, ValueKind::Integer, min, max, fallback};
}

[[nodiscard]] constexpr OptionSpec seed_option(std::string_view name, std::string_view value_name,
                                               std::string_view help,
                                               std::string_view fallback = {}) {
    return {name, value_name, help, ValueKind::Seed, 0, 0, fallback};
}

[[nodiscard]] constexpr OptionSpec seconds_option(std::string_view name,
                                                  std::string_view value_name,
                                                  std::string_view help, int64_t max,
                                                  std::string_view fallback = {}) {
    return {name, value_name, help, ValueKind::Seconds, 0, max, fallback};
}

// The decimal digits of N, kept in static storage, so that the defaults
// --help shows are made from the constants themselves.
template <uint64_t N>
struct DecimalDigits {
    static constexpr std::size_t size = [] {
        std::size_t n = 1;
        for (uint64_t v = N; v >= 10; v /= 10) ++n;
        return n;
    }();
    static constexpr std::array<char, size> digits = [] {
        std::array<char, size> text{};
        uint64_t v = N;
        for (std::size_t i = size; i-- > 0; v /= 10) text[i] = static_cast<char>('0' + v % 10);
        return text;
    }();
};

template <uint64_t N>
inline constexpr std::string_view decimal_text{DecimalDigits<N>::digits.data(),
                                               DecimalDigits<N>::size};

struct ParsedArgs {
    std::map<std::string, std::string, std::less<>> values;  // options given with a value
    std::set<std::string, std::less<>> flags;                // flags given
    std::vector<std::string> positional;
    bool help = false;
    bool version = false;
    std::optional<std::string> error;  // a usage error, in words

    [[nodiscard]] bool has(std::string_view name) const;
    [[nodiscard]] std::optional<std::string_view> value(std::string_view name) const;
    // The value of an Integer or Seed option, once parse_options accepted it.
    [[nodiscard]] std::optional<int64_t> integer(std::string_view name) const;
    [[nodiscard]] std::optional<uint64_t> seed(std::string_view name) const;
    // The value of a Seconds option, once parse_options accepted it.
    [[nodiscard]] std::optional<double> seconds(std::string_view name) const;
};

// Reads `args` against `specs` and checks every value. A word that looks
// like a negative number ("-1") is a positional argument, not an option.
[[nodiscard]] ParsedArgs parse_options(std::span<const std::string_view> args,
                                       std::span<const OptionSpec> specs);

// Parses a whole decimal integer, with an optional sign, within [min, max];
// nothing on any other text.
[[nodiscard]] std::optional<int64_t> parse_integer(std::string_view text, int64_t min, int64_t max);

// Parses a whole decimal number in 0..2^64-1 (a generator seed), with an
// optional "+"; nothing on any other text.
[[nodiscard]] std::optional<uint64_t> parse_seed(std::string_view text);

// Parses a decimal number of seconds, digits with an optional fraction
// ("2", "0.25", ".5"), within [0, max]; nothing on any other text (signs,
// exponents, "inf", "nan", more than max).
[[nodiscard]] std::optional<double> parse_seconds(std::string_view text, double max);

// "NAME needs a whole number from MIN to MAX, not "TEXT"": the usage error
// for a number that parse_integer refuses.
[[nodiscard]] std::string integer_error(std::string_view name, std::string_view text, int64_t min,
                                        int64_t max);

// An option's help text as --help shows it: its own words, then its range
// and its default in parentheses, e.g. "how many (N from 1 to 10; default 3)".
[[nodiscard]] std::string option_help(const OptionSpec& option);

// The option list of a command's --help text.
[[nodiscard]] std::string describe_options(std::span<const OptionSpec> specs);

}  // namespace kelvaro::cli

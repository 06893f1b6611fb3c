// A small command-line parser shared by every kelvaro-cli command: long
// options with or without a value ("--name value" or "--name=value"),
// "--help"/"-h", "--" to end the options, and positional arguments.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::cli {

struct OptionSpec {
    std::string_view name;        // without the leading "--"
    std::string_view value_name;  // empty for a flag without a value
    std::string_view help;
};

struct ParsedArgs {
    std::map<std::string, std::string, std::less<>> values;  // options given with a value
    std::set<std::string, std::less<>> flags;                // flags given
    std::vector<std::string> positional;
    bool help = false;
    std::optional<std::string> error;  // a usage error, in words

    [[nodiscard]] bool has(std::string_view name) const;
    [[nodiscard]] std::optional<std::string_view> value(std::string_view name) const;
};

[[nodiscard]] ParsedArgs parse_options(std::span<const std::string_view> args,
                                       std::span<const OptionSpec> specs);

// Parses a whole decimal integer within [min, max]; nothing on any other text.
[[nodiscard]] std::optional<int64_t> parse_integer(std::string_view text, int64_t min, int64_t max);

// Parses a whole decimal number in 0..2^64-1 (a generator seed); nothing on any other text.
[[nodiscard]] std::optional<uint64_t> parse_seed(std::string_view text);

// The option list of a command's --help text.
[[nodiscard]] std::string describe_options(std::span<const OptionSpec> specs);

}  // namespace kelvaro::cli

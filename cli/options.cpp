#include "options.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace kelvaro::cli {

bool ParsedArgs::has(std::string_view name) const {
    return flags.contains(name) || values.contains(name);
}

std::optional<std::string_view> ParsedArgs::value(std::string_view name) const {
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return std::string_view(it->second);
}

namespace {

const OptionSpec* find_spec(std::span<const OptionSpec> specs, std::string_view name) {
    const auto it = std::find_if(specs.begin(), specs.end(),
                                 [&](const OptionSpec& s) { return s.name == name; });
    return it == specs.end() ? nullptr : &*it;
}

}  // namespace

ParsedArgs parse_options(std::span<const std::string_view> args,
                         std::span<const OptionSpec> specs) {
    ParsedArgs parsed;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (options_ended || arg.size() < 2 || arg[0] != '-') {
            parsed.positional.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            parsed.help = true;
            continue;
        }
        if (!arg.starts_with("--")) {
            parsed.error = "unknown option \"" + std::string(arg) + "\"";
            return parsed;
        }
        std::string_view name = arg.substr(2);
        std::optional<std::string_view> inline_value;
        if (const auto eq = name.find('='); eq != std::string_view::npos) {
            inline_value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const OptionSpec* option = find_spec(specs, name);
        if (option == nullptr) {
            parsed.error = "unknown option \"--" + std::string(name) + "\"";
            return parsed;
        }
        if (option->value_name.empty()) {
            if (inline_value) {
                parsed.error = "option \"--" + std::string(name) + "\" takes no value";
                return parsed;
            }
            parsed.flags.emplace(name);
            continue;
        }
        std::string_view value;
        if (inline_value) {
            value = *inline_value;
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            parsed.error = "option \"--" + std::string(name) + "\" needs a value";
            return parsed;
        }
        parsed.values.insert_or_assign(std::string(name), std::string(value));
    }
    return parsed;
}

std::optional<int64_t> parse_integer(std::string_view text, int64_t min, int64_t max) {
    int64_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return std::nullopt;  // "+-5" is no number
    }
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || first == last) return std::nullopt;
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::optional<uint64_t> parse_seed(std::string_view text) {
    uint64_t value = 0;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(text.data(), last, value);
    if (ec != std::errc() || end != last || text.empty()) return std::nullopt;
    return value;
}

std::string describe_options(std::span<const OptionSpec> specs) {
    // Every help text starts in this column, or two spaces after a longer name.
    constexpr std::size_t kHelpColumn = 24;
    const auto line = [](std::string left, std::string_view help) {
        if (left.size() < kHelpColumn)
            left.resize(kHelpColumn, ' ');
        else
            left += "  ";
        return left + std::string(help) + "\n";
    };
    std::string text;
    for (const OptionSpec& option : specs) {
        std::string left = "  --" + std::string(option.name);
        if (!option.value_name.empty()) left += " " + std::string(option.value_name);
        text += line(std::move(left), option.help);
    }
    text += line("  -h, --help", "show this help");
    return text;
}

}  // namespace kelvaro::cli

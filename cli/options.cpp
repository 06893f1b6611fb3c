/*
 * Reads a command's arguments against its table of option specs, and writes the same table out as
 * help text. parse_options() sorts arguments into positional ones, flags and values, checks each
 * value as it is read, and stops at the first error. The typed getters of ParsedArgs therefore
 * convert stored text again without reporting anything. The help functions take names, ranges and
 * defaults from the specs, so messages and help follow the limits that parsing enforces.
 */
#include "options.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

namespace kelvaro::cli {

bool ParsedArgs::has(std::string_view name) const {
    return flags.contains(name) || values.contains(name);
}

// The view points into the stored string, so it holds only while this ParsedArgs lives and the
// value is not replaced.
std::optional<std::string_view> ParsedArgs::value(std::string_view name) const {
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return std::string_view(it->second);
}

// The full int64_t range is enough here because parse_options() has already applied the option's
// own bounds. Nothing comes back both for an absent option and for text that is no integer.
std::optional<int64_t> ParsedArgs::integer(std::string_view name) const {
    const auto text = value(name);
    if (!text) return std::nullopt;
    return parse_integer(*text, std::numeric_limits<int64_t>::min(),
                         std::numeric_limits<int64_t>::max());
}

std::optional<uint64_t> ParsedArgs::seed(std::string_view name) const {
    const auto text = value(name);
    if (!text) return std::nullopt;
    return parse_seed(*text);
}

std::optional<double> ParsedArgs::seconds(std::string_view name) const {
    const auto text = value(name);
    if (!text) return std::nullopt;
    return parse_seconds(*text, std::numeric_limits<double>::max());
}

namespace {

// Longest part of a value shown in a message.

const OptionSpec* find_spec(std::span<const OptionSpec> specs, std::string_view name) {
    const auto it = std::find_if(specs.begin(), specs.end(),
                                 [&](const OptionSpec& s) { return s.name == name; });
    // The pointer leads into the caller's specs, so they must outlive its use. With duplicate
    // names the first spec wins.
    return it == specs.end() ? nullptr : &*it;
}

// Lets "-5" through as a positional argument instead of an unknown option. "-.5" does not qualify,
// as a digit must follow the sign.
bool looks_like_negative_number(std::string_view arg) {
    return arg.size() >= 2 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
}

std::string option_name(std::string_view name) {
    std::string text = "--";
    text += name;
    return text;
}

// The usage error for `value` of `option`, or nothing when it is sound.
std::optional<std::string> check_value(const OptionSpec& option, std::string_view value) {
    const std::string name = option_name(option.name);
    // Catches a forgotten value: in "--cache --json" the second option would otherwise be
    // swallowed as the directory. The inline form "--cache=--x" is refused too, while a single
    // hyphen passes, so negative integers still work.
    if (value.starts_with("--"))
        return "option \"" + name + "\" needs a value, not " + quoted_text(value);
    switch (option.kind) {
        case ValueKind::Text:
            if (value.empty()) return "option \"" + name + "\" needs a value that is not empty";
            return std::nullopt;
        case ValueKind::Integer:
            if (!parse_integer(value, option.min, option.max))
                return integer_error(name, value, option.min, option.max);
            return std::nullopt;
        case ValueKind::Seconds:
            // Seconds may have a fraction, but their upper limit is the spec's integer `max`.
            if (!parse_seconds(value, static_cast<double>(option.max)))
                return name + " needs a number of seconds from 0 to " + std::to_string(option.max) +
                       " (like 2 or 0.5), not " + quoted_text(value);
            return std::nullopt;
        case ValueKind::Seed:
            if (!parse_seed(value))
                return name + " needs a whole number from 0 to " +
                       std::to_string(std::numeric_limits<uint64_t>::max()) + ", not " +
                       quoted_text(value);
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

// On an error the result keeps what was read before it, so callers must look at `error` before
// using the rest. "--cache=d x" split into two arguments gives the value "d" for cache and one
// positional argument, "x".
ParsedArgs parse_options(std::span<const std::string_view> args,
                         std::span<const OptionSpec> specs) {
    ParsedArgs parsed;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // An empty argument and a lone "-" are shorter than two characters and so count as
        // positional, as does everything after "--".
        if (options_ended || arg.size() < 2 || arg[0] != '-' || looks_like_negative_number(arg)) {
            parsed.positional.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        if (arg == "-h") {
            // Parsing goes on after a help or version request, so a later bad option still sets
            // `error`.
            parsed.help = true;
            continue;
        }
        if (!arg.starts_with("--")) {
            parsed.error = "unknown option " + quoted_text(arg);
            return parsed;
        }
        std::string_view name = arg.substr(2);
        std::optional<std::string_view> inline_value;
        // Only the first "=" splits, so "--cache=a=b" stores "a=b". "--cache=" yields an empty
        // inline value, which differs from none: the next argument is not taken.
        if (const auto eq = name.find('='); eq != std::string_view::npos) {
            inline_value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const OptionSpec* option = find_spec(specs, name);
        // Every command accepts these two names without listing them in its specs.
        const bool built_in = name == "help" || name == "version";
        if (option == nullptr && !built_in) {
            parsed.error = "unknown option " + quoted_text(option_name(name));
            return parsed;
        }
        // A null `option` here can only be a built-in name, since unknown names returned above. An
        // empty value name is what marks a spec as a flag.
        if (option == nullptr || option->value_name.empty()) {
            if (inline_value) {
                parsed.error = "option \"" + option_name(name) + "\" takes no value";
                return parsed;
            }
            if (name == "help")
                parsed.help = true;
            else if (name == "version")
                parsed.version = true;
            else
                parsed.flags.emplace(name);
            continue;
        }
        std::string_view value;
        if (inline_value) {
            value = *inline_value;
        } else if (i + 1 < args.size()) {
            // Moving the index on consumes the value, so the loop does not read it again as an
            // argument.
            value = args[++i];
        } else {
            parsed.error = "option \"" + option_name(name) + "\" needs a value";
            return parsed;
        }
        if (auto error = check_value(*option, value)) {
            parsed.error = std::move(error);
            return parsed;
        }
        // A repeated option keeps its last value, though each one has to pass the check.
        parsed.values.insert_or_assign(std::string(name), std::string(value));
    }
    return parsed;
}

std::optional<int64_t> parse_integer(std::string_view text, int64_t min, int64_t max) {
    int64_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // std::from_chars accepts no leading plus sign, so it is skipped by hand.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return std::nullopt;  // "+-5" is no number
    }
    const auto [end, ec] = std::from_chars(first, last, value);
    // Overflow sets `ec`, and trailing text as in "12x" leaves `end` short of `last`; both are
    // refused rather than cut down to a number.
    if (ec != std::errc() || end != last || first == last) return std::nullopt;
    if (value < min || value > max) return std::nullopt;
    return value;
}

// Seeds use the whole uint64_t range, so they cannot go through parse_integer(). A minus sign is
// refused by std::from_chars for unsigned types, so "-1" does not wrap round, and a lone "+" ends
// up empty and fails.
std::optional<uint64_t> parse_seed(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    uint64_t value = 0;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(text.data(), last, value);
    if (ec != std::errc() || end != last || text.empty()) return std::nullopt;
    return value;
}

std::optional<double> parse_seconds(std::string_view text, double max) {
    const auto digits =
        std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const auto points = std::count(text.begin(), text.end(), '.');
    // Digits and points must make up the whole text, which rules out signs, exponents, "inf" and
    // "nan". "1.5" has 2 + 1 = 3 of 3 characters and passes; "1e5" has only 2 of 3 and fails.
    if (digits == 0 || points > 1 || static_cast<std::size_t>(digits + points) != text.size())
        return std::nullopt;
    double value = 0;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(text.data(), last, value, std::chars_format::fixed);
    if (ec != std::errc() || end != last) return std::nullopt;
    if (!(value >= 0) || value > max) return std::nullopt;
    return value;
}

std::string integer_error(std::string_view name, std::string_view text, int64_t min, int64_t max) {
    std::string error(name);
    error += " needs a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    error += ", not " + quoted_text(text);
    return error;
}

// Adds the range and the default in brackets, parted by "; " when both exist: an integer option N
// with limits 1 and 8 and fallback 4 ends in "(N from 1 to 8; default 4)". Flags return early with
// their plain help, and text options show no range.
std::string option_help(const OptionSpec& option) {
    std::string help(option.help);
    if (option.value_name.empty()) return help;
    std::string details;
    if (option.kind == ValueKind::Integer)
        details = std::string(option.value_name) + " from " + std::to_string(option.min) + " to " +
                  std::to_string(option.max);
    else if (option.kind == ValueKind::Seconds)
        details = std::string(option.value_name) + " from 0 to " + std::to_string(option.max);
    else if (option.kind == ValueKind::Seed)
        details = std::string(option.value_name) + " from 0 to " +
                  std::to_string(std::numeric_limits<uint64_t>::max());
    if (!option.fallback.empty()) {
        if (!details.empty()) details += "; ";
        details += "default ";
        details += option.fallback;
    }
    if (!details.empty()) help += " (" + details + ")";
    return help;
}

std::string describe_options(std::span<const OptionSpec> specs) {
    // Every help text starts in this column, or two spaces after a longer name.
    constexpr std::size_t kHelpColumn = 24;
    const auto line = [](std::string left, std::string_view help) {
        // "  --json" is 8 characters long and gets 16 blanks. A left part of 24 or more is kept
        // whole, since resizing it would cut the name.
        if (left.size() < kHelpColumn)
            left.resize(kHelpColumn, ' ');
        else
            left += "  ";
        left += help;
        left += '\n';
        return left;
    };
    std::string text;
    for (const OptionSpec& option : specs) {
        std::string left = "  --";
        left += option.name;
        if (!option.value_name.empty()) {
            left += ' ';
            left += option.value_name;
        }
        text += line(std::move(left), option_help(option));
    }
    // These lines are added by hand because parse_options() handles both names without a spec.
    text += line("  -h, --help", "show this help");
    text += line("  --version", "show the version");
    return text;
}

}  // namespace kelvaro::cli

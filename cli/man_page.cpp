/*
 * Builds the manual page by running every command with --help and catching the help as data
 * instead of printed text. man_page() collects these helps once, then copies the template line by
 * line, putting generated roff in place of its marker lines. Text from the declarations passes
 * through roff_text() or roff_usage() on the way, so that its backslashes, hyphens and leading
 * dots are not taken for roff syntax. The functions share no state: each returns a string that its
 * caller appends.
 */
#include "man_page.h"

#include <array>
#include <sstream>

namespace kelvaro::cli {

namespace {

constexpr std::string_view kBrackets = " []|";

// "FACELETS" and "N2" qualify, "--json" and the empty word do not. Digits alone also qualify.
bool is_value_name(std::string_view word) {
    for (const char c : word)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return !word.empty();
}

// The usage gets a line of its own, which is why roff_usage() must guard its first character.
std::string synopsis(const CommandHelp& help) {
    std::string text = ".SY kelvaro\\-cli\n.B " + roff_text(help.command) + '\n';
    if (!help.usage.empty()) text += roff_usage(help.usage) + '\n';
    return text + ".YS\n";
}

// The paragraphs of a help text, parted by empty lines, as roff paragraphs.
std::string paragraphs(std::string_view text) {
    std::string roff = ".PP\n";
    std::size_t at = 0;
    // The bound includes text.size(), so a text ending in a newline yields one more empty line.
    // For example, "a\n\nb" becomes .PP, a, .PP, b, each on its own line.
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        // Lines are escaped one at a time because roff_text() guards only the start of the text it
        // is given.
        roff += line.empty() ? std::string(".PP") : roff_text(line);
        roff += '\n';
        at = end + 1;
    }
    return roff;
}

std::string command_section(const CommandHelp& help) {
    std::string text = ".SS " + roff_text(help.command) + '\n' + synopsis(help);
    text += paragraphs(help.description);
    if (help.options.empty()) return text;
    text += ".PP\nOptions:\n";
    for (const OptionSpec& option : help.options) {
        // .TP takes the next line as the tag and what follows as the indented body, so the name
        // and value must stay on one line with the help after a newline.
        text += ".TP\n\\fB\\-\\-" + roff_text(option.name) + "\\fR";
        if (!option.value_name.empty()) text += " \\fI" + roff_text(option.value_name) + "\\fR";
        text += '\n' + roff_text(option_help(option)) + '\n';
    }
    return text;
}

}  // namespace

// Relies on each command handing its arguments to parse_command_line() before doing any work: the
// input is empty, and the text written to both string streams and the exit status are dropped.
std::vector<CommandHelp> command_helps() {
    std::vector<CommandHelp> helps;
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    CommandIO io{in, out, err};
    // The callback refers to the local `helps`, so no command may keep it beyond its run.
    io.on_help = [&](CommandHelp help) { helps.push_back(std::move(help)); };
    constexpr std::array<std::string_view, 1> kHelp{"--help"};
    for (const Command& command : commands()) command.run(kHelp, io);
    return helps;
}

std::string roff_text(std::string_view text) {
    std::string roff;
    // The zero-width \& keeps a leading dot or quote from starting a request.
    if (text.starts_with('.') || text.starts_with('\'')) roff = "\\&";
    for (const char c : text) {
        if (c == '\\')
            roff += "\\e";
        else if (c == '-')
            roff += "\\-";
        else
            roff += c;
    }
    return roff;
}

// Walks the usage as words and separators. "[--cache DIR]" gives "[", bold --cache, an unbreakable
// space "\~", italic DIR and "]".
std::string roff_usage(std::string_view usage) {
    std::string roff;
    bool option = false;  // the last word was an option
    std::size_t at = 0;
    while (at < usage.size()) {
        if (kBrackets.find(usage[at]) != std::string_view::npos) {
            // An option and its value stay on one line.
            const bool value = usage[at] == ' ' && option && at + 1 < usage.size() &&
                               kBrackets.find(usage[at + 1]) == std::string_view::npos;
            roff += value ? std::string("\\~") : std::string(1, usage[at]);
            option = false;
            ++at;
            continue;
        }
        const std::size_t end = std::min(usage.find_first_of(kBrackets, at), usage.size());
        std::string_view word = usage.substr(at, end - at);
        at = end;
        // The dots come off before the word is classed, so "MOVES..." is still seen as a value
        // name. A lone "..." leaves an empty word and prints only the dots.
        const bool repeated = word.ends_with("...");
        if (repeated) word.remove_suffix(3);
        if (!word.empty())
            roff += (is_value_name(word) ? "\\fI" : "\\fB") + roff_text(word) + "\\fR";
        option = word.starts_with('-');
        if (repeated) roff += "...";
    }
    // A line of roff must not start with a control character.
    return roff.starts_with('.') ? "\\&" + roff : roff;
}

std::string man_page(std::string_view page) {
    const std::vector<CommandHelp> helps = command_helps();
    std::string text;
    std::size_t at = 0;
    while (at < page.size()) {
        std::size_t end = page.find('\n', at);
        // A last line without a newline is copied whole, but it cannot match a marker below, since
        // those comparisons include the newline.
        if (end == std::string_view::npos) end = page.size() - 1;
        std::string line(page.substr(at, end + 1 - at));
        at = end + 1;
        if (line == "@SYNOPSIS@\n") {
            for (const CommandHelp& help : helps) text += synopsis(help);
            continue;
        }
        if (line == "@COMMANDS@\n") {
            for (const CommandHelp& help : helps) text += command_section(help);
            continue;
        }
        // The search restarts from the beginning of the line after each replacement, so the
        // version text must not contain the marker itself.
        for (std::size_t v = line.find("@VERSION@"); v != std::string::npos;
             v = line.find("@VERSION@"))
            line.replace(v, 9, version());
        text += line;
    }
    return text;
}

}  // namespace kelvaro::cli

// The manual page of kelvaro-cli, made from the commands' own declarations:
// the usage, description and options that each command's --help shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands.h"

namespace kelvaro::cli {

// Each command's help, in the order of commands().
[[nodiscard]] std::vector<CommandHelp> command_helps();

// `text` as roff text: backslashes and hyphens escaped, and a line that
// would start with a control character ("." or "'") made plain.
[[nodiscard]] std::string roff_text(std::string_view text);

// A usage text ("[--cache DIR] [FACELETS ...]") in roff: options and other
// literal words bold, the names of values (upper-case words) in italics,
// brackets, bars and "..." as they are.
[[nodiscard]] std::string roff_usage(std::string_view usage);

// The manual page: `page` (a roff page) with each line "@VERSION@" part
// replaced by the version, the line "@SYNOPSIS@" by every command's
// synopsis and the line "@COMMANDS@" by a subsection per command: its
// synopsis, its description and its options.
[[nodiscard]] std::string man_page(std::string_view page);

}  // namespace kelvaro::cli

// kelvaro-cli pattern START GOAL: the facelet string whose solution turns
// the cube START into the cube GOAL.

#include <ostream>
#include <string>

#include "commands.h"
#include "solver/cube_defs.h"
#include "solver/search.h"

namespace kelvaro::cli {

int run_pattern(std::span<const std::string_view> args, CommandIO io) {
    ParsedArgs parsed;
    if (const auto status = parse_command_line(
            args, {}, "pattern", "START GOAL",
            "Prints the facelet string of the cube GOAL^-1 * START: a solution of it turns\n"
            "the cube START into the cube GOAL. Both are 54-letter facelet strings.",
            io, parsed))
        return *status;
    if (parsed.positional.size() != 2)
        return usage_error(io, "pattern", "expected two facelet strings START and GOAL");
    for (const std::string& cube : parsed.positional)
        if (cube.size() != static_cast<std::size_t>(N_FACELET))
            return usage_error(io, "pattern",
                               "\"" + cube + "\" is not a facelet string of 54 letters");
    io.out << patternize(parsed.positional[0], parsed.positional[1]) << '\n';
    return EXIT_OK;
}

}  // namespace kelvaro::cli

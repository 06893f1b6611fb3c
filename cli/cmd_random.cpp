#include <ostream>

#include "commands.h"

namespace kelvaro::cli {

int run_random(std::span<const std::string_view> args, CommandIO io) {
    (void)args;
    io.err << "error: the random command is not built yet\n";
    return EXIT_FAILED;
}

}  // namespace kelvaro::cli

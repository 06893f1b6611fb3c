#include <ostream>

#include "commands.h"

namespace kelvaro::cli {

int run_tables(std::span<const std::string_view> args, CommandIO io) {
    (void)args;
    io.err << "error: the tables command is not built yet\n";
    return EXIT_FAILED;
}

}  // namespace kelvaro::cli

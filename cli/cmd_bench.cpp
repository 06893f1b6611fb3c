#include <ostream>

#include "commands.h"

namespace kelvaro::cli {

int run_bench(std::span<const std::string_view> args, CommandIO io) {
    (void)args;
    io.err << "error: the bench command is not built yet\n";
    return EXIT_FAILED;
}

}  // namespace kelvaro::cli

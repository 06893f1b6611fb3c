// kelvaro-cli: the solver on the command line, for scripting, batch solving
// and benchmarks.
#include <iostream>
#include <string_view>
#include <vector>

#include "commands.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const int status = kelvaro::cli::run_cli(args, {std::cin, std::cout, std::cerr});
    std::cout.flush();
    return status;
}

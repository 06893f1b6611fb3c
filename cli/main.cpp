// kelvaro-cli: the solver on the command line, for scripting, batch solving
// and benchmarks.
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string_view>
#include <vector>

#include "commands.h"
#include "streams.h"

int main(int argc, char** argv) {
    using namespace kelvaro::cli;
    // This runs before the buffers below are built on the standard descriptors.
    reserve_standard_descriptors();
    std::ios::sync_with_stdio(false);
    FdInputBuffer inBuffer(STDIN_FILENO);
    FdOutputBuffer outBuffer(STDOUT_FILENO);
    std::istream in(&inBuffer);
    std::ostream out(&outBuffer);
    // Reading from `in` flushes `out` first when the buffer has to be refilled through the stream,
    // so answers appear before the program waits for more input.
    in.tie(&out);

    const std::vector<std::string_view> args(argv + 1, argv + argc);
    int status = run_cli(args, {.in = in,
                                .out = out,
                                .err = std::cerr,
                                .err_is_terminal = ::isatty(STDERR_FILENO) == 1,
                                .in_is_terminal = ::isatty(STDIN_FILENO) == 1,
                                .out_is_terminal = ::isatty(STDOUT_FILENO) == 1});

    // A read error can look like a plain end of input to the command, so it is checked here and
    // overrides whatever status the command returned.
    if (const int error = inBuffer.error(); error != 0) {
        std::cerr << "error: cannot read standard input: " << std::strerror(error) << '\n';
        status = EXIT_FAILED;
    }
    // Closing comes last because it can reveal write errors that the command did not see. A broken
    // pipe prints no message but still sets EXIT_FAILED.
    if (!outBuffer.close()) {
        // A reader that went away (a pipe into `head`) is no error to report.
        if (outBuffer.error() != EPIPE)
            std::cerr << "error: cannot write standard output: " << std::strerror(outBuffer.error())
                      << '\n';
        status = EXIT_FAILED;
    }
    std::cerr.flush();
    return status;
}

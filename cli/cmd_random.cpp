// kelvaro-cli random N [--seed S]: N uniformly random reachable cubes.

#include <array>
#include <ostream>

#include "commands.h"

namespace kelvaro::cli {

namespace {

constexpr int64_t MAX_COUNT = int64_t{1} << 40;

constexpr std::array kRandomOptions{
    seed_option("seed", "S", "seed of the generator", decimal_text<DEFAULT_SEED>),
};

}  // namespace

int run_random(std::span<const std::string_view> args, CommandIO io) {
    ParsedArgs parsed;
    if (const auto status = parse_command_line(
            args, kRandomOptions, "random", "N [--seed S]",
            "Prints N uniformly random cubes reachable by face turns, one facelet string a\n"
            "line; the same seed gives the same cubes on every platform. N is a whole\n"
            "number from 0 to " +
                std::to_string(MAX_COUNT) + ".",
            io, parsed))
        return *status;
    if (parsed.positional.size() != 1)
        return usage_error(io, "random", "expected exactly one count N");
    const std::string& text = parsed.positional[0];
    const auto count = parse_integer(text, 0, MAX_COUNT);
    if (!count) return usage_error(io, "random", integer_error("N", text, 0, MAX_COUNT));
    RandomCubes cubes(parsed.seed("seed").value_or(DEFAULT_SEED));
    // Stops at the first failed write: nobody reads the rest.
    for (int64_t i = 0; i < *count && io.out; ++i) io.out << cubes.next() << '\n';
    io.out.flush();
    return io.out ? EXIT_OK : EXIT_FAILED;
}

}  // namespace kelvaro::cli

// kelvaro-cli random N [--seed S]: N uniformly random reachable cubes.

#include <array>
#include <charconv>
#include <ostream>

#include "commands.h"
#include "random_cubes.h"

namespace kelvaro::cli {

namespace {

constexpr uint64_t DEFAULT_SEED = 1;
constexpr int64_t MAX_COUNT = int64_t{1} << 40;

constexpr std::array kRandomOptions{
    OptionSpec{"seed", "S", "seed of the generator (default 1)"},
};

}  // namespace

int run_random(std::span<const std::string_view> args, CommandIO io) {
    ParsedArgs parsed;
    if (const auto status = parse_command_line(
            args, kRandomOptions, "random", "N [--seed S]",
            "Prints N uniformly random cubes reachable by face turns, one facelet string a\n"
            "line; the same seed gives the same cubes on every platform.",
            io, parsed))
        return *status;
    if (parsed.positional.size() != 1)
        return usage_error(io, "random", "expected exactly one count N");
    const auto count = parse_integer(parsed.positional[0], 0, MAX_COUNT);
    if (!count) return usage_error(io, "random", "N must be a whole number from 0");
    uint64_t seed = DEFAULT_SEED;
    if (const auto text = parsed.value("seed")) {
        const auto value = parse_seed(*text);
        if (!value) return usage_error(io, "random", "the seed must be a whole number from 0");
        seed = *value;
    }
    std::mt19937_64 g(seed);
    for (int64_t i = 0; i < *count; ++i) io.out << random_cube(g) << '\n';
    io.out.flush();
    return io.out ? EXIT_OK : EXIT_FAILED;
}

}  // namespace kelvaro::cli

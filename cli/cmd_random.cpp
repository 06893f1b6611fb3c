// kelvaro-cli random N [--seed S] [--moves]: N uniformly random reachable
// cubes, or move sequences that make them.

#include <array>
#include <ostream>
#include <random>

#include "commands.h"
#include "table_messages.h"

namespace kelvaro::cli {

namespace {

// The largest N accepted, 2^40 = 1,099,511,627,776. The range check, the help text and the error
// message all take it from here, so they can't disagree.
constexpr int64_t MAX_COUNT = int64_t{1} << 40;

constexpr std::array kRandomOptions{
    seed_option("seed", "S", "seed of the generator", "a fresh one, shown on standard error"),
    flag_option("moves", "print for each cube a move sequence that makes it"),
    CACHE_OPTION,
};

// A seed nobody chose: 64 bits of the system's entropy source.
uint64_t fresh_seed() {
    // Each call of the device yields 32 bits, so two are joined. The cast comes before the shift
    // because shifting a 32-bit value by 32 is undefined: a high half of 1 and a low half of 2
    // give 4294967298.
    std::random_device device;
    return uint64_t{device()} << 32 | device();
}

// Prints, for each of the first `count` cubes of `cubes`, the inverse of its
// solution: the moves that make it from the solved cube.
int print_moves(RandomCubes& cubes, int64_t count, const ParsedArgs& parsed, CommandIO io) {
    // Declared before the solver, which is given its sink and so must not outlive it.
    TableMessages messages(io, false);
    const Solver solver(SolverOptions{.cache_dir = cache_dir(parsed), .sink = messages.sink()});
    messages.finish();
    SolveOptions options;
    // Keeps the ". " between the two phases out of the text that invert_moves gets.
    options.separator = false;
    int64_t drawn = 0;
    int status = EXIT_OK;
    (void)solver.solve_stream(
        [&]() -> std::optional<std::string> {
            // Counts cubes handed out, not answers written. With a count of 0 the stream ends at
            // the first call.
            if (drawn == count) return std::nullopt;
            ++drawn;
            return cubes.next();
        },
        [&](std::size_t index, SolveOutcome&& outcome) {
            // Inverting reverses the order and turns each move back: R U2 F' becomes F U2 R'.
            const TextResult moves = invert_moves(outcome.text);
            if (!outcome.solved() || !moves.ok()) {
                // Lines already answered go out before the error. The solver counts from 0, the
                // message from 1, and returning false ends the stream.
                io.out.flush();
                io.err << "error: cube " << index + 1 << ": " << outcome.reason << '\n';
                status = EXIT_FAILED;
                return false;
            }
            io.out << *moves.text << '\n';
            return static_cast<bool>(io.out);
        },
        options);
    io.out.flush();
    // A failed write overrides the status, even when every cube was solved.
    return io.out ? status : EXIT_FAILED;
}

}  // namespace

// Checks the arguments, settles the seed, then prints either cubes or move sequences. Help and
// usage errors return before anything is drawn.
int run_random(std::span<const std::string_view> args, CommandIO io) {
    ParsedArgs parsed;
    if (const auto status = parse_command_line(
            args, kRandomOptions, "random", "N [--seed S] [--moves] [--cache DIR]",
            "Prints N uniformly random cubes reachable by face turns, one facelet string a\n"
            "line; the same seed gives the same cubes on every platform. N is a whole\n"
            "number from 0 to " +
                std::to_string(MAX_COUNT) +
                ".\n"
                "\n"
                "Without --seed, a fresh seed is drawn and shown on standard error as\n"
                "\"random: seed S\", so that --seed S gives the same cubes again.\n"
                "\n"
                "With --moves, each line is a move sequence that makes the cube from the\n"
                "solved one instead (the inverse of its solution, found with the default\n"
                "limits; the tables are read from the cache directory).",
            io, parsed))
        return *status;
    if (parsed.positional.size() != 1)
        return usage_error(io, "random", "expected exactly one count N");
    const std::string& text = parsed.positional[0];
    const auto count = parse_integer(text, 0, MAX_COUNT);
    if (!count) return usage_error(io, "random", integer_error("N", text, 0, MAX_COUNT));
    std::optional<uint64_t> seed = parsed.seed("seed");
    if (!seed) {
        seed = fresh_seed();
        // Flushed before the first cube is made, so the seed is known even if the run is
        // interrupted.
        io.err << "random: seed " << *seed << '\n' << std::flush;
    }
    // Both output modes draw from this generator, so one seed gives the same cubes with and
    // without --moves.
    RandomCubes cubes(*seed);
    if (parsed.has("moves")) return print_moves(cubes, *count, parsed, io);
    // Stops at the first failed write: nobody reads the rest.
    for (int64_t i = 0; i < *count && io.out; ++i) io.out << cubes.next() << '\n';
    // Buffered output may fail only when flushed, so the stream is tested afterwards.
    io.out.flush();
    return io.out ? EXIT_OK : EXIT_FAILED;
}

}  // namespace kelvaro::cli

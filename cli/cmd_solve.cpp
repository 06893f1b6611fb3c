// kelvaro-cli solve: solves facelet strings given as arguments or, without
// any, one per line of standard input, on several threads, answering in
// input order as soon as each answer and all before it are ready. The
// solver's streaming batch shares the inputs out: each thread solves whole
// cubes while more inputs than threads are left; the last inputs, one input
// alone, and every input with --split are each searched by several threads
// together.

#include <array>
#include <cstdio>
#include <deque>
#include <functional>
#include <istream>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "commands.h"
#include "json.h"
#include "progress.h"
#include "streams.h"
#include "table_messages.h"

namespace kelvaro::cli {

namespace {

// Longest part of an input line kept: no cube is that long, and the rest of
// a longer line is skipped unread.
constexpr std::size_t MAX_LINE = 4096;

constexpr std::array kSolveOptions{
    integer_option("max-length", "N", "at most N moves in all", INT32_MIN, INT32_MAX,
                   decimal_text<DEFAULT_MAX_LENGTH>),
    integer_option("time-limit", "S", "give up after more than S seconds per cube", INT32_MIN,
                   INT32_MAX, decimal_text<DEFAULT_TIME_LIMIT>),
    flag_option("no-separator", "leave out the \". \" between the two phases"),
    CACHE_OPTION,
    integer_option("threads", "T", "solve on T threads, 0: one per usable processor", 0,
                   MAX_THREADS, "0"),
    flag_option("split", "solve the inputs one at a time, each searched by all T threads"),
    seconds_option("budget", "S",
                   "spend up to S seconds per cube looking for shorter solutions, 0: none",
                   static_cast<int64_t>(MAX_BUDGET), "0"),
    flag_option("verbose", "report each solution found, with its time, on standard error"),
    flag_option("colors", "read the stickers as any six symbols, named by the centres"),
    flag_option("json", "print one JSON object per input"),
    flag_option("quiet", "leave out the messages of the table cache"),
    flag_option("accelerate", "use the acceleration tables (generated when missing)"),
    flag_option("fast", "search in the fast order: six views of each cube at once"),
    flag_option("optimal", "find a shortest solution, proven shortest"),
    integer_option("level", "L",
                   "with --optimal: the table level, 0: the largest complete in the cache", 0,
                   OPTIMAL_LEVELS, "0"),
};

constexpr std::string_view kUsage =
    "[--max-length N] [--time-limit S] [--no-separator] [--cache DIR] [--threads T] "
    "[--split] [--budget S] [--verbose] [--colors] [--json] [--quiet] [--accelerate] "
    "[--fast] [--optimal [--level L]] [FACELETS ...]";
constexpr std::string_view kDescription =
    "Solves each facelet string given, or each line of standard input when none is\n"
    "given, and prints one line per input in input order: the solution, or \"No\n"
    "solution!\" with \"error: input N: REASON\" on standard error, where N counts\n"
    "the arguments or the lines. Lines of white space alone are skipped, and so is\n"
    "a UTF-8 byte-order mark at the start of standard input. Lengths and positions\n"
    "count characters (UTF-8), not bytes.\n"
    "\n"
    "Each thread solves whole cubes while more inputs than threads are left; the\n"
    "last inputs, a single facelet string given, and with --split every input, are\n"
    "each searched by several threads together. The answers are the same for every\n"
    "number of threads.\n"
    "\n"
    "With --budget S, each cube is solved again with a length limit one below the\n"
    "length found, until no shorter solution exists within the limits or S seconds\n"
    "have passed since its solve began; the shortest solution found is printed,\n"
    "exactly what --max-length with its length gives. --max-length sets where this\n"
    "starts. --verbose reports each solution found on standard error as \"input N:\n"
    "L moves after S s\".\n"
    "\n"
    "With --colors, the 54 stickers may be any six distinct symbols (W Y R O G B,\n"
    "digits, ...): each sticker is read as the face whose centre carries its symbol.\n"
    "With --json, each answer is one JSON object: the input as given, the solution\n"
    "(null when there is none), its length and phase-one length in moves, whether\n"
    "it was solved, the reason when it was not (null otherwise), the search time\n"
    "in microseconds and the solution's moves as a list (null when there is none);\n"
    "no error lines are printed then. A byte of the input that is no part of UTF-8\n"
    "text is written there as U+FFFD.\n"
    "\n"
    "The messages of the table cache (and the progress lines of a table's\n"
    "generation) go to standard error; --quiet leaves them out.\n"
    "\n"
    "--accelerate gives the same answers faster, with three more tables (93 MB)\n"
    "in the cache directory, generated there when missing.\n"
    "\n"
    "--fast searches the cube seen along each of its three axes, and its inverse\n"
    "seen along each, at once, and prints the first solution of at most\n"
    "--max-length moves found so: short solutions come far sooner, with answers\n"
    "of their own (the same for every number of threads). The \". \" stands where\n"
    "the moves of the two phases meet.\n"
    "\n"
    "With --optimal, each solution is a shortest one in the face-turn metric (a\n"
    "quarter or half turn counts one), proven shortest, without a separator: the\n"
    "first in a fixed move order at the fewest moves, the same for every number\n"
    "of threads. It needs the tables of an optimal level in the cache directory\n"
    "(see 'kelvaro-cli tables'): --level L picks one (1: 73 MB, 2: 956 MB,\n"
    "3: 2.6 GB; the higher, the faster), by default the highest complete there,\n"
    "else level 1; the tables missing are generated there first. A solve takes\n"
    "from milliseconds to hours a cube.\n"
    "With --budget S too, the two-phase solution comes first and after S seconds\n"
    "the shortest solution found so far is printed, with \"input N: L moves, at\n"
    "least B\" on standard error when it is not proven shortest. --json then adds\n"
    "\"optimal\" (whether the solution is proven shortest), \"nodes\" (searched)\n"
    "and \"lower_bound\" (the fewest moves a solution can have, as proven).\n"
    "\n"
    "While solving, a progress bar (or the count of answers, when the number of\n"
    "inputs is not known) is drawn on standard error when it is a terminal, the\n"
    "inputs are not typed on a terminal and the run lasts more than a second.\n"
    "\n"
    "Exit status: 0 when every input was solved, 1 otherwise or when the output\n"
    "or input fails, 2 on a usage error.";

struct SolveSettings {
    SolveOptions solve;  // the limits, the separator and the budget
    std::string cache;
    unsigned threads = 1;
    bool split = false;
    bool colors = false;
    bool json = false;
    bool verbose = false;
    bool quiet = false;
    bool accelerate = false;
    int optimalLevel = 0;  // SolverOptions::optimal_level
};

struct Input {
    std::string text;            // as given (at most MAX_LINE bytes of a line)
    std::size_t dropped = 0;     // bytes of the line beyond those kept
    std::size_t number = 0;      // its line or argument number, from 1
    std::size_t characters = 0;  // of the whole line, when bytes were dropped
};

using InputSource = std::function<std::optional<Input>()>;

std::string_view trim(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// What the solver is given for an input, and why the input has no solution
// when that is known before: a line longer than the part kept, or stickers
// that --colors cannot read. Such an input is given as an empty text.
struct SolverInput {
    std::string facelets;
    std::optional<std::string> refusal;
};

SolverInput solver_input(const Input& given, bool colors) {
    if (given.dropped > 0)
        return {{},
                "the facelet string has " + std::to_string(given.characters) +
                    " characters; it needs exactly " + std::to_string(FACELET_COUNT)};
    const std::string_view input = trim(given.text);
    // A text too long for a cube is refused as such, whatever its symbols.
    if (!colors || character_count(input) > FACELET_COUNT)
        return {std::string(input), std::nullopt};
    TextResult facelets = facelets_from_colors(input);
    if (!facelets.ok()) return {{}, std::move(facelets.error)};
    return {std::move(*facelets.text), std::nullopt};
}

std::string json_line(std::string_view given, const SolveOutcome& outcome, bool optimal) {
    const bool solved = outcome.solved();
    std::string line = "{\"input\":" + json_string(given);
    line += ",\"solution\":" + (solved ? json_string(outcome.text) : std::string("null"));
    line += ",\"length\":" + std::to_string(outcome.length);
    line += ",\"phase1_length\":" + std::to_string(outcome.phase1_length);
    line += solved ? ",\"solved\":true" : ",\"solved\":false";
    line += ",\"reason\":" + (solved ? std::string("null") : json_string(outcome.reason));
    line += ",\"microseconds\":" + std::to_string(outcome.nanoseconds / 1000);
    line += ",\"moves\":" + (solved ? json_string_array(outcome.moves) : std::string("null"));
    if (optimal) {
        line += outcome.optimal ? ",\"optimal\":true" : ",\"optimal\":false";
        line += ",\"nodes\":" + std::to_string(outcome.stats.optimal_nodes);
        line += ",\"lower_bound\":" + std::to_string(outcome.lower_bound);
    }
    line += '}';
    return line;
}

// One run of the command: hands the inputs to the solver's streaming batch
// and writes each answer as it comes, in input order.
class SolveRun {
  public:
    SolveRun(const SolveSettings& settings, CommandIO io, int64_t total, bool progress)
        : settings_(settings), io_(io), progress_(io.err, progress, total) {}

    // Answers every input that `next` yields and returns whether all were
    // solved. Stops early, cancelling the solves under way, when the output
    // fails.
    bool run(const Solver& solver, const InputSource& next) {
        BatchOptions batch;
        batch.split = settings_.split;
        batch.on_wait = [this] { wait(); };
        if (settings_.verbose)
            batch.on_improvement = [this](std::size_t index, const SolveOutcome& found,
                                          double seconds) { report(index, found, seconds); };
        const CubeSource read = [&]() -> std::optional<std::string> {
            std::optional<Input> input = next();
            if (!input) return std::nullopt;
            SolverInput given = solver_input(*input, settings_.colors);
            std::lock_guard lock(pendingMutex_);
            pending_.push_back({std::move(input->text), std::move(given.refusal), input->number});
            return std::move(given.facelets);
        };
        solver.solve_stream(
            read,
            [this](std::size_t /*index*/, SolveOutcome&& outcome) {
                return write(std::move(outcome));
            },
            settings_.solve, batch);
        io_.out.flush();
        std::lock_guard lock(errMutex_);
        progress_.clear();
        return allSolved_ && static_cast<bool>(io_.out);
    }

  private:
    // An input handed to the solver and not answered yet.
    struct Pending {
        std::string given;
        std::optional<std::string> refusal;
        std::size_t number = 0;  // as the error lines name it
    };

    // The number of the input that the solver knows as `index`, not answered yet.
    std::size_t number_of(std::size_t index) {
        std::lock_guard lock(pendingMutex_);
        const std::size_t at = index - answered_;
        return index >= answered_ && at < pending_.size() ? pending_[at].number : index + 1;
    }

    // Nothing to add yet: show what is written, and how far the run is.
    void wait() {
        io_.out.flush();
        std::lock_guard lock(errMutex_);
        progress_.draw(written_);
    }

    // --verbose: "input N: L moves after S s".
    void report(std::size_t index, const SolveOutcome& found, double seconds) {
        std::array<char, 32> time{};
        std::snprintf(time.data(), time.size(), "%.6f", seconds);
        const std::size_t number = number_of(index);
        std::lock_guard lock(errMutex_);
        progress_.clear();
        io_.err << "input " << number << ": " << found.length << " moves after " << time.data()
                << " s\n"
                << std::flush;
    }

    // Writes the answer to the first input not answered; false when nobody reads the
    // answers any more.
    bool write(SolveOutcome&& outcome) {
        Pending input;
        {
            std::lock_guard lock(pendingMutex_);
            input = std::move(pending_.front());
            pending_.pop_front();
            ++answered_;
        }
        if (input.refusal) {  // the solver refused its empty text
            outcome.reason = std::move(*input.refusal);
            outcome.nanoseconds = 0;
        }
        // The bar shares a terminal with the answers: it goes before each
        // answer, and comes back once the answers are flushed.
        if (io_.out_is_terminal) {
            std::lock_guard lock(errMutex_);
            progress_.clear();
        }
        const bool solved = outcome.solved();
        if (settings_.json)
            io_.out << json_line(input.given, outcome, settings_.solve.optimal) << '\n';
        else
            io_.out << (solved ? std::string_view(outcome.text) : NO_SOLUTION) << '\n';
        ++written_;
        if (solved && settings_.solve.optimal && !outcome.optimal && !settings_.json) {
            io_.out.flush();
            std::lock_guard lock(errMutex_);
            progress_.clear();
            io_.err << "input " << input.number << ": " << outcome.length << " moves, at least "
                    << outcome.lower_bound << '\n';
        }
        if (!solved) {
            allSolved_ = false;
            if (!settings_.json) {
                io_.out.flush();
                std::lock_guard lock(errMutex_);
                progress_.clear();
                io_.err << "error: input " << input.number << ": " << outcome.reason << '\n';
            }
        }
        // Slow answers are shown as they come, which also tells soon when
        // nobody reads them any more.
        if (settings_.solve.budget > 0 || settings_.verbose) io_.out.flush();
        if (!io_.out) allSolved_ = false;
        if (!io_.out_is_terminal) {
            std::lock_guard lock(errMutex_);
            progress_.draw(written_);
        }
        return static_cast<bool>(io_.out);
    }

    const SolveSettings& settings_;
    CommandIO io_;
    ProgressBar progress_;
    std::mutex errMutex_;  // standard error, which the solving threads write too
    std::mutex pendingMutex_;
    std::deque<Pending> pending_;  // in input order
    std::size_t answered_ = 0;     // inputs taken from pending_
    int64_t written_ = 0;
    bool allSolved_ = true;
};

// Opens the solver once there is an input to answer, so that a run without
// any prepares no tables, and answers them all.
bool answer_all(const SolveSettings& settings, CommandIO io, int64_t total, bool progress,
                InputSource next) {
    std::optional<Input> first = next();
    if (!first) return true;
    TableMessages messages(io, settings.quiet);
    const Solver solver(SolverOptions{.cache_dir = settings.cache,
                                      .accelerate = settings.accelerate,
                                      .sink = messages.sink(),
                                      .threads = settings.threads,
                                      .optimal = settings.solve.optimal,
                                      .optimal_level = settings.optimalLevel});
    messages.finish();
    const InputSource inputs = [&]() -> std::optional<Input> {
        if (first) return std::exchange(first, std::nullopt);
        return next();
    };
    SolveRun run(settings, io, total, progress);
    return run.run(solver, inputs);
}

}  // namespace

int run_solve(std::span<const std::string_view> args, CommandIO io) {
    ParsedArgs parsed;
    if (const auto status =
            parse_command_line(args, kSolveOptions, "solve", kUsage, kDescription, io, parsed))
        return *status;

    SolveSettings settings;
    settings.solve.max_length =
        static_cast<int32_t>(parsed.integer("max-length").value_or(DEFAULT_MAX_LENGTH));
    settings.solve.time_limit =
        static_cast<int32_t>(parsed.integer("time-limit").value_or(DEFAULT_TIME_LIMIT));
    settings.solve.separator = !parsed.has("no-separator");
    settings.solve.budget = parsed.seconds("budget").value_or(0);
    settings.cache = cache_dir(parsed);
    settings.threads = static_cast<unsigned>(parsed.integer("threads").value_or(0));
    settings.colors = parsed.has("colors");
    settings.json = parsed.has("json");
    settings.verbose = parsed.has("verbose");
    settings.quiet = parsed.has("quiet");
    settings.accelerate = parsed.has("accelerate");
    settings.solve.fast = parsed.has("fast");
    settings.solve.optimal = parsed.has("optimal");
    settings.optimalLevel = static_cast<int>(parsed.integer("level").value_or(0));
    // A single facelet string given is searched by all the threads.
    settings.split = parsed.has("split") || parsed.positional.size() == 1;

    // No bar where it would be drawn among the lines being typed.
    const bool typed = parsed.positional.empty() && io.in_is_terminal;
    const bool progress = io.err_is_terminal && !typed;
    bool allSolved = false;
    if (!parsed.positional.empty()) {
        std::size_t next = 0;
        allSolved = answer_all(settings, io, static_cast<int64_t>(parsed.positional.size()),
                               progress, [&]() -> std::optional<Input> {
                                   if (next == parsed.positional.size()) return std::nullopt;
                                   ++next;
                                   return Input{parsed.positional[next - 1], 0, next, 0};
                               });
    } else {
        // The solver reads the lines on a thread of its own, which must not
        // flush the output stream that the answers fill, as a stream tied to
        // it would before each read.
        std::ostream* const tied = io.in.tie(nullptr);
        std::size_t lines = 0;
        allSolved = answer_all(settings, io, 0, progress, [&]() -> std::optional<Input> {
            for (;;) {
                std::optional<InputLine> line = read_line(io.in, MAX_LINE);
                if (!line) return std::nullopt;
                ++lines;
                if (lines == 1) skip_byte_order_mark(*line);
                // A line of white space alone is no input.
                if (line->dropped == 0 && trim(line->text).empty()) continue;
                return Input{std::move(line->text), line->dropped, lines, line->characters};
            }
        });
        io.in.tie(tied);
    }
    return allSolved ? EXIT_OK : EXIT_FAILED;
}

}  // namespace kelvaro::cli

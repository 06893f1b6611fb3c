// kelvaro-cli bench: solves the random cubes of `kelvaro-cli random` and
// reports the table preparation, the time per solve, the throughput, the
// solution lengths, the search work and a signature of the answers that a
// change meant only for speed must not move.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "commands.h"
#include "progress.h"
#include "table_messages.h"

namespace kelvaro::cli {

namespace {

constexpr int64_t DEFAULT_COUNT = 1000;
// The cubes and a SolveRecord for each are held in memory for the whole run, so this limit bounds
// the memory as well as the time.
constexpr int64_t MAX_COUNT = 10'000'000;
// A fraction of the solves, not a percentage: summarize multiplies it by their number.
constexpr double PERCENTILE = 0.99;
// FNV-1a, 64 bits.
constexpr uint64_t FNV_OFFSET = 0xcbf29ce484222325ULL;
// Changing either constant, or the order of the steps in summarize, changes every signature and
// makes it useless for comparison with earlier reports.
constexpr uint64_t FNV_PRIME = 0x100000001b3ULL;

// The lower bound 1 of --count matters beyond the command line: summarize divides by the number of
// records and reads the last time, so it needs at least one cube. The default texts come from the
// same constants that read_settings falls back on.
constexpr std::array kBenchOptions{
    integer_option("count", "N", "number of cubes", 1, MAX_COUNT, decimal_text<DEFAULT_COUNT>),
    seed_option("seed", "S", "seed of the cubes, as for 'random'", decimal_text<DEFAULT_SEED>),
    integer_option("max-length", "N", "at most N moves in all", INT32_MIN, INT32_MAX,
                   decimal_text<DEFAULT_MAX_LENGTH>),
    integer_option("time-limit", "S", "give up on a cube after more than S seconds", INT32_MIN,
                   INT32_MAX, decimal_text<DEFAULT_TIME_LIMIT>),
    integer_option("threads", "T", "solve on T threads, 0: one per usable processor", 0,
                   MAX_THREADS, "1"),
    flag_option("split", "solve the cubes one at a time, each searched by all T threads"),
    CACHE_OPTION,
    flag_option("json", "print the report as one JSON object"),
    flag_option("quiet", "leave out the messages of the table cache"),
    flag_option("accelerate", "solve with the acceleration tables (generated when missing)"),
    flag_option("compare", "with --accelerate: also solve without them and report both"),
    flag_option("fast", "solve in the fast order, as 'solve --fast' does"),
    flag_option("optimal", "solve optimally (the optimal tables are generated when missing)"),
    integer_option("level", "L",
                   "with --optimal: the table level, 0: the largest complete in the cache", 0,
                   OPTIMAL_LEVELS, "0"),
};

constexpr std::string_view kUsage =
    "[--count N] [--seed S] [--max-length N] [--time-limit S] [--threads T] [--split] "
    "[--cache DIR] [--json] [--quiet] [--accelerate [--compare]] [--fast] [--optimal [--level L]]";
constexpr std::string_view kDescription =
    "Solves the N cubes that 'kelvaro-cli random N --seed S' prints and reports:\n"
    "how the tables were prepared, the time per solve (median, mean, 99th\n"
    "percentile, maximum), solves per second, the solution lengths, the search\n"
    "work, and a signature: the sum of all solution lengths and the FNV-1a hash\n"
    "of all answers as 'kelvaro-cli solve' prints them, one line each. The\n"
    "signature depends only on the cubes and the limits, not on the threads.\n"
    "With --threads T each thread solves whole cubes while more cubes than threads\n"
    "are left, and the last cubes are each searched by the threads that are free;\n"
    "with --split every cube is searched by all T threads, one cube at a time.\n"
    "Messages of the table preparation go to standard error (--quiet leaves them\n"
    "out), and so does a progress bar when standard error is a terminal and the\n"
    "run lasts more than a second.\n"
    "\n"
    "--accelerate solves with the acceleration tables, whose preparation is\n"
    "reported apart; --compare then solves the same cubes without them first and\n"
    "reports that run too, with the speed-up of the median and the mean.\n"
    "\n"
    "--fast solves in the fast order of 'solve --fast', whose answers, and so\n"
    "their signature, are its own.\n"
    "\n"
    "--optimal solves each cube optimally (solve --optimal, with its --level) and\n"
    "also reports the table level, the nodes of the optimal search and how many\n"
    "cubes took each length.\n"
    "\n"
    "Exit status: 0 when every cube was solved, 1 otherwise, 2 on a usage error.";

// The command line in typed form. read_settings fills it once; afterwards it is only read, by the
// solving as well as by both report writers.
struct BenchSettings {
    int64_t count = DEFAULT_COUNT;
    uint64_t seed = DEFAULT_SEED;
    int32_t maxLength = DEFAULT_MAX_LENGTH;
    int32_t timeLimit = DEFAULT_TIME_LIMIT;
    // At least 1 after read_settings, which replaces the 0 of "one per usable processor" by a real
    // number.
    unsigned threads = 1;
    bool split = false;
    std::string cache;
    bool json = false;
    bool quiet = false;
    bool accelerate = false;
    bool compare = false;
    bool fast = false;
    bool optimal = false;
    int optimalLevel = 0;  // SolverOptions::optimal_level
};

// What is kept of one cube's outcome. Records stand in the order of the cubes, whichever thread
// solved them, and the text hash depends on that order.
struct SolveRecord {
    // For an unsolved cube this is the NO_SOLUTION text, so failures enter the hash too.
    std::string text;  // the answer line as `solve` prints it
    bool solved = false;
    int32_t length = 0;
    int64_t nanoseconds = 0;
    SearchStats stats;
};

// The figures of one run over all cubes. summarize fills the timings, lengths, work and signature;
// run_bench adds the table fields, which no record holds. With --compare there are two of these.
struct Summary {
    std::string tableSource;  // loaded, generated, or how many of each
    double tableMilliseconds = 0;
    // json_report leaves out its acceleration section when this is empty, as it is for the plain
    // run of --compare.
    std::string accelSource;  // the same for the acceleration tables; empty without them
    double accelMilliseconds = 0;
    double medianUs = 0, meanUs = 0, p99Us = 0, maxUs = 0;
    double wallSeconds = 0, solvesPerSecond = 0;
    double meanLength = 0;
    int32_t maxLength = 0;
    int64_t unsolved = 0;
    SearchStats work;
    double nsPerNode = 0;
    int64_t lengthSum = 0;
    // Starts at the FNV offset, not at 0, because summarize folds each byte into the value already
    // here.
    uint64_t textHash = FNV_OFFSET;
    // An ordered map, so the reports list the lengths from shortest to longest.
    std::map<int32_t, int64_t> lengths;  // cubes solved with each length
    int optimalLevel = 0;                // the optimal search's table level
};

// Reads the options into `settings`; an error message when the command line
// has more than options.
std::optional<std::string> read_settings(const ParsedArgs& parsed, BenchSettings& settings) {
    // This command takes options only; the first stray argument is named in the message.
    if (!parsed.positional.empty())
        return "unexpected argument " + quoted_text(parsed.positional[0]);
    settings.count = parsed.integer("count").value_or(DEFAULT_COUNT);
    settings.seed = parsed.seed("seed").value_or(DEFAULT_SEED);
    settings.maxLength =
        static_cast<int32_t>(parsed.integer("max-length").value_or(DEFAULT_MAX_LENGTH));
    settings.timeLimit =
        static_cast<int32_t>(parsed.integer("time-limit").value_or(DEFAULT_TIME_LIMIT));
    settings.threads = static_cast<unsigned>(parsed.integer("threads").value_or(1));
    // Capped at MAX_THREADS, the limit that the option itself has, in case the machine offers more
    // processors.
    if (settings.threads == 0) settings.threads = std::min(usable_processors(), MAX_THREADS);
    settings.split = parsed.has("split");
    settings.json = parsed.has("json");
    settings.quiet = parsed.has("quiet");
    settings.accelerate = parsed.has("accelerate");
    settings.compare = parsed.has("compare");
    settings.fast = parsed.has("fast");
    settings.optimal = parsed.has("optimal");
    settings.optimalLevel = static_cast<int>(parsed.integer("level").value_or(0));
    // The second run would equal the first without --accelerate, so there would be nothing to
    // compare.
    if (settings.compare && !settings.accelerate) return "--compare needs --accelerate";
    settings.cache = cache_dir(parsed);
    return std::nullopt;
}

// How the tables of one kind (the twelve, or the acceleration tables) were
// prepared: "loaded", "generated", or "5 loaded, 7 generated", and in how
// many milliseconds.
struct Preparation {
    // Only digits, letters, commas and spaces, which lets json_report put it between quotes
    // without escaping.
    std::string source;
    double milliseconds = 0;
};

// Counts the tables of the wanted kind and adds up their times. With 12 tables of which 5 were
// loaded, the result is "5 loaded, 7 generated"; whatever is not marked Loaded counts as
// generated.
Preparation describe_preparation(const PreparationReport& report, bool acceleration) {
    std::size_t loaded = 0, count = 0;
    double milliseconds = 0;
    for (const TableReport& t : report.tables) {
        if (t.acceleration != acceleration) continue;
        ++count;
        if (t.source == TableSource::Loaded) ++loaded;
        milliseconds += t.milliseconds;
    }
    // A report of this kind alone has the time of the whole preparation.
    if (count == report.tables.size()) milliseconds = report.milliseconds;
    // Tested before the zero case, so a report without a table of this kind, where both counts are
    // 0, reads "loaded".
    if (loaded == count) return {"loaded", milliseconds};
    if (loaded == 0) return {"generated", milliseconds};
    return {std::to_string(loaded) + " loaded, " + std::to_string(count - loaded) + " generated",
            milliseconds};
}

// The answers carry the phase separator, as `solve` prints them by default.
SolveOptions solve_options(const BenchSettings& settings) {
    // Fields not set here keep the defaults of the library.
    SolveOptions options;
    options.max_length = settings.maxLength;
    options.time_limit = settings.timeLimit;
    options.fast = settings.fast;
    options.optimal = settings.optimal;
    return options;
}

// Solves every cube with `solver` as `settings` say; returns the wall time.
std::chrono::nanoseconds solve_all(const Solver& solver, const std::vector<std::string>& cubes,
                                   std::vector<SolveRecord>& records, const BenchSettings& settings,
                                   CommandIO io) {
    using Clock = std::chrono::steady_clock;
    // The callback below holds references to this bar and the three variables after it, so they
    // must outlive solve_many.
    ProgressBar progress(io.err, io.err_is_terminal, static_cast<int64_t>(cubes.size()));
    std::atomic<int64_t> done{0};
    // Guards `drawn` and the drawing itself, as the callback may run on several threads at once.
    std::mutex drawing;
    Clock::time_point drawn;
    BatchOptions batch;
    batch.threads = settings.threads;
    batch.split = settings.split;
    // No bar without a terminal: the solves then run without the count.
    if (io.err_is_terminal)
        batch.on_solved = [&](std::size_t, const SolveOutcome&) {
            // Counted before any early return, so cubes whose callback draws nothing are still in
            // the next number shown.
            const int64_t solved = ++done;
            // try_to_lock keeps a solving thread from waiting while another draws; the worst
            // result is one missed update of the bar. The same return also limits how often the
            // bar is redrawn.
            const std::unique_lock lock(drawing, std::try_to_lock);
            if (!lock.owns_lock() || Clock::now() - drawn < ProgressBar::INTERVAL) return;
            drawn = Clock::now();
            progress.draw(solved);
        };

    // The wall time spans solve_many alone. Making the cubes, opening the solver and copying the
    // outcomes stay outside it.
    const auto start = Clock::now();
    std::vector<SolveOutcome> outcomes = solver.solve_many(cubes, solve_options(settings), batch);
    const auto wall = Clock::now() - start;
    // Removes the bar before the report is written, so that the two do not mix on a terminal.
    progress.clear();
    for (std::size_t i = 0; i < cubes.size(); ++i) {
        // Outcome i belongs to cube i, and `records` must already have one entry per cube: the
        // loop assigns to entries and adds none.
        SolveOutcome& outcome = outcomes[i];
        SolveRecord& r = records[i];
        r.nanoseconds = static_cast<int64_t>(outcome.nanoseconds);
        r.solved = outcome.solved();
        r.length = outcome.length;
        r.stats = outcome.stats;
        // The move empties the text of the outcome, which is not read again; whether the cube was
        // solved has been stored by then.
        r.text = r.solved ? std::move(outcome.text) : std::string(NO_SOLUTION);
    }
    return wall;
}

// Turns the records of one run into its figures; needs at least one record. Unsolved cubes count
// in the times, the work and the text hash, but not in the length figures.
Summary summarize(const std::vector<SolveRecord>& records, std::chrono::nanoseconds wall) {
    Summary s;
    std::vector<int64_t> times;
    times.reserve(records.size());
    int64_t totalNs = 0;
    int64_t solved = 0;
    for (const SolveRecord& r : records) {
        times.push_back(r.nanoseconds);
        totalNs += r.nanoseconds;
        s.work.phase1_nodes += r.stats.phase1_nodes;
        s.work.phase2_calls += r.stats.phase2_calls;
        s.work.phase2_nodes += r.stats.phase2_nodes;
        s.work.optimal_nodes += r.stats.optimal_nodes;
        // FNV-1a takes the exclusive or first and multiplies after, modulo 2^64. The cast to
        // unsigned char keeps a negative char from spreading its sign over the upper bits.
        for (const char c : r.text)
            s.textHash = (s.textHash ^ static_cast<unsigned char>(c)) * FNV_PRIME;
        // The newline ends each answer in the hash as it does in printed output, so the same
        // letters split differently between two cubes give other input.
        s.textHash = (s.textHash ^ static_cast<unsigned char>('\n')) * FNV_PRIME;
        if (!r.solved) {
            ++s.unsolved;
            continue;
        }
        ++solved;
        s.lengthSum += r.length;
        ++s.lengths[r.length];
        s.maxLength = std::max(s.maxLength, r.length);
    }
    // The median, the percentile and the maximum below are read by position and need ascending
    // times.
    std::sort(times.begin(), times.end());
    const auto us = [](int64_t ns) { return static_cast<double>(ns) / 1e3; };
    const std::size_t n = times.size();
    // An odd count has a middle element, such as times[2] of 5. For an even count the two middle
    // ones are averaged: times[499] and times[500] of 1000.
    s.medianUs = n % 2 == 1 ? us(times[n / 2]) : (us(times[n / 2 - 1]) + us(times[n / 2])) / 2;
    s.meanUs = us(totalNs) / static_cast<double>(n);
    // Nearest rank: the smallest time that at least 99% of the solves do not exceed.
    const auto rank = static_cast<std::size_t>(std::ceil(PERCENTILE * static_cast<double>(n)));
    // Ranks start at 1 and indexes at 0. For 50 cubes 0.99 * 50 = 49.5 gives rank 50, so
    // times[49], the largest; with fewer than 100 cubes the percentile is the maximum. The lower
    // limit of 1 keeps the subtraction from wrapping around.
    s.p99Us = us(times[std::max<std::size_t>(rank, 1) - 1]);
    s.maxUs = us(times.back());
    s.wallSeconds = std::chrono::duration<double>(wall).count();
    s.solvesPerSecond = s.wallSeconds > 0 ? static_cast<double>(n) / s.wallSeconds : 0;
    // The mean over the solved cubes only, and 0 when none was solved.
    s.meanLength = solved > 0 ? static_cast<double>(s.lengthSum) / static_cast<double>(solved) : 0;
    // The nodes of all three searches. phase2_calls counts calls, not nodes, and so stays out.
    const uint64_t nodes = s.work.phase1_nodes + s.work.phase2_nodes + s.work.optimal_nodes;
    // Divides the summed times of the solves, not the wall time, so solving several cubes side by
    // side does not by itself lower the figure.
    s.nsPerNode = nodes > 0 ? static_cast<double>(totalNs) / static_cast<double>(nodes) : 0;
    return s;
}

// snprintf behind a string result. The arguments must match the conversions exactly, hence the
// casts to long long at the callers and c_str() for strings. Text beyond 255 characters is cut,
// which is why the reports are put together from several short pieces.
std::string format(const char* pattern, auto... values) {
    std::array<char, 256> buffer{};
    std::snprintf(buffer.data(), buffer.size(), pattern, values...);
    return buffer.data();
}

// Always 16 lower-case digits, with leading zeros: 255 becomes 00000000000000ff. In JSON it is
// written as a string, since many readers hold numbers as doubles and would round 64 bits.
std::string hex(uint64_t value) {
    return format("%016llx", static_cast<unsigned long long>(value));
}

std::string text_report(const BenchSettings& b, const Summary& s) {
    std::string t;
    t += "tables:      " + s.tableSource + format(" in %.1f ms\n", s.tableMilliseconds);
    t += format("cubes:       %lld (seed %llu, max length %d, %u thread%s%s%s)\n",
                static_cast<long long>(b.count), static_cast<unsigned long long>(b.seed),
                b.maxLength, b.threads, b.threads == 1 ? "" : "s",
                b.split ? ", each cube split" : "", b.fast ? ", fast order" : "");
    // Shown only when it differs from the default.
    if (b.timeLimit != DEFAULT_TIME_LIMIT) t += format("time limit:  %d s per cube\n", b.timeLimit);
    t += format("per solve:   median %.1f us, mean %.1f us, p99 %.1f us, max %.1f us\n", s.medianUs,
                s.meanUs, s.p99Us, s.maxUs);
    t += format("throughput:  %.1f solves/s (%.3f s in all)\n", s.solvesPerSecond, s.wallSeconds);
    t += format("length:      mean %.2f, max %d moves; %lld unsolved\n", s.meanLength, s.maxLength,
                static_cast<long long>(s.unsolved));
    t += format(
        "search work: %llu phase-one nodes, %llu phase-two calls, %llu phase-two nodes, "
        "%.1f ns/node\n",
        static_cast<unsigned long long>(s.work.phase1_nodes),
        static_cast<unsigned long long>(s.work.phase2_calls),
        static_cast<unsigned long long>(s.work.phase2_nodes), s.nsPerNode);
    if (b.optimal) {
        t += format("optimal:     level %d, %llu nodes; lengths", s.optimalLevel,
                    static_cast<unsigned long long>(s.work.optimal_nodes));
        // Gives pairs such as " 17: 3 18: 9", the length first and then the number of cubes.
        for (const auto& [length, cubes] : s.lengths)
            t += format(" %d: %lld", length, static_cast<long long>(cubes));
        t += '\n';
    }
    t += format("signature:   length sum %lld, text hash %s\n", static_cast<long long>(s.lengthSum),
                hex(s.textHash).c_str());
    return t;
}

// Builds one object on one line. Each section before the signature ends with its own comma, and
// the signature, which is always present, ends without one; a new section belongs before it.
std::string json_report(const BenchSettings& b, const Summary& s) {
    std::string j = "{";
    j += format(
        "\"count\":%lld,\"seed\":%llu,\"max_length\":%d,\"time_limit\":%d,\"threads\":%u,"
        "\"split\":%s,\"fast\":%s,",
        static_cast<long long>(b.count), static_cast<unsigned long long>(b.seed), b.maxLength,
        b.timeLimit, b.threads, b.split ? "true" : "false", b.fast ? "true" : "false");
    j += "\"tables\":{\"source\":\"" + s.tableSource + "\"" +
         format(",\"milliseconds\":%.3f},", s.tableMilliseconds);
    if (!s.accelSource.empty())
        j += "\"acceleration_tables\":{\"source\":\"" + s.accelSource + "\"" +
             format(",\"milliseconds\":%.3f},", s.accelMilliseconds);
    j += format("\"solve_us\":{\"median\":%.3f,\"mean\":%.3f,\"p99\":%.3f,\"max\":%.3f},",
                s.medianUs, s.meanUs, s.p99Us, s.maxUs);
    j += format("\"solves_per_second\":%.3f,\"wall_seconds\":%.6f,", s.solvesPerSecond,
                s.wallSeconds);
    j += format("\"length\":{\"mean\":%.6f,\"max\":%d},\"unsolved\":%lld,", s.meanLength,
                s.maxLength, static_cast<long long>(s.unsolved));
    j += format(
        "\"work\":{\"phase1_nodes\":%llu,\"phase2_calls\":%llu,\"phase2_nodes\":%llu,"
        "\"ns_per_node\":%.3f},",
        static_cast<unsigned long long>(s.work.phase1_nodes),
        static_cast<unsigned long long>(s.work.phase2_calls),
        static_cast<unsigned long long>(s.work.phase2_nodes), s.nsPerNode);
    if (b.optimal) {
        j += format("\"optimal\":{\"level\":%d,\"nodes\":%llu,\"lengths\":{", s.optimalLevel,
                    static_cast<unsigned long long>(s.work.optimal_nodes));
        // Empty for the first entry and a comma from then on, so that the list has no trailing
        // comma.
        const char* comma = "";
        for (const auto& [length, cubes] : s.lengths) {
            // The length is quoted because JSON keys must be strings: {"17":3,"18":9}.
            j += format("%s\"%d\":%lld", comma, length, static_cast<long long>(cubes));
            comma = ",";
        }
        // Closes "lengths" and "optimal", both opened above.
        j += "}},";
    }
    j += format("\"signature\":{\"length_sum\":%lld,\"text_hash\":\"%s\"}",
                static_cast<long long>(s.lengthSum), hex(s.textHash).c_str());
    // run_bench relies on this exact ending, one brace and one newline, when it joins two reports.
    return j + "}\n";
}

}  // namespace

// Reads the options, makes the cubes, opens the solvers, solves, then reports. Table preparation
// ends before the first solve is timed, so its cost appears only in the table figures.
int run_bench(std::span<const std::string_view> args, CommandIO io) {
    ParsedArgs parsed;
    if (const auto status =
            parse_command_line(args, kBenchOptions, "bench", kUsage, kDescription, io, parsed))
        return *status;
    BenchSettings settings;
    if (const auto error = read_settings(parsed, settings)) return usage_error(io, "bench", *error);

    // Made once and used for both runs of --compare, so the two differ in the solver and not in
    // the cubes.
    const std::vector<std::string> cubes =
        random_cubes(static_cast<std::size_t>(settings.count), settings.seed);

    // Every message of the preparation goes to standard error, so that
    // standard output holds only the report.
    io.out.flush();
    TableMessages messages(io, settings.quiet);
    // Both solvers get the same options but for `accelerate`. The thread count of the solves also
    // serves the preparation.
    const auto open = [&](bool accelerate) {
        return Solver(SolverOptions{.cache_dir = settings.cache,
                                    .accelerate = accelerate,
                                    .sink = messages.sink(),
                                    .threads = settings.threads,
                                    .optimal = settings.optimal,
                                    .optimal_level = settings.optimalLevel});
    };
    // --compare: the plain solver too, opened first as it prepares the
    // twelve tables that the acceleration tables are made from.
    std::optional<Solver> plainSolver;
    if (settings.compare) plainSolver.emplace(open(false));
    const Solver solver = open(settings.accelerate);
    // Called once the last solver is open and before solve_all may draw its bar on the same
    // stream.
    messages.finish();

    // With --compare the solver opened first is the one whose report tells how the twelve tables
    // came about.
    const Preparation tables =
        describe_preparation(plainSolver ? plainSolver->report() : solver.report(), false);
    std::optional<Summary> plain;
    if (plainSolver) {
        std::vector<SolveRecord> records(cubes.size());
        const auto wall = solve_all(*plainSolver, cubes, records, settings, io);
        plain = summarize(records, wall);
        plain->tableSource = tables.source;
        plain->tableMilliseconds = tables.milliseconds;
    }
    std::vector<SolveRecord> records(cubes.size());
    const auto wall = solve_all(solver, cubes, records, settings, io);
    Summary summary = summarize(records, wall);
    summary.tableSource = tables.source;
    summary.tableMilliseconds = tables.milliseconds;
    summary.optimalLevel = solver.optimal_level();
    if (settings.accelerate) {
        // Read from the accelerated solver, as the plain one was opened without these tables.
        const Preparation accel = describe_preparation(solver.report(), true);
        summary.accelSource = accel.source;
        summary.accelMilliseconds = accel.milliseconds;
    }

    if (settings.json) {
        std::string report = json_report(settings, summary);
        if (plain) {
            // Reopens the object so that more members can follow. The result has the form
            // {...,"plain":{...},"median_speedup":...,"mean_speedup":...}.
            report.resize(report.size() - 2);  // the closing brace and the newline
            std::string without = json_report(settings, *plain);
            // Drops only the newline: the nested object keeps its closing brace.
            without.pop_back();
            report += ",\"plain\":" + without +
                      format(",\"median_speedup\":%.3f,\"mean_speedup\":%.3f}\n",
                             plain->medianUs / summary.medianUs, plain->meanUs / summary.meanUs);
        }
        io.out << report;
    } else {
        if (plain)
            io.out << "without acceleration:\n"
                   << text_report(settings, *plain) << "with acceleration:\n";
        // The speed-ups printed after this are plain time over accelerated time: a median of 200
        // us against 100 us gives x2.0, and a value below 1 means that the tables slowed the
        // solving.
        io.out << text_report(settings, summary);
        if (plain)
            io.out << format("speed-up:    median x%.1f, mean x%.1f\n",
                             plain->medianUs / summary.medianUs, plain->meanUs / summary.meanUs);
    }
    io.out.flush();
    return summary.unsolved == 0 ? EXIT_OK : EXIT_FAILED;
}

}  // namespace kelvaro::cli

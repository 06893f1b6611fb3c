// kelvaro-cli bench: solves the random cubes of `kelvaro-cli random` and
// reports the table preparation, the time per solve, the throughput, the
// solution lengths, the search work and a signature of the answers that a
// change meant only for speed must not move.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "progress.h"
#include "solver/accel_tables.h"
#include "solver/coordcube.h"
#include "solver/search.h"
#include "solver/search_internal.h"
#include "solver/split/split_search.h"

namespace kelvaro::cli {

namespace {

constexpr int64_t DEFAULT_COUNT = 1000;
constexpr int64_t MAX_COUNT = 10'000'000;
constexpr uint64_t DEFAULT_SEED = 1;
constexpr int32_t DEFAULT_MAX_LENGTH = 6767;
constexpr int32_t DEFAULT_TIME_LIMIT = 6767;
// The answers carry the phase separator, as `solve` prints them by default.
constexpr int32_t MARK_PHASES = 1;
constexpr std::string_view NO_SOLUTION = "No solution!";
constexpr int64_t MAX_THREADS = 1024;
constexpr std::string_view DEFAULT_CACHE = "cache";
constexpr double PERCENTILE = 0.99;
// FNV-1a, 64 bits.
constexpr uint64_t FNV_OFFSET = 0xcbf29ce484222325ULL;
constexpr uint64_t FNV_PRIME = 0x100000001b3ULL;

constexpr std::array kBenchOptions{
    integer_option("count", "N", "number of cubes", 1, MAX_COUNT, "1000"),
    seed_option("seed", "S", "seed of the cubes, as for 'random'", "1"),
    integer_option("max-length", "N", "at most N moves in all", INT32_MIN, INT32_MAX, "6767"),
    integer_option("time-limit", "S", "give up on a cube after more than S seconds", INT32_MIN,
                   INT32_MAX, "6767"),
    integer_option("threads", "T", "solve on T threads", 1, MAX_THREADS, "1"),
    flag_option("split", "solve the cubes one at a time, each searched by all T threads"),
    text_option("cache", "DIR", "directory of the table cache files", "cache"),
    flag_option("json", "print the report as one JSON object"),
    flag_option("accelerate", "solve with the acceleration tables (generated when missing)"),
    flag_option("compare", "with --accelerate: also solve without them and report both"),
};

constexpr std::string_view kUsage =
    "[--count N] [--seed S] [--max-length N] [--time-limit S] [--threads T] [--split] "
    "[--cache DIR] [--json] [--accelerate [--compare]]";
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
    "Messages of the table preparation go to standard error, and so does a\n"
    "progress bar when standard error is a terminal and the run lasts more than\n"
    "a second.\n"
    "\n"
    "--accelerate solves with the acceleration tables, whose preparation is\n"
    "reported apart; --compare then solves the same cubes without them first and\n"
    "reports that run too, with the speed-up of the median and the mean.\n"
    "\n"
    "Exit status: 0 when every cube was solved, 1 otherwise, 2 on a usage error.";

struct BenchSettings {
    int64_t count = DEFAULT_COUNT;
    uint64_t seed = DEFAULT_SEED;
    int32_t maxLength = DEFAULT_MAX_LENGTH;
    int32_t timeLimit = DEFAULT_TIME_LIMIT;
    unsigned threads = 1;
    bool split = false;
    std::string cache{DEFAULT_CACHE};
    bool json = false;
    bool accelerate = false;
    bool compare = false;
};

struct SolveRecord {
    std::string text;  // the answer line as `solve` prints it
    bool solved = false;
    int32_t length = 0;
    int64_t nanoseconds = 0;
    SearchStats stats;
};

struct Summary {
    std::string tableSource;  // loaded, generated, or how many of each
    double tableMilliseconds = 0;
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
    uint64_t textHash = FNV_OFFSET;
};

// Reads the options into `settings`; an error message when the command line
// has more than options.
std::optional<std::string> read_settings(const ParsedArgs& parsed, BenchSettings& settings) {
    if (!parsed.positional.empty()) return "unexpected argument " + quoted(parsed.positional[0]);
    settings.count = parsed.integer("count").value_or(DEFAULT_COUNT);
    settings.seed = parsed.seed("seed").value_or(DEFAULT_SEED);
    settings.maxLength =
        static_cast<int32_t>(parsed.integer("max-length").value_or(DEFAULT_MAX_LENGTH));
    settings.timeLimit =
        static_cast<int32_t>(parsed.integer("time-limit").value_or(DEFAULT_TIME_LIMIT));
    settings.threads = static_cast<unsigned>(parsed.integer("threads").value_or(1));
    settings.split = parsed.has("split");
    if (const auto text = parsed.value("cache")) settings.cache = std::string(*text);
    settings.json = parsed.has("json");
    settings.accelerate = parsed.has("accelerate");
    settings.compare = parsed.has("compare");
    if (settings.compare && !settings.accelerate) return "--compare needs --accelerate";
    return std::nullopt;
}

// "loaded", "generated", or "5 loaded, 7 generated".
std::string describe_sources(const PreparationReport& report) {
    std::size_t loaded = 0;
    for (const TableReport& t : report.tables)
        if (t.source == TableSource::Loaded) ++loaded;
    if (loaded == report.tables.size()) return "loaded";
    if (loaded == 0) return "generated";
    return std::to_string(loaded) + " loaded, " + std::to_string(report.tables.size() - loaded) +
           " generated";
}

// Solves every cube on settings.threads threads; returns the wall time.
std::chrono::nanoseconds solve_all(const std::vector<std::string>& cubes,
                                   std::vector<SolveRecord>& records, const BenchSettings& settings,
                                   CommandIO io, const AccelTables* accel) {
    using Clock = std::chrono::steady_clock;
    std::atomic<int64_t> done{0};
    std::mutex mutex;
    std::condition_variable finished;

    // Cube i, alone or with up to `helpers` threads of `pool`.
    const auto solve = [&](std::size_t i, SplitPool* pool, unsigned helpers) {
        const auto start = Clock::now();
        SolveOutcome outcome =
            pool == nullptr ? solve_cube_with(cubes[i], settings.maxLength, settings.timeLimit,
                                              MARK_PHASES, accel)
                            : solve_split(cubes[i],
                                          {settings.maxLength, settings.timeLimit,
                                           std::time(nullptr), std::nullopt, nullptr, accel, 1},
                                          MARK_PHASES, settings.cache, pool, helpers);
        const auto stop = Clock::now();
        SolveRecord& r = records[i];
        r.nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start).count();
        r.solved = outcome.solved();
        r.length = outcome.length;
        r.stats = outcome.stats;
        r.text = r.solved ? std::move(outcome.text) : std::string(NO_SOLUTION);
        if (++done == static_cast<int64_t>(cubes.size())) {
            std::lock_guard lock(mutex);
            finished.notify_all();
        }
    };
    const auto work = [&] {
        if (settings.split) {
            SplitPool pool(settings.threads - 1);
            for (std::size_t i = 0; i < cubes.size(); ++i) solve(i, &pool, settings.threads - 1);
        } else {
            solve_batch(cubes.size(), settings.threads, solve);
        }
    };

    const auto start = Clock::now();
    std::thread worker(work);

    ProgressBar progress(io.err, io.err_is_terminal, static_cast<int64_t>(cubes.size()));
    {
        std::unique_lock lock(mutex);
        const auto all_done = [&] { return done == static_cast<int64_t>(cubes.size()); };
        while (!finished.wait_for(lock, ProgressBar::INTERVAL, all_done)) progress.draw(done);
    }
    worker.join();
    const auto wall = Clock::now() - start;
    progress.clear();
    return wall;
}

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
        for (const char c : r.text)
            s.textHash = (s.textHash ^ static_cast<unsigned char>(c)) * FNV_PRIME;
        s.textHash = (s.textHash ^ static_cast<unsigned char>('\n')) * FNV_PRIME;
        if (!r.solved) {
            ++s.unsolved;
            continue;
        }
        ++solved;
        s.lengthSum += r.length;
        s.maxLength = std::max(s.maxLength, r.length);
    }
    std::sort(times.begin(), times.end());
    const auto us = [](int64_t ns) { return static_cast<double>(ns) / 1e3; };
    const std::size_t n = times.size();
    s.medianUs = n % 2 == 1 ? us(times[n / 2]) : (us(times[n / 2 - 1]) + us(times[n / 2])) / 2;
    s.meanUs = us(totalNs) / static_cast<double>(n);
    // Nearest rank: the smallest time that at least 99% of the solves do not exceed.
    const auto rank = static_cast<std::size_t>(std::ceil(PERCENTILE * static_cast<double>(n)));
    s.p99Us = us(times[std::max<std::size_t>(rank, 1) - 1]);
    s.maxUs = us(times.back());
    s.wallSeconds = std::chrono::duration<double>(wall).count();
    s.solvesPerSecond = s.wallSeconds > 0 ? static_cast<double>(n) / s.wallSeconds : 0;
    s.meanLength = solved > 0 ? static_cast<double>(s.lengthSum) / static_cast<double>(solved) : 0;
    const uint64_t nodes = s.work.phase1_nodes + s.work.phase2_nodes;
    s.nsPerNode = nodes > 0 ? static_cast<double>(totalNs) / static_cast<double>(nodes) : 0;
    return s;
}

std::string format(const char* pattern, auto... values) {
    std::array<char, 256> buffer{};
    std::snprintf(buffer.data(), buffer.size(), pattern, values...);
    return buffer.data();
}

std::string hex(uint64_t value) {
    return format("%016llx", static_cast<unsigned long long>(value));
}

std::string text_report(const BenchSettings& b, const Summary& s) {
    std::string t;
    t += "tables:      " + s.tableSource + format(" in %.1f ms\n", s.tableMilliseconds);
    t += format("cubes:       %lld (seed %llu, max length %d, %u thread%s%s)\n",
                static_cast<long long>(b.count), static_cast<unsigned long long>(b.seed),
                b.maxLength, b.threads, b.threads == 1 ? "" : "s",
                b.split ? ", each cube split" : "");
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
    t += format("signature:   length sum %lld, text hash %s\n", static_cast<long long>(s.lengthSum),
                hex(s.textHash).c_str());
    return t;
}

std::string json_report(const BenchSettings& b, const Summary& s) {
    std::string j = "{";
    j += format(
        "\"count\":%lld,\"seed\":%llu,\"max_length\":%d,\"time_limit\":%d,\"threads\":%u,"
        "\"split\":%s,",
        static_cast<long long>(b.count), static_cast<unsigned long long>(b.seed), b.maxLength,
        b.timeLimit, b.threads, b.split ? "true" : "false");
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
    j += format("\"signature\":{\"length_sum\":%lld,\"text_hash\":\"%s\"}",
                static_cast<long long>(s.lengthSum), hex(s.textHash).c_str());
    return j + "}\n";
}

}  // namespace

int run_bench(std::span<const std::string_view> args, CommandIO io) {
    ParsedArgs parsed;
    if (const auto status =
            parse_command_line(args, kBenchOptions, "bench", kUsage, kDescription, io, parsed))
        return *status;
    BenchSettings settings;
    if (const auto error = read_settings(parsed, settings)) return usage_error(io, "bench", *error);

    const std::vector<std::string> cubes =
        random_cubes(static_cast<std::size_t>(settings.count), settings.seed);

    // Every message of the preparation goes to standard error, so that
    // standard output holds only the report.
    io.out.flush();
    PrepareOptions tables;
    tables.cache_dir = settings.cache;
    tables.sink = error_stream_sink(io);
    const PreparationReport preparation = prepare(tables);
    // The acceleration tables are prepared and timed apart from the twelve.
    std::optional<PreparationReport> accelPreparation;
    if (settings.accelerate) {
        tables.accelerate = true;
        accelPreparation = prepare(tables);
    }

    std::optional<Summary> plain;
    if (settings.compare) {
        std::vector<SolveRecord> records(cubes.size());
        const auto wall = solve_all(cubes, records, settings, io, nullptr);
        plain = summarize(records, wall);
        plain->tableSource = describe_sources(preparation);
        plain->tableMilliseconds = preparation.milliseconds;
    }
    std::vector<SolveRecord> records(cubes.size());
    const auto wall =
        solve_all(cubes, records, settings, io, settings.accelerate ? acceleration() : nullptr);
    Summary summary = summarize(records, wall);
    summary.tableSource = describe_sources(preparation);
    summary.tableMilliseconds = preparation.milliseconds;
    if (accelPreparation) {
        summary.accelSource = describe_sources(*accelPreparation);
        summary.accelMilliseconds = accelPreparation->milliseconds;
    }

    if (settings.json) {
        std::string report = json_report(settings, summary);
        if (plain) {
            report.resize(report.size() - 2);  // the closing brace and the newline
            std::string without = json_report(settings, *plain);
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
        io.out << text_report(settings, summary);
        if (plain)
            io.out << format("speed-up:    median x%.1f, mean x%.1f\n",
                             plain->medianUs / summary.medianUs, plain->meanUs / summary.meanUs);
    }
    io.out.flush();
    return summary.unsolved == 0 ? EXIT_OK : EXIT_FAILED;
}

}  // namespace kelvaro::cli

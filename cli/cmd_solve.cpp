// kelvaro-cli solve: solves facelet strings given as arguments or, without
// any, one per line of standard input, on several threads, answering in
// input order as soon as each answer and all before it are ready. Each
// thread solves whole cubes while more inputs than threads are left; the
// last inputs, one input alone, and every input with --split are each
// searched by several threads together.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <istream>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "json.h"
#include "progress.h"
#include "solver/coordcube.h"
#include "solver/cube_defs.h"
#include "solver/rejection.h"
#include "solver/search.h"
#include "solver/split/split_search.h"
#include "streams.h"

namespace kelvaro::cli {

namespace {

constexpr int32_t DEFAULT_MAX_LENGTH = 6767;
constexpr int32_t DEFAULT_TIME_LIMIT = 6767;
constexpr std::string_view DEFAULT_CACHE = "cache";
constexpr int64_t MAX_THREADS = 1024;
// Inputs read ahead per thread before earlier answers are written.
constexpr std::size_t READ_AHEAD_PER_THREAD = 16;
// Longest part of an input line kept: no cube is that long, and the rest of
// a longer line is skipped unread.
constexpr std::size_t MAX_LINE = 4096;
constexpr std::string_view NO_SOLUTION = "No solution!";
// The longest budget taken, in seconds (over eleven days).
constexpr int64_t MAX_BUDGET = 1'000'000;

constexpr std::array kSolveOptions{
    integer_option("max-length", "N", "at most N moves in all", INT32_MIN, INT32_MAX, "6767"),
    integer_option("time-limit", "S", "give up after more than S seconds per cube", INT32_MIN,
                   INT32_MAX, "6767"),
    flag_option("no-separator", "leave out the \". \" between the two phases"),
    text_option("cache", "DIR", "directory of the table cache files", "cache"),
    integer_option("threads", "T", "solve on T threads", 1, MAX_THREADS, "the number of cores"),
    flag_option("split", "solve the inputs one at a time, each searched by all T threads"),
    seconds_option("budget", "S", "spend up to S seconds per cube looking for shorter solutions",
                   MAX_BUDGET),
    flag_option("verbose", "report each solution found, with its time, on standard error"),
    flag_option("colors", "read the stickers as any six symbols, named by the centres"),
    flag_option("json", "print one JSON object per input"),
    flag_option("quiet", "leave out the messages of the table cache"),
    flag_option("accelerate", "use the acceleration tables (generated when missing)"),
};

constexpr std::string_view kUsage =
    "[--max-length N] [--time-limit S] [--no-separator] [--cache DIR] [--threads T] "
    "[--split] [--budget S] [--verbose] [--colors] [--json] [--quiet] [--accelerate] "
    "[FACELETS ...]";
constexpr std::string_view kDescription =
    "Solves each facelet string given, or each line of standard input when none is\n"
    "given, and prints one line per input in input order: the solution, or \"No\n"
    "solution!\" with \"error: input N: REASON\" on standard error.\n"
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
    "it was solved, the reason when it was not (null otherwise) and the search time\n"
    "in microseconds; no error lines are printed then.\n"
    "\n"
    "The messages of the table cache (and the progress lines of a table's\n"
    "generation) go to standard error; --quiet leaves them out.\n"
    "\n"
    "--accelerate gives the same answers faster, with three more tables (93 MB)\n"
    "in the cache directory, generated there when missing.\n"
    "\n"
    "A progress bar is drawn on standard error when it is a terminal and the run\n"
    "lasts more than a second.\n"
    "\n"
    "Exit status: 0 when every input was solved, 1 otherwise or when the output\n"
    "or input fails, 2 on a usage error.";

struct SolveSettings {
    int32_t maxLength = DEFAULT_MAX_LENGTH;
    int32_t timeLimit = DEFAULT_TIME_LIMIT;
    int32_t markPhases = 1;
    std::string cache{DEFAULT_CACHE};
    unsigned threads = 1;
    bool colors = false;
    bool json = false;
    PrepareOptions tables;  // the cache directory, messages to standard error
    bool split = false;
    double budget = 0;  // 0: none
    bool verbose = false;
};

// What the solves of one run share: the flag that ends every search at
// once (the answers can no longer be written), and standard error, which
// several threads write.
struct RunState {
    std::atomic<bool> abort{false};
    std::mutex errMutex;
};

// Who searches one input: the calling thread alone (no pool), or with up to
// `helpers` threads of `pool`.
struct Searchers {
    SplitPool* pool = nullptr;
    unsigned helpers = 0;
};

struct Input {
    std::string text;         // as given (at most MAX_LINE characters of a line)
    std::size_t dropped = 0;  // characters of the line beyond those kept
};

struct Answer {
    std::string out;  // the line for standard output
    std::string err;  // the line for standard error, empty when there is none
    bool solved = false;
};

std::string_view trim(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

struct Result {
    std::optional<std::string> solution;
    std::string reason;
    int32_t length = 0;
    int32_t phase1_length = 0;
    uint64_t microseconds = 0;
};

Result solve_input(const Input& given, std::size_t number, const SolveSettings& settings,
                   RunState& run, Searchers searchers, CommandIO io) {
    constexpr auto kFacelets = static_cast<std::size_t>(N_FACELET);
    Result result;
    std::string_view input = trim(given.text);
    if (given.dropped > 0 || input.size() > kFacelets) {
        const std::size_t length =
            given.dropped > 0 ? given.text.size() + given.dropped : input.size();
        result.reason = "the facelet string has " + std::to_string(length) +
                        " characters; it needs exactly " + std::to_string(kFacelets);
        return result;
    }
    std::string converted;
    if (settings.colors) {
        TextResult facelets = facelets_from_colors(input);
        if (!facelets.ok()) {
            result.reason = std::move(facelets.error);
            return result;
        }
        converted = std::move(*facelets.text);
        input = converted;
    }
    const auto start = std::chrono::steady_clock::now();
    SolveOutcome outcome;
    if (searchers.pool == nullptr && settings.budget == 0 && !settings.verbose) {
        outcome = solve_cube(input, settings.maxLength, settings.timeLimit, settings.markPhases,
                             settings.cache);
    } else {
        const SplitLimits limits{settings.maxLength,
                                 settings.timeLimit,
                                 std::time(nullptr),
                                 std::nullopt,
                                 &run.abort,
                                 std::nullopt,
                                 1};
        const auto report = [&](const SolveOutcome& found, double seconds) {
            if (!settings.verbose) return;
            std::array<char, 32> time{};
            std::snprintf(time.data(), time.size(), "%.6f", seconds);
            std::lock_guard lock(run.errMutex);
            io.err << "input " << number << ": " << found.length << " moves after " << time.data()
                   << " s\n"
                   << std::flush;
        };
        outcome =
            solve_within_budget(input, limits, settings.markPhases, settings.cache, searchers.pool,
                                searchers.helpers, settings.budget, start, report);
    }
    result.microseconds = outcome.nanoseconds / 1000;
    if (outcome.solved()) {
        result.solution = outcome.text;
        result.length = outcome.length;
        result.phase1_length = outcome.phase1_length;
    } else {
        result.reason = describe_failure(outcome, input, settings.maxLength, settings.timeLimit);
    }
    return result;
}

std::string json_line(const Input& given, const Result& r) {
    std::string line = "{\"input\":" + json_string(given.text);
    line += ",\"solution\":" + (r.solution ? json_string(*r.solution) : std::string("null"));
    line += ",\"length\":" + std::to_string(r.length);
    line += ",\"phase1_length\":" + std::to_string(r.phase1_length);
    line += r.solution ? ",\"solved\":true" : ",\"solved\":false";
    line += ",\"reason\":" + (r.solution ? std::string("null") : json_string(r.reason));
    line += ",\"microseconds\":" + std::to_string(r.microseconds);
    line += '}';
    return line;
}

// The answer to input `number` (counted from 1).
Answer answer_input(const Input& given, std::size_t number, const SolveSettings& settings,
                    RunState& run, Searchers searchers, CommandIO io) {
    (void)prepare(settings.tables);
    const Result r = solve_input(given, number, settings, run, searchers, io);
    if (settings.json) return {json_line(given, r), {}, r.solution.has_value()};
    if (r.solution) return {*r.solution, {}, true};
    return {std::string(NO_SOLUTION), "error: input " + std::to_string(number) + ": " + r.reason,
            false};
}

// Inputs in flight: read, being solved, or solved and waiting for the
// answers before them to be written.
class SolvePipeline {
  public:
    SolvePipeline(const SolveSettings& settings, RunState& run, CommandIO io, int64_t total)
        : settings_(settings), run_(run), io_(io), progress_(io.err, io.err_is_terminal, total) {}

    // Answers every input that `next` yields (it returns nothing at the end)
    // and returns whether all were solved. Stops early when the output fails.
    template <typename NextInput>
    bool run(NextInput next) {
        std::vector<std::thread> workers;
        for (unsigned i = 0; i < settings_.threads; ++i) workers.emplace_back([this] { work(); });
        std::thread reader([this, &next] { read(next); });
        const bool allSolved = write();
        reader.join();
        for (std::thread& w : workers) w.join();
        return allSolved;
    }

  private:
    struct Slot {
        Input input;
        std::optional<Answer> answer;
    };

    template <typename NextInput>
    void read(NextInput& next) {
        const std::size_t capacity = READ_AHEAD_PER_THREAD * settings_.threads;
        while (std::optional<Input> input = next()) {
            std::unique_lock lock(mutex_);
            space_.wait(lock, [&] { return window_.size() < capacity || stopped_; });
            if (stopped_) break;
            window_.push_back(Slot{std::move(*input), std::nullopt});
            job_.notify_one();
        }
        {
            std::lock_guard lock(mutex_);
            inputDone_ = true;
            if (answered_ == base_ + window_.size()) finished_ = true;
            job_.notify_all();
            done_.notify_all();
        }
        pool_.wake();
    }

    void work() {
        for (;;) {
            std::unique_lock lock(mutex_);
            job_.wait(lock,
                      [&] { return nextJob_ < base_ + window_.size() || inputDone_ || stopped_; });
            if (stopped_) return;
            const std::size_t end = base_ + window_.size();
            if (nextJob_ == end) {
                // Input done, nothing left to take: help with the last
                // inputs until all are answered.
                lock.unlock();
                pool_.assist([&] { return finished_.load(); });
                return;
            }
            const std::size_t index = nextJob_++;
            Slot& slot = window_[index - base_];  // stays in place until answered
            // The last inputs, no more of them than threads, are searched
            // with the threads that have no input left.
            const bool tail = inputDone_ && end - index <= settings_.threads;
            lock.unlock();
            Answer answer =
                answer_input(slot.input, index + 1, settings_, run_,
                             tail ? Searchers{&pool_, settings_.threads - 1} : Searchers{}, io_);
            lock.lock();
            slot.answer = std::move(answer);
            ++answered_;
            const bool all = inputDone_ && answered_ == base_ + window_.size();
            if (index == base_) done_.notify_one();
            lock.unlock();
            if (all) {
                finished_ = true;
                pool_.wake();
            }
        }
    }

    // Ends the run early: the reader and the workers stop at their next step.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            job_.notify_all();
            space_.notify_all();
        }
        finished_ = true;
        pool_.wake();
    }

    bool write() {
        bool allSolved = true;
        int64_t written = 0;
        for (;;) {
            std::unique_lock lock(mutex_);
            const auto ready = [&] { return !window_.empty() && window_.front().answer; };
            const auto finished = [&] { return ready() || (inputDone_ && window_.empty()); };
            if (!ready()) {
                lock.unlock();
                io_.out.flush();  // nothing to add yet: show what is written
                lock.lock();
            }
            while (!done_.wait_for(lock, ProgressBar::INTERVAL, finished)) {
                lock.unlock();
                progress_.draw(written);
                lock.lock();
            }
            if (window_.empty()) break;
            Answer answer = std::move(*window_.front().answer);
            window_.pop_front();
            ++base_;
            space_.notify_one();
            lock.unlock();
            progress_.clear();
            io_.out << answer.out << '\n';
            ++written;
            if (!answer.solved) allSolved = false;
            if (!answer.err.empty()) {
                io_.out.flush();
                std::lock_guard errLock(run_.errMutex);
                io_.err << answer.err << '\n';
            }
            // Slow answers are shown as they come, which also tells soon
            // when nobody reads them any more.
            if (settings_.budget > 0 || settings_.verbose) io_.out.flush();
            if (!io_.out) {  // nobody reads the answers any more: end the searches
                run_.abort = true;
                allSolved = false;
                break;
            }
        }
        io_.out.flush();
        progress_.clear();
        stop();
        return allSolved;
    }

    const SolveSettings& settings_;
    RunState& run_;
    CommandIO io_;
    ProgressBar progress_;
    SplitPool pool_;                     // the workers lend themselves to it for the last inputs
    std::atomic<bool> finished_{false};  // every input read is answered, or the run stopped
    std::mutex mutex_;
    std::condition_variable job_;    // an input to solve, the end of input, or a stop
    std::condition_variable done_;   // the oldest answer is ready, or all are written
    std::condition_variable space_;  // room to read ahead, or a stop
    std::deque<Slot> window_;        // window_[0] is input number base_ + 1
    std::size_t base_ = 0;
    std::size_t nextJob_ = 0;
    std::size_t answered_ = 0;
    bool inputDone_ = false;
    bool stopped_ = false;
};

// Answers the inputs one at a time, each searched by all the threads.
template <typename NextInput>
bool solve_one_by_one(NextInput next, const SolveSettings& settings, RunState& run, CommandIO io) {
    const unsigned helpers = settings.threads - 1;
    SplitPool pool(helpers);
    bool allSolved = true;
    std::size_t number = 0;
    while (std::optional<Input> input = next()) {
        const Answer answer =
            answer_input(*input, ++number, settings, run, Searchers{&pool, helpers}, io);
        io.out << answer.out << '\n';
        if (!answer.solved) allSolved = false;
        if (!answer.err.empty()) {
            io.out.flush();
            io.err << answer.err << '\n';
        }
        if (settings.budget > 0 || settings.verbose) io.out.flush();
        if (!io.out) return false;  // nobody reads the answers any more
    }
    io.out.flush();
    return allSolved && static_cast<bool>(io.out);
}

}  // namespace

int run_solve(std::span<const std::string_view> args, CommandIO io) {
    ParsedArgs parsed;
    if (const auto status =
            parse_command_line(args, kSolveOptions, "solve", kUsage, kDescription, io, parsed))
        return *status;

    SolveSettings settings;
    settings.maxLength =
        static_cast<int32_t>(parsed.integer("max-length").value_or(DEFAULT_MAX_LENGTH));
    settings.timeLimit =
        static_cast<int32_t>(parsed.integer("time-limit").value_or(DEFAULT_TIME_LIMIT));
    if (parsed.has("no-separator")) settings.markPhases = 0;
    if (const auto text = parsed.value("cache")) settings.cache = std::string(*text);
    settings.threads = static_cast<unsigned>(
        parsed.integer("threads").value_or(std::max(1U, std::thread::hardware_concurrency())));
    settings.colors = parsed.has("colors");
    settings.json = parsed.has("json");
    settings.tables.cache_dir = settings.cache;
    settings.tables.accelerate = parsed.has("accelerate");
    settings.tables.sink = parsed.has("quiet") ? quiet_sink() : error_stream_sink(io);
    settings.split = parsed.has("split");
    settings.verbose = parsed.has("verbose");
    settings.budget = parsed.seconds("budget").value_or(0);

    RunState run;
    bool allSolved = false;
    if (!parsed.positional.empty()) {
        std::size_t next = 0;
        const auto nextArgument = [&]() -> std::optional<Input> {
            if (next == parsed.positional.size()) return std::nullopt;
            return Input{parsed.positional[next++], 0};
        };
        if (settings.split || parsed.positional.size() == 1) {
            allSolved = solve_one_by_one(nextArgument, settings, run, io);
        } else {
            SolvePipeline pipeline(settings, run, io,
                                   static_cast<int64_t>(parsed.positional.size()));
            allSolved = pipeline.run(nextArgument);
        }
    } else {
        const auto nextLine = [&]() -> std::optional<Input> {
            std::optional<InputLine> line = read_line(io.in, MAX_LINE);
            if (!line) return std::nullopt;
            return Input{std::move(line->text), line->dropped};
        };
        if (settings.split) {
            allSolved = solve_one_by_one(nextLine, settings, run, io);
        } else {
            SolvePipeline pipeline(settings, run, io, 0);
            // The reader thread must not flush the output stream that the
            // writer fills, as a stream tied to it would before each read.
            std::ostream* const tied = io.in.tie(nullptr);
            allSolved = pipeline.run(nextLine);
            io.in.tie(tied);
        }
    }
    return allSolved ? EXIT_OK : EXIT_FAILED;
}

}  // namespace kelvaro::cli

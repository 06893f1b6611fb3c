// kelvaro-cli solve: solves facelet strings given as arguments or, without
// any, one per line of standard input, on several threads, answering in
// input order as soon as each answer and all before it are ready.

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <istream>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "solver/coordcube.h"
#include "solver/cube_defs.h"
#include "solver/search.h"

namespace kelvaro::cli {

namespace {

constexpr int32_t DEFAULT_MAX_LENGTH = 6767;
constexpr int32_t DEFAULT_TIME_LIMIT = 6767;
constexpr std::string_view DEFAULT_CACHE = "cache";
constexpr int64_t MAX_THREADS = 1024;
// Inputs read ahead per thread before earlier answers are written.
constexpr std::size_t READ_AHEAD_PER_THREAD = 16;

constexpr std::array kSolveOptions{
    OptionSpec{"max-length", "N", "at most N moves in all (default 6767)"},
    OptionSpec{"time-limit", "S", "give up after S seconds per cube (default 6767)"},
    OptionSpec{"no-separator", "", "leave out the \". \" between the two phases"},
    OptionSpec{"cache", "DIR", "directory of the table cache files (default \"cache\")"},
    OptionSpec{"threads", "T", "solve on T threads (default: the number of cores)"},
};

struct SolveSettings {
    int32_t maxLength = DEFAULT_MAX_LENGTH;
    int32_t timeLimit = DEFAULT_TIME_LIMIT;
    int32_t markPhases = 1;
    std::string cache{DEFAULT_CACHE};
    unsigned threads = 1;
};

struct Answer {
    std::string out;  // the line for standard output
    std::string err;  // the line for standard error, empty when solved
};

std::string_view trim(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The answer to input `number` (counted from 1).
Answer answer_input(std::string_view raw, std::size_t number, const SolveSettings& settings) {
    (void)prepare_tables(settings.cache);
    const std::string_view input = trim(raw);
    const std::string prefix = "error: input " + std::to_string(number) + ": ";
    if (input.size() > static_cast<std::size_t>(N_FACELET))
        return {"No solution!", prefix + "the facelet string has " + std::to_string(input.size()) +
                                    " characters; it needs exactly " + std::to_string(N_FACELET)};
    const SolveOutcome outcome = solve_cube(input, settings.maxLength, settings.timeLimit,
                                            settings.markPhases, settings.cache);
    if (outcome.solved()) return {outcome.text, {}};
    return {"No solution!",
            prefix + describe_failure(outcome, input, settings.maxLength, settings.timeLimit)};
}

// Inputs in flight: read, being solved, or solved and waiting for the
// answers before them to be written.
class SolvePipeline {
  public:
    SolvePipeline(const SolveSettings& settings, CommandIO io) : settings_(settings), io_(io) {}

    // Answers every input that `next` yields (it returns nothing at the end)
    // and returns whether all were solved.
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
        std::string input;
        std::optional<Answer> answer;
    };

    template <typename NextInput>
    void read(NextInput& next) {
        const std::size_t capacity = READ_AHEAD_PER_THREAD * settings_.threads;
        while (std::optional<std::string> input = next()) {
            std::unique_lock lock(mutex_);
            space_.wait(lock, [&] { return window_.size() < capacity; });
            window_.push_back(Slot{std::move(*input), std::nullopt});
            job_.notify_one();
        }
        std::lock_guard lock(mutex_);
        inputDone_ = true;
        job_.notify_all();
        done_.notify_all();
    }

    void work() {
        for (;;) {
            std::unique_lock lock(mutex_);
            job_.wait(lock, [&] { return nextJob_ < base_ + window_.size() || inputDone_; });
            if (nextJob_ == base_ + window_.size()) return;  // input done, nothing left
            const std::size_t index = nextJob_++;
            Slot& slot = window_[index - base_];  // stays in place until answered
            lock.unlock();
            Answer answer = answer_input(slot.input, index + 1, settings_);
            lock.lock();
            slot.answer = std::move(answer);
            if (index == base_) done_.notify_one();
        }
    }

    bool write() {
        bool allSolved = true;
        for (;;) {
            std::unique_lock lock(mutex_);
            const auto ready = [&] { return !window_.empty() && window_.front().answer; };
            if (!ready()) {
                lock.unlock();
                io_.out.flush();  // nothing to add yet: show what is written
                lock.lock();
            }
            done_.wait(lock, [&] { return ready() || (inputDone_ && window_.empty()); });
            if (window_.empty()) break;
            Answer answer = std::move(*window_.front().answer);
            window_.pop_front();
            ++base_;
            space_.notify_one();
            lock.unlock();
            io_.out << answer.out << '\n';
            if (!answer.err.empty()) {
                allSolved = false;
                io_.out.flush();
                io_.err << answer.err << '\n';
            }
        }
        io_.out.flush();
        return allSolved;
    }

    const SolveSettings& settings_;
    CommandIO io_;
    std::mutex mutex_;
    std::condition_variable job_;    // an input to solve, or the end of input
    std::condition_variable done_;   // the oldest answer is ready, or all are written
    std::condition_variable space_;  // room to read ahead
    std::deque<Slot> window_;        // window_[0] is input number base_ + 1
    std::size_t base_ = 0;
    std::size_t nextJob_ = 0;
    bool inputDone_ = false;
};

}  // namespace

int run_solve(std::span<const std::string_view> args, CommandIO io) {
    ParsedArgs parsed;
    if (const auto status = parse_command_line(
            args, kSolveOptions, "solve",
            "[--max-length N] [--time-limit S] [--no-separator] [--cache DIR] [--threads T] "
            "[FACELETS ...]",
            "Solves each facelet string given, or each line of standard input when none is\n"
            "given, and prints one line per input in input order: the solution, or \"No\n"
            "solution!\" with the reason on standard error. Exit status 0 when every input\n"
            "was solved, 1 otherwise, 2 on a usage error.",
            io, parsed))
        return *status;

    SolveSettings settings;
    if (const auto text = parsed.value("max-length")) {
        const auto value = parse_integer(*text, INT32_MIN, INT32_MAX);
        if (!value) return usage_error(io, "solve", "--max-length needs a whole number");
        settings.maxLength = static_cast<int32_t>(*value);
    }
    if (const auto text = parsed.value("time-limit")) {
        const auto value = parse_integer(*text, INT32_MIN, INT32_MAX);
        if (!value) return usage_error(io, "solve", "--time-limit needs a whole number of seconds");
        settings.timeLimit = static_cast<int32_t>(*value);
    }
    if (parsed.has("no-separator")) settings.markPhases = 0;
    if (const auto text = parsed.value("cache")) settings.cache = std::string(*text);
    settings.threads = std::max(1U, std::thread::hardware_concurrency());
    if (const auto text = parsed.value("threads")) {
        const auto value = parse_integer(*text, 1, MAX_THREADS);
        if (!value)
            return usage_error(io, "solve",
                               "--threads needs a number from 1 to " + std::to_string(MAX_THREADS));
        settings.threads = static_cast<unsigned>(*value);
    }

    SolvePipeline pipeline(settings, io);
    bool allSolved = false;
    if (!parsed.positional.empty()) {
        std::size_t next = 0;
        allSolved = pipeline.run([&]() -> std::optional<std::string> {
            if (next == parsed.positional.size()) return std::nullopt;
            return parsed.positional[next++];
        });
    } else {
        // The reader thread must not flush the output stream that the writer
        // fills, as a stream tied to it would before each read.
        std::ostream* const tied = io.in.tie(nullptr);
        allSolved = pipeline.run([&]() -> std::optional<std::string> {
            std::string line;
            if (!std::getline(io.in, line)) return std::nullopt;
            return line;
        });
        io.in.tie(tied);
    }
    return allSolved ? EXIT_OK : EXIT_FAILED;
}

}  // namespace kelvaro::cli

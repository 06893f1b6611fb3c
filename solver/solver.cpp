// The Solver handle: its cache directory made complete when it opens, its
// acceleration, and its worker threads, which solve the whole cubes of its
// batches and help its split solves.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "accel/accel_tables.h"
#include "cube_defs.h"
#include "fast/fast_search.h"
#include "kelvaro/kelvaro.h"
#include "messages.h"
#include "optimal/optimal_search.h"
#include "optimal/optimal_tables.h"
#include "portable.h"
#include "rejection.h"
#include "search_internal.h"
#include "split/split_search.h"
#include "table_preparation.h"
#include "text_format.h"

namespace kelvaro {

namespace {

// Inputs of a streaming batch read ahead per thread of the batch.
constexpr std::size_t READ_AHEAD_PER_THREAD = 16;
// How often the delivering thread of a streaming batch calls on_wait.
constexpr auto WAIT_INTERVAL = std::chrono::milliseconds(100);

unsigned thread_count(unsigned asked) {
    return std::clamp(asked == 0 ? usable_processors() : asked, 1U, MAX_THREADS);
}

}  // namespace

// The solver's threads; named, since Solver::State holds them.
namespace solver_threads {

// Runs copies of a job on the workers. The job may outlive none of what it
// refers to: finish() (or the destructor) takes back the copies not started
// and waits for those that did.
class TaskGroup;

// The solver's worker threads. Each runs the tasks posted to it and, between
// tasks, helps the split solves of the solver's pool.
class Workers {
  public:
    explicit Workers(unsigned limit) : limit_(limit) {}
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers() { stop(); }

    [[nodiscard]] SplitPool& pool() { return pool_; }

    // Starts threads until there are `count` of them (never more than the
    // limit, and fewer when the system has none to give); returns how many
    // there are.
    unsigned ensure(unsigned count) {
        const std::lock_guard lock(mutex_);
        count = std::min(count, limit_);
        while (threads_.size() < count && !stopping_.load()) {
            std::optional<std::thread> thread = start_thread([this] { loop(); });
            if (!thread) break;  // the threads there are do the work
            threads_.push_back(std::move(*thread));
        }
        return static_cast<unsigned>(threads_.size());
    }

    // Stops and joins the threads; their tasks must have ended.
    void stop() {
        {
            const std::lock_guard lock(mutex_);
            stopping_.store(true);
        }
        pool_.wake();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

  private:
    friend class TaskGroup;

    void post(TaskGroup* group, unsigned copies) {
        {
            const std::lock_guard lock(mutex_);
            for (unsigned k = 0; k < copies; ++k) tasks_.push_back(group);
            queued_.fetch_add(copies);
        }
        // The workers helping split solves look at the queue again.
        pool_.wake();
    }
    // Takes back the copies of `group` not started yet.
    void withdraw(const TaskGroup* group) {
        const std::lock_guard lock(mutex_);
        const auto removed = std::erase(tasks_, group);
        queued_.fetch_sub(removed);
    }

    void loop();

    SplitPool pool_{0};  // no threads of its own: the workers lend themselves to it
    const unsigned limit_;
    std::mutex mutex_;
    std::deque<TaskGroup*> tasks_;
    std::atomic<std::size_t> queued_{0};
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

class TaskGroup {
  public:
    // Posts `copies` runs of `job`; with no workers, none.
    TaskGroup(Workers* workers, std::function<void()> job, unsigned copies)
        : workers_(workers), job_(std::move(job)) {
        if (workers_ != nullptr && copies > 0) workers_->post(this, copies);
    }
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;
    ~TaskGroup() { finish(); }

    void finish() {
        if (workers_ == nullptr) return;
        workers_->withdraw(this);
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [&] { return running_ == 0; });
        workers_ = nullptr;
    }

  private:
    friend class Workers;

    // Called with the workers' lock held, as the copy leaves the queue.
    void begin() {
        const std::lock_guard lock(mutex_);
        ++running_;
    }
    void run() {
        job_();
        const std::lock_guard lock(mutex_);
        --running_;
        ended_.notify_all();
    }

    Workers* workers_;
    std::function<void()> job_;
    std::mutex mutex_;
    std::condition_variable ended_;
    unsigned running_ = 0;
};

void Workers::loop() {
    for (;;) {
        TaskGroup* group = nullptr;
        {
            const std::lock_guard lock(mutex_);
            if (stopping_.load()) return;
            if (!tasks_.empty()) {
                group = tasks_.front();
                tasks_.pop_front();
                queued_.fetch_sub(1);
                group->begin();
            }
        }
        if (group != nullptr) {
            group->run();
            continue;
        }
        pool_.assist([this] { return queued_.load() > 0 || stopping_.load(); });
    }
}

// Threads that search one cube with the caller: the pool and how many of
// its threads may join.
struct Helpers {
    SplitPool* pool = nullptr;
    unsigned count = 0;
};

// The first exception that a callback of a batch threw, on any of its threads.
class FirstFailure {
  public:
    // Keeps the exception being handled, unless one came before.
    void record() noexcept {
        const std::lock_guard lock(mutex_);
        if (!first_) first_ = std::current_exception();
    }
    void rethrow() {
        const std::lock_guard lock(mutex_);
        if (first_) std::rethrow_exception(first_);
    }

  private:
    std::mutex mutex_;
    std::exception_ptr first_;
};

}  // namespace solver_threads

using solver_threads::FirstFailure;
using solver_threads::Helpers;
using solver_threads::TaskGroup;
using solver_threads::Workers;

struct Solver::State {
    std::string cacheDir;
    const AccelTables* accel = nullptr;
    int optimalLevel = 1;     // the optimal search's table level
    unsigned maxThreads = 1;  // the threads it may use, the caller's included
    PreparationReport report;
    MessageSink sink;                  // for the tables prepared by a solve
    std::unique_ptr<Workers> workers;  // none once closed

    // The threads for a solve or a batch that asks for `asked` (0: all).
    [[nodiscard]] unsigned threads_for(unsigned asked) const {
        return asked == 0 ? maxThreads : std::min(asked, maxThreads);
    }

    // Up to `count` helpers, their threads started when need be.
    [[nodiscard]] Helpers helpers(unsigned count) const {
        if (count == 0 || workers == nullptr) return {};
        const unsigned there = workers->ensure(count);
        if (there == 0) return {};
        return {&workers->pool(), count};
    }

    // One cube, alone or with `helpers`, watching `cancel`; its outcome
    // (and each one the callback is given) with its list of moves.
    [[nodiscard]] SolveOutcome solve(std::string_view facelets, const SolveOptions& options,
                                     Helpers helpers, const std::atomic<bool>* cancel,
                                     const SolutionCallback& onImprovement) const {
        if (std::optional<std::string> invalid = invalid_options(options))
            return failed(SolveStatus::BadOption, std::move(*invalid));
        // The search reads 54 single-byte letters; any other text is
        // rejected here, its length and characters counted as characters.
        if (facelets.size() != FACELET_COUNT || !is_ascii(facelets)) {
            if (std::optional<Rejection> rejection = find_rejection(facelets))
                return failed(rejection->status, std::move(rejection->reason));
        }
        SolutionCallback listed;
        if (onImprovement)
            listed = [&onImprovement](const SolveOutcome& found, double seconds) {
                SolveOutcome withMoves = found;
                list_moves(withMoves);
                onImprovement(withMoves, seconds);
            };
        SolveOutcome outcome = search(facelets, options, helpers, cancel, listed);
        list_moves(outcome);
        return outcome;
    }

    [[nodiscard]] static SolveOutcome failed(SolveStatus status, std::string reason) {
        SolveOutcome outcome;
        outcome.status = status;
        outcome.reason = std::move(reason);
        return outcome;
    }

    static void list_moves(SolveOutcome& outcome) {
        if (outcome.solved())
            outcome.moves = move_list(outcome.text).value_or(std::vector<std::string>{});
    }

    [[nodiscard]] SolveOutcome search(std::string_view facelets, const SolveOptions& options,
                                      Helpers helpers, const std::atomic<bool>* cancel,
                                      const SolutionCallback& onImprovement) const {
        const auto began = std::chrono::steady_clock::now();
        if (options.optimal)
            return solve_optimal(facelets, options, helpers.pool, helpers.count, cancel,
                                 onImprovement, accel, optimalLevel, cacheDir, sink);
        const int32_t markPhases = options.separator ? 1 : 0;
        if (options.fast) {
            const FastLimits limits{options.max_length,
                                    options.time_limit,
                                    std::time(nullptr),
                                    std::nullopt,
                                    cancel,
                                    accel};
            return solve_fast(facelets, limits, markPhases, helpers.pool, helpers.count,
                              options.budget, began, onImprovement);
        }
        // A budget or a callback takes the split search, which can end a
        // search under way.
        if (helpers.pool == nullptr && !(options.budget > 0) && !onImprovement)
            return solve_cube_with(facelets, options.max_length, options.time_limit, markPhases,
                                   accel, cancel);
        const SplitLimits limits{options.max_length,
                                 options.time_limit,
                                 std::time(nullptr),
                                 std::nullopt,
                                 cancel,
                                 accel,
                                 1};
        SolveOutcome outcome =
            solve_within_budget(facelets, limits, markPhases, cacheDir, helpers.pool, helpers.count,
                                options.budget, began, onImprovement);
        // The split search ends a cancelled solve as if its time ran out.
        if (outcome.status == SolveStatus::TimeLimit && cancel != nullptr && cancel->load()) {
            outcome.status = SolveStatus::Cancelled;
            outcome.reason = std::string(CANCELLED_REASON);
        }
        return outcome;
    }

    // The callback of cube `index` in a batch.
    [[nodiscard]] static SolutionCallback improvement_of(std::size_t index,
                                                         const SolveOptions& options,
                                                         const BatchOptions& batch) {
        if (!batch.on_improvement) return options.on_improvement;
        return [&batch, index](const SolveOutcome& outcome, double seconds) {
            batch.on_improvement(index, outcome, seconds);
        };
    }

    std::vector<SolveOutcome> solve_many(std::span<const std::string> facelets,
                                         const SolveOptions& options,
                                         const BatchOptions& batch) const;
    std::size_t solve_stream(const CubeSource& next, const OutcomeSink& deliver,
                             const SolveOptions& options, const BatchOptions& batch) const;
    std::size_t solve_in_turn(const CubeSource& next, const OutcomeSink& deliver,
                              const SolveOptions& options, const BatchOptions& batch,
                              const std::atomic<bool>* cancel) const;
};

std::vector<SolveOutcome> Solver::State::solve_many(std::span<const std::string> facelets,
                                                    const SolveOptions& options,
                                                    const BatchOptions& batch) const {
    const std::size_t count = facelets.size();
    std::vector<SolveOutcome> results(count);
    const unsigned threads = threads_for(batch.threads);
    // The solves watch a token of their own, cancelled with the caller's or
    // when a callback throws, which ends the batch.
    CancelToken stop = options.cancel ? options.cancel->child() : CancelToken();
    FirstFailure failure;
    const auto solve_cube = [&](std::size_t i, Helpers with) {
        try {
            results[i] =
                solve(facelets[i], options, with, &stop.flag(), improvement_of(i, options, batch));
            if (batch.on_solved) batch.on_solved(i, results[i]);
        } catch (...) {
            failure.record();
            stop.cancel();
        }
    };
    if (batch.split || threads == 1) {
        const Helpers all = helpers(threads - 1);
        for (std::size_t i = 0; i < count; ++i) solve_cube(i, all);
        failure.rethrow();
        return results;
    }
    // Whole cubes per thread while more cubes than threads are left; the
    // threads without a cube left then search the last cubes with their
    // owners. Optimal solves take from milliseconds to many minutes, so any
    // of them may be the last one running: each can take helpers.
    const Helpers tail = helpers(threads - 1);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            solve_cube(i, count - i > threads && !options.optimal ? Helpers{} : tail);
            if (++finished == count && tail.pool != nullptr) tail.pool->wake();
        }
    };
    TaskGroup group(workers.get(), work, tail.pool != nullptr ? threads - 1 : 0);
    work();
    if (tail.pool != nullptr) tail.pool->assist([&] { return finished.load() == count; });
    group.finish();
    failure.rethrow();
    return results;
}

std::size_t Solver::State::solve_in_turn(const CubeSource& next, const OutcomeSink& deliver,
                                         const SolveOptions& options, const BatchOptions& batch,
                                         const std::atomic<bool>* cancel) const {
    const Helpers all = helpers(threads_for(batch.threads) - 1);
    std::size_t index = 0;
    while (std::optional<std::string> input = next()) {
        SolveOutcome outcome =
            solve(*input, options, all, cancel, improvement_of(index, options, batch));
        if (batch.on_solved) batch.on_solved(index, outcome);
        if (!deliver(index++, std::move(outcome))) break;
    }
    return index;
}

namespace {

// The inputs of a streaming batch in flight: read, being solved, or solved
// and waiting for the outcomes before them to be delivered. An exception of
// a callback on any of its threads stops it; the first is kept.
class Stream {
  public:
    struct Slot {
        std::string input;
        std::optional<SolveOutcome> outcome;
    };
    // Solves the input at `index`, with helpers for the last inputs.
    using Solve =
        std::function<SolveOutcome(const std::string& input, std::size_t index, bool withHelpers)>;

    // `stop` is cancelled when the batch stops.
    Stream(std::size_t capacity, unsigned threads, bool split, SplitPool* pool, CancelToken stop,
           Solve solve)
        : capacity_(capacity),
          threads_(threads),
          split_(split),
          pool_(pool),
          stop_(std::move(stop)),
          solve_(std::move(solve)) {}

    // Reads every input of `next` while there is room, until the end or a stop.
    void read(const CubeSource& next) {
        try {
            for (;;) {
                {
                    std::unique_lock lock(mutex_);
                    space_.wait(lock, [&] { return window_.size() < capacity_ || stopped_; });
                    if (stopped_) break;
                }
                std::optional<std::string> input = next();
                if (!input) break;
                const std::lock_guard lock(mutex_);
                window_.push_back(Slot{std::move(*input), std::nullopt});
                job_.notify_one();
            }
        } catch (...) {
            fail();
        }
        {
            const std::lock_guard lock(mutex_);
            inputDone_ = true;
            if (answered_ == base_ + window_.size()) finished_ = true;
            job_.notify_all();
            ready_.notify_all();
        }
        wake_pool();
    }

    // Solves inputs until none is left to take.
    void work() {
        for (;;) {
            std::unique_lock lock(mutex_);
            job_.wait(lock,
                      [&] { return nextJob_ < base_ + window_.size() || inputDone_ || stopped_; });
            if (stopped_) return;
            const std::size_t end = base_ + window_.size();
            if (nextJob_ == end) return;
            const std::size_t index = nextJob_++;
            Slot& slot = window_[index - base_];  // stays in place until delivered
            // The last inputs, no more of them than threads, are searched
            // with the threads that have no input left.
            const bool withHelpers = split_ || (inputDone_ && end - index <= threads_);
            lock.unlock();
            std::optional<SolveOutcome> outcome;
            try {
                outcome = solve_(slot.input, index, withHelpers);
            } catch (...) {
                fail();
                return;
            }
            lock.lock();
            slot.outcome = std::move(outcome);
            ++answered_;
            const bool all = inputDone_ && answered_ == base_ + window_.size();
            if (index == base_) ready_.notify_one();
            if (all) finished_ = true;
            lock.unlock();
            if (all) wake_pool();
        }
    }

    // Solves inputs, then helps the last ones until every input read is
    // solved or the batch stops.
    void work_then_help() {
        work();
        if (pool_ != nullptr) pool_->assist([&] { return finished_.load(); });
    }

    // The next outcome in order, waiting for it (with `onWait` before and
    // every WAIT_INTERVAL while it waits); nothing after the last one, or
    // once the batch stopped.
    std::optional<SolveOutcome> next_outcome(const std::function<void()>& onWait) {
        std::unique_lock lock(mutex_);
        const auto ready = [&] { return !window_.empty() && window_.front().outcome; };
        const auto over = [&] { return ready() || (inputDone_ && window_.empty()) || stopped_; };
        if (!over()) {
            const auto wait_hook = [&] {
                if (!onWait) return;
                lock.unlock();
                onWait();
                lock.lock();
            };
            wait_hook();
            while (!ready_.wait_for(lock, WAIT_INTERVAL, over)) wait_hook();
        }
        if (stopped_ || window_.empty()) return std::nullopt;
        SolveOutcome outcome = std::move(*window_.front().outcome);
        window_.pop_front();
        ++base_;
        space_.notify_one();
        return outcome;
    }

    // Ends the batch early: no more inputs are read or taken, and the
    // solves under way are cancelled.
    void stop() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
            finished_ = true;
            job_.notify_all();
            space_.notify_all();
            ready_.notify_all();
        }
        stop_.cancel();
        wake_pool();
    }

    [[nodiscard]] bool stopped() {
        const std::lock_guard lock(mutex_);
        return stopped_;
    }

    // Throws the first exception of a callback, if one threw.
    void rethrow() { failure_.rethrow(); }

  private:
    // Keeps the exception being handled and stops the batch.
    void fail() {
        failure_.record();
        stop();
    }

    void wake_pool() {
        if (pool_ != nullptr) pool_->wake();
    }

    const std::size_t capacity_;
    const unsigned threads_;
    const bool split_;
    SplitPool* const pool_;
    CancelToken stop_;
    const Solve solve_;
    FirstFailure failure_;
    std::atomic<bool> finished_{false};  // every input read is solved, or the batch stopped
    std::mutex mutex_;
    std::condition_variable job_;    // an input to solve, the end of input, or a stop
    std::condition_variable ready_;  // the oldest outcome is ready, all are delivered, or a stop
    std::condition_variable space_;  // room to read ahead, or a stop
    std::deque<Slot> window_;        // window_[0] is input base_
    std::size_t base_ = 0;
    std::size_t nextJob_ = 0;
    std::size_t answered_ = 0;
    bool inputDone_ = false;
    bool stopped_ = false;
};

// Joins a thread when it goes out of scope.
class JoiningThread {
  public:
    explicit JoiningThread(std::thread thread) : thread_(std::move(thread)) {}
    JoiningThread(const JoiningThread&) = delete;
    JoiningThread& operator=(const JoiningThread&) = delete;
    ~JoiningThread() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::thread thread_;
};

}  // namespace

std::size_t Solver::State::solve_stream(const CubeSource& next, const OutcomeSink& deliver,
                                        const SolveOptions& options,
                                        const BatchOptions& batch) const {
    // The solves watch a token of their own, cancelled with the caller's or
    // when the batch stops early.
    const CancelToken stop = options.cancel ? options.cancel->child() : CancelToken();
    const std::atomic<bool>* const cancel = &stop.flag();
    const unsigned threads = threads_for(batch.threads);
    const Helpers helping = helpers(threads - 1);
    // Inputs are taken by one thread besides the workers (the caller
    // delivers): one thread alone when each input is split.
    const unsigned takers = batch.split ? 1 : threads;
    Stream stream(READ_AHEAD_PER_THREAD * threads, threads, batch.split, helping.pool, stop,
                  [&](const std::string& input, std::size_t index, bool withHelpers) {
                      // Any optimal solve may be the last one running (see
                      // solve_many): each can take the threads left free.
                      const bool helped = withHelpers || options.optimal;
                      SolveOutcome outcome = solve(input, options, helped ? helping : Helpers{},
                                                   cancel, improvement_of(index, options, batch));
                      if (batch.on_solved && !stream.stopped()) batch.on_solved(index, outcome);
                      return outcome;
                  });
    std::optional<std::thread> taker = start_thread([&] { stream.work_then_help(); });
    if (!taker) return solve_in_turn(next, deliver, options, batch, cancel);
    std::optional<std::thread> reader = start_thread([&] { stream.read(next); });
    if (!reader) {
        stream.stop();
        taker->join();
        return solve_in_turn(next, deliver, options, batch, cancel);
    }
    std::size_t delivered = 0;
    {
        // Whatever ends the delivery (the end, a stop, an exception of the
        // caller's callbacks), the threads are gone before this returns.
        const JoiningThread joinTaker(std::move(*taker));
        const JoiningThread joinReader(std::move(*reader));
        TaskGroup group(
            workers.get(), [&] { stream.work(); }, helping.pool != nullptr ? takers - 1 : 0);
        struct Ending {
            Stream& stream;
            ~Ending() { stream.stop(); }
        } ending{stream};
        while (std::optional<SolveOutcome> outcome = stream.next_outcome(batch.on_wait))
            if (!deliver(delivered++, std::move(*outcome))) break;
    }
    stream.rethrow();
    return delivered;
}

Solver::Solver(SolverOptions options) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.cacheDir = std::move(options.cache_dir);
    const MessageSink sink =
        options.sink ? std::move(options.sink) : once_per_detail(standard_error_sink);
    if (options.accelerate) {
        s.report = open_acceleration(s.cacheDir, sink);
        s.accel = acceleration();
    } else {
        s.report = open_tables(s.cacheDir, sink);
    }
    s.optimalLevel = options.optimal_level;
    if (s.optimalLevel < 0 || s.optimalLevel > OPTIMAL_LEVELS) {
        const std::string text = "There is no optimal table level " +
                                 std::to_string(options.optimal_level) + "; using level 1.\n";
        sink(Message{MessageKind::Warning, text, 0, {}});
        s.optimalLevel = 1;
    }
    if (s.optimalLevel == 0) s.optimalLevel = std::max(1, cached_optimal_level(s.cacheDir));
    if (options.optimal) {
        PreparationReport optimal = open_optimal(s.optimalLevel, s.cacheDir, sink);
        for (TableReport& table : optimal.tables) s.report.tables.push_back(std::move(table));
        s.report.milliseconds += optimal.milliseconds;
    }
    s.sink = sink;
    s.maxThreads = thread_count(options.threads);
    s.workers = std::make_unique<Workers>(s.maxThreads - 1);
}

Solver::Solver(Solver&&) noexcept = default;
Solver& Solver::operator=(Solver&& other) noexcept {
    if (this != &other) {
        close();
        state_ = std::move(other.state_);
    }
    return *this;
}

Solver::~Solver() {
    close();
}

const PreparationReport& Solver::report() const {
    return state_->report;
}

const std::string& Solver::cache_dir() const {
    return state_->cacheDir;
}

bool Solver::accelerated() const {
    return state_->accel != nullptr;
}

int Solver::optimal_level() const {
    return state_->optimalLevel;
}

unsigned Solver::threads() const {
    return state_->maxThreads;
}

SolveOutcome Solver::solve(std::string_view facelets, const SolveOptions& options) const {
    const State& s = *state_;
    return s.solve(facelets, options, s.helpers(s.threads_for(options.threads) - 1),
                   options.cancel ? &options.cancel->flag() : nullptr, options.on_improvement);
}

std::vector<SolveOutcome> Solver::solve_many(std::span<const std::string> facelets,
                                             const SolveOptions& options,
                                             const BatchOptions& batch) const {
    return state_->solve_many(facelets, options, batch);
}

std::size_t Solver::solve_stream(const CubeSource& next, const OutcomeSink& deliver,
                                 const SolveOptions& options, const BatchOptions& batch) const {
    return state_->solve_stream(next, deliver, options, batch);
}

std::optional<std::string> Solver::rejection_reason(std::string_view facelets) const {
    return kelvaro::rejection_reason(facelets);
}

void Solver::close() {
    if (!state_ || !state_->workers) return;
    state_->workers->stop();
    state_->workers.reset();
    state_->maxThreads = 1;
}

}  // namespace kelvaro

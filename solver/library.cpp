// The public interface around the Solver: version, the message sinks, the
// cancel tokens, and the free functions over the default solver.
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kelvaro/kelvaro.h"
#include "solver/immortal.h"
#include "solver/messages.h"

namespace kelvaro {

std::string_view version() {
    return KELVARO_VERSION;
}

void standard_error_sink(const Message& message) {
    if (message.kind == MessageKind::Progress) return;
    const std::string_view said = message.detail.empty() ? message.text : message.detail;
    std::fwrite(said.data(), 1, said.size(), stderr);
    std::fflush(stderr);
}

MessageSink once_per_detail(MessageSink sink) {
    // The sink is called from one thread at a time; the set is the filter's
    // own, shared by its copies.
    auto said = std::make_shared<std::set<std::string, std::less<>>>();
    return [sink = std::move(sink), said](const Message& message) {
        if (!message.detail.empty() && !said->emplace(message.detail).second) return;
        sink(message);
    };
}

void quiet_sink(const Message&) {}

bool PreparationReport::all_saved() const {
    for (const TableReport& table : tables)
        if (table.source != TableSource::Loaded && !table.saved) return false;
    return true;
}

// ---- Cancel tokens ----

// A token's flag and the tokens made by child(), which it cancels with
// itself. Locks are taken from parent to child only.
struct CancelToken::State {
    std::atomic<bool> flag{false};
    std::mutex mutex;
    std::vector<std::weak_ptr<State>> children;

    void cancel() noexcept {
        const std::lock_guard lock(mutex);
        flag.store(true);
        for (const std::weak_ptr<State>& child : children)
            if (const std::shared_ptr<State> state = child.lock()) state->cancel();
        children.clear();
    }
};

CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

void CancelToken::cancel() noexcept {
    state_->cancel();
}

bool CancelToken::cancelled() const noexcept {
    return state_->flag.load();
}

const std::atomic<bool>& CancelToken::flag() const noexcept {
    return state_->flag;
}

CancelToken CancelToken::child() const {
    CancelToken child;
    const std::lock_guard lock(state_->mutex);
    if (state_->flag.load()) {
        child.state_->flag.store(true);
    } else {
        std::erase_if(state_->children, [](const std::weak_ptr<State>& c) { return c.expired(); });
        state_->children.push_back(child.state_);
    }
    return child;
}

// ---- The default solver ----

namespace {

// The solvers behind the free functions. They are never destroyed, so that
// no free call made while the process exits finds them gone.
class DefaultSolvers {
  public:
    // The solver the free solves use, opened on DEFAULT_CACHE_DIR with the
    // default sink when nothing opened one yet.
    const Solver& current() {
        if (const Solver* solver = current_.load(std::memory_order_acquire)) return *solver;
        const std::lock_guard lock(mutex_);
        if (current_.load() == nullptr) (void)open({});
        return *current_.load();
    }

    PreparationReport prepare(const PrepareOptions& options) {
        const std::lock_guard lock(mutex_);
        if (prepared_.contains({options.cache_dir, options.accelerate}) ||
            prepared_.contains({options.cache_dir, true}))
            return {};
        return open(options);
    }

  private:
    // Opens the solver that `options` call for and brings their directory up
    // to date; called with the lock held.
    PreparationReport open(const PrepareOptions& options) {
        SolverOptions solver{options.cache_dir, options.accelerate, options.sink, 0};
        PreparationReport report;
        std::optional<Solver>& slot = options.accelerate ? accelerated_ : plain_;
        if (current_.load() == nullptr || (options.accelerate && !accelerated_)) {
            report = slot.emplace(std::move(solver)).report();
            current_.store(&*slot, std::memory_order_release);
        } else {
            // The solver stays; a solver of one thread checks the directory.
            solver.threads = 1;
            report = Solver(std::move(solver)).report();
        }
        prepared_.insert({options.cache_dir, options.accelerate});
        return report;
    }

    std::mutex mutex_;
    std::optional<Solver> plain_;
    std::optional<Solver> accelerated_;  // once a prepare() asked for acceleration
    std::atomic<const Solver*> current_{nullptr};
    std::set<std::pair<std::string, bool>> prepared_;  // directories and acceleration choices
};

}  // namespace

PreparationReport prepare(const PrepareOptions& options) {
    return immortal<DefaultSolvers>().prepare(options);
}

SolveOutcome solve(std::string_view facelets, const SolveOptions& options) {
    return immortal<DefaultSolvers>().current().solve(facelets, options);
}

std::vector<SolveOutcome> solve_many(std::span<const std::string> facelets,
                                     const SolveOptions& options, unsigned threads) {
    if (facelets.empty()) return {};
    BatchOptions batch;
    batch.threads = threads;
    return immortal<DefaultSolvers>().current().solve_many(facelets, options, batch);
}

}  // namespace kelvaro

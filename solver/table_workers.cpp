/*
 * Runs an indexed job on a fixed set of helper threads plus the calling thread. parallel_for()
 * publishes the job, its count and a new round number under the mutex and wakes the helpers. They
 * and the caller then take indices from one atomic counter in drain(). One round must end before
 * the next begins, since all rounds share these fields.
 */
#include "table_workers.h"

#include <sched.h>

#include <algorithm>
#include <optional>

#include "portable.h"

namespace kelvaro {

namespace {

// More threads than this gain nothing on tables of about a million entries.
constexpr unsigned kMaxThreads = 32;

}  // namespace

unsigned usable_processors() {
    if constexpr (!THREADS_AVAILABLE) return 1;
#if !defined(__EMSCRIPTEN__)
    // WebAssembly has no affinity masks: there, the processors the browser reports.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    // hardware_concurrency() may return 0 when the number is unknown, hence the floor of 1.
    return std::max(1U, std::thread::hardware_concurrency());
}

TableWorkers::TableWorkers(unsigned threads) {
    if (threads == 0) threads = usable_processors();
    threads = std::clamp(threads, 1U, kMaxThreads);
    helpers_.reserve(threads - 1);
    for (unsigned i = 1; i < threads; ++i) {
        std::optional<std::thread> helper = start_thread([this] { helper_loop(); });
        if (!helper) break;  // fewer helpers than asked; the work gets done all the same
        helpers_.push_back(std::move(*helper));
    }
}

TableWorkers::~TableWorkers() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : helpers_) t.join();
}

void TableWorkers::drain() {
    // Relaxed order is enough, as the counter only hands out distinct indices; the mutex makes
    // job_ and count_ visible. Each thread overshoots once: 4 threads and a count of 10 leave
    // next_ at 14.
    for (std::size_t i = next_.fetch_add(1, std::memory_order_relaxed); i < count_;
         i = next_.fetch_add(1, std::memory_order_relaxed))
        (*job_)(i);
}

void TableWorkers::helper_loop() {
    unsigned seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || round_ != seen; });
            if (stop_) return;
            seen = round_;
        }
        drain();
        {
            const std::lock_guard lock(mutex_);
            --running_;
        }
        finished_.notify_one();
    }
}

void TableWorkers::parallel_for(std::size_t count, const std::function<void(std::size_t)>& job) {
    if (helpers_.empty() || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) job(i);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        job_ = &job;
        count_ = count;
        next_.store(0, std::memory_order_relaxed);
        // Every helper must check in, even one that finds no index left, so that none still reads
        // job_ or count_ when a later round replaces them.
        running_ = static_cast<unsigned>(helpers_.size());
        ++round_;
    }
    wake_.notify_all();
    drain();
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return running_ == 0; });
    job_ = nullptr;
}

}  // namespace kelvaro

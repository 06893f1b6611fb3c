#include "split_pool.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "solver/portable.h"

namespace kelvaro {

void SpinMutex::lock() noexcept {
    for (uint32_t round = 1; locked_.exchange(true, std::memory_order_acquire); ++round) {
        while (locked_.load(std::memory_order_relaxed)) {
            // The holder may have lost its processor: let it run.
            if (round++ % SPIN_CLOCK_INTERVAL == 0) std::this_thread::yield();
        }
    }
}

bool SpinMutex::try_lock() noexcept {
    return !locked_.load(std::memory_order_relaxed) &&
           !locked_.exchange(true, std::memory_order_acquire);
}

void SpinMutex::unlock() noexcept {
    locked_.store(false, std::memory_order_release);
}

SplitPool::SplitPool(unsigned threads) {
    grow(threads);
}

SplitPool::~SplitPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        generation_.fetch_add(1);
    }
    changed_.notify_all();
    for (std::thread& t : own_) t.join();
}

void SplitPool::grow(unsigned threads) {
    std::lock_guard lock(mutex_);
    threads = std::min(threads, MAX_THREADS);
    while (own_.size() < threads) {
        std::optional<std::thread> thread = start_thread([this] { helper_loop(nullptr); });
        if (!thread) break;  // no more threads: the solves run on those there are
        own_.push_back(std::move(*thread));
    }
}

unsigned SplitPool::threads() const {
    std::lock_guard lock(mutex_);
    return static_cast<unsigned>(own_.size());
}

void SplitPool::assist(const std::function<bool()>& done) {
    helper_loop(&done);
}

void SplitPool::wake() {
    {
        std::lock_guard lock(mutex_);
        generation_.fetch_add(1);
    }
    changed_.notify_all();
}

void SplitPool::helper_loop(const std::function<bool()>* done) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_ || (done != nullptr && (*done)())) return;
        // The open solve with the fewest helpers, so that the threads spread
        // over the solves of a batch's last cubes.
        PoolJob* pick = nullptr;
        for (PoolJob* j : jobs_)
            if (j->open() && j->helpers_ < j->maxHelpers_ &&
                (pick == nullptr || j->helpers_ < pick->helpers_))
                pick = j;
        if (pick == nullptr) {
            // Solves of one cube often follow each other closely: a thread
            // that has just helped looks out for the next one a moment
            // before it sleeps, saving the wake-up.
            const uint64_t seen = generation_.load();
            lock.unlock();
            (void)spin_until([&] { return generation_.load(std::memory_order_relaxed) != seen; });
            lock.lock();
            if (generation_.load() == seen) {
                ++sleeping_;
                changed_.wait(lock);
                --sleeping_;
            }
            continue;
        }
        PoolJob& j = *pick;
        // The first thread to join a solve wakes the sleeping ones while it
        // takes more, so that the caller that posted it wakes only one and
        // starts on its solve at once.
        if (j.helpers_.fetch_add(1) + 1 < j.maxHelpers_ && sleeping_ > 0) changed_.notify_all();
        lock.unlock();
        j.work();
        lock.lock();
        if (j.helpers_.fetch_sub(1) == 1) left_.notify_all();
    }
}

void SplitPool::post(PoolJob& job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(&job);
        generation_.fetch_add(1);
        if (sleeping_ == 0) return;
    }
    changed_.notify_one();
}

void SplitPool::withdraw(PoolJob& job) {
    std::unique_lock lock(mutex_);
    jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
    if (job.helpers_.load() == 0) return;
    // The helpers leave as soon as they see the answer: a moment's wait.
    lock.unlock();
    const bool left = spin_until([&] { return job.helpers_.load() == 0; });
    lock.lock();
    if (!left) left_.wait(lock, [&] { return job.helpers_.load() == 0; });
}

}  // namespace kelvaro

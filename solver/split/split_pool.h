// The threads that help split solves: a pool whose threads join the solves
// posted to it, each up to the number of helpers it takes. A solver's
// worker threads lend themselves to its pool between their batch tasks.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "kelvaro/kelvaro.h"

namespace kelvaro {

// How long a thread out of work looks for more before it sleeps, and how
// often it reads the clock meanwhile. On a busy virtual machine, waking a
// sleeping thread can take longer than a whole solve.
inline constexpr auto SPIN_TIME = std::chrono::milliseconds(1);
inline constexpr uint32_t SPIN_CLOCK_INTERVAL = 256;

// Busy-waits, for at most SPIN_TIME, until `ready()`; returns whether it
// became true.
template <typename Ready>
bool spin_until(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + SPIN_TIME;
    for (uint32_t round = 1;; ++round) {
        if (ready()) return true;
        if (round % SPIN_CLOCK_INTERVAL == 0) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::yield();
        }
    }
}

// A lock for the short steps of split solves: threads that find it held
// spin (letting the holder run now and then) instead of sleeping, since it is
// held only for a moment and sleeping would cost more than the wait.
class SpinMutex {
  public:
    void lock() noexcept;
    bool try_lock() noexcept;
    void unlock() noexcept;

  private:
    std::atomic<bool> locked_{false};
};

// A solve that threads of a SplitPool can join while it is posted.
class PoolJob {
  public:
    PoolJob(const PoolJob&) = delete;
    PoolJob& operator=(const PoolJob&) = delete;

    // A joining thread's share of the work: returns when that thread can
    // help no further.
    virtual void work() = 0;
    // Whether a thread joining now can still help. Asked with the pool's
    // lock held: it must not wait for any lock.
    [[nodiscard]] virtual bool open() const = 0;

  protected:
    explicit PoolJob(unsigned maxHelpers) : maxHelpers_(maxHelpers) {}
    ~PoolJob() = default;

  private:
    friend class SplitPool;
    const unsigned maxHelpers_;
    // Helpers at work on it: changed with the pool's lock held, read without
    // it once the job is withdrawn.
    std::atomic<unsigned> helpers_{0};
};

// Threads that help split solves: its own threads, and any thread that
// lends itself through assist().
class SplitPool {
  public:
    // Starts `threads` threads of the pool's own.
    explicit SplitPool(unsigned threads = 0);
    SplitPool(const SplitPool&) = delete;
    SplitPool& operator=(const SplitPool&) = delete;
    // Stops and joins the pool's threads; no solve may still be running.
    ~SplitPool();

    // Starts threads until the pool has at least `threads` of its own (at
    // most MAX_THREADS).
    void grow(unsigned threads);
    [[nodiscard]] unsigned threads() const;

    // Lends the calling thread to the pool's solves until `done()` is true.
    // `done` is asked with the pool's lock held, before each solve it helps
    // and after every wake(); it must not wait for a lock held by a caller of
    // wake() or of solve_split().
    void assist(const std::function<bool()>& done);
    // Has every assisting thread ask its `done` again.
    void wake();

    // Offers `job` to the pool's threads until withdraw(job), which waits
    // until none of them works on it any more.
    void post(PoolJob& job);
    void withdraw(PoolJob& job);

  private:
    void helper_loop(const std::function<bool()>* done);

    mutable SpinMutex mutex_;
    std::condition_variable_any changed_;  // a solve was posted, a wake(), the pool stops
    std::condition_variable_any left_;     // the last helper of a solve left it
    // Counts the solves posted, the wake() calls and the stop, so that a
    // thread can tell whether one came while it looked away.
    std::atomic<uint64_t> generation_{0};
    std::vector<PoolJob*> jobs_;  // solves that take helpers (not owned)
    unsigned sleeping_ = 0;       // threads waiting on changed_
    std::vector<std::thread> own_;
    bool stopping_ = false;
};

}  // namespace kelvaro

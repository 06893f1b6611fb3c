// A small pool of worker threads for building the solver tables: the move
// tables are filled in slices of rows and each breadth-first pass of a
// pruning table in slices of entries, all slices of one step at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "kelvaro/kelvaro.h"

namespace kelvaro {

class TableWorkers {
  public:
    // `threads` counts the calling thread too; 0 picks one per processor that
    // the process may run on.
    explicit TableWorkers(unsigned threads = 0);
    TableWorkers(const TableWorkers&) = delete;
    TableWorkers& operator=(const TableWorkers&) = delete;
    ~TableWorkers();

    // Calls job(i) once for every i in [0, count), spread over the workers and
    // the calling thread, and returns when every call has returned. Calls may
    // run at the same time, in any order.
    void parallel_for(std::size_t count, const std::function<void(std::size_t)>& job);

    [[nodiscard]] unsigned size() const { return static_cast<unsigned>(helpers_.size()) + 1; }

  private:
    void helper_loop();
    void drain();

    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    const std::function<void(std::size_t)>* job_ = nullptr;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    unsigned round_ = 0;    // counts parallel_for calls; a change wakes the helpers
    unsigned running_ = 0;  // helpers still working on the current round
    bool stop_ = false;
};

}  // namespace kelvaro

// A progress bar on standard error for long runs on a terminal: it appears
// once a run has taken a second, is redrawn in place at most every INTERVAL,
// and is cleared before other output and at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace kelvaro::cli {

class ProgressBar {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto DELAY = std::chrono::seconds(1);
    static constexpr auto INTERVAL = std::chrono::milliseconds(100);

    // `total` 0: the number of items is not known, only the count is shown.
    ProgressBar(std::ostream& err, bool enabled, int64_t total)
        : err_(err), total_(total), enabled_(enabled), start_(Clock::now()) {}

    // Shows `done` items, once the run has lasted DELAY and the last drawing
    // is INTERVAL old. A run whose every item is done is about to clear the
    // bar: its full bar is not drawn, so that nothing is drawn after the last
    // line of output.
    void draw(int64_t done) {
        if (!enabled_ || (total_ > 0 && done >= total_)) return;
        const auto now = Clock::now();
        if (now - start_ < DELAY || now - last_ < INTERVAL) return;
        last_ = now;
        std::string line = "\r";
        if (total_ > 0) {
            const auto filled = static_cast<std::size_t>(done * WIDTH / total_);
            line += '[';
            line += std::string(filled, '#');
            line += std::string(static_cast<std::size_t>(WIDTH) - filled, '.');
            line += "] " + std::to_string(done) + "/" + std::to_string(total_);
        } else {
            line += std::to_string(done) + " solved";
        }
        err_ << line << std::flush;
        drawn_ = true;
    }

    // Removes the bar from the terminal line.
    void clear() {
        if (!drawn_) return;
        err_ << "\r\033[K" << std::flush;
        drawn_ = false;
    }

  private:
    static constexpr int64_t WIDTH = 40;

    std::ostream& err_;
    int64_t total_;
    bool enabled_;
    bool drawn_ = false;
    Clock::time_point start_;
    Clock::time_point last_{};  // when the bar was last drawn
};

}  // namespace kelvaro::cli

// Frame pacing against absolute deadlines.
#include "frame_pacer.h"

#include <thread>

namespace kelvaro::window {

void FramePacer::set_rate(int fps) {
    if (fps <= 0) {
        period_ = {};
        return;
    }
    period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / fps;
    deadline_ = Clock::now() + period_;
}

Clock::time_point FramePacer::next_deadline(Clock::time_point deadline, Clock::time_point now,
                                            Clock::duration period) {
    const auto next = deadline + period;
    return next <= now ? now + period : next;
}

void FramePacer::wait() {
    if (period_ == Clock::duration::zero()) return;
    // Sleep most of the way, then yield the last stretch, since a sleep
    // wakes a little late. The stretch is short: yielding with nothing else
    // to run is busy waiting, and a millisecond of it per frame would cost
    // more processor time than drawing the frame. A late wake-up only
    // shortens the next frame; the long-run rate stays exact.
    constexpr auto kYieldMargin = std::chrono::microseconds(200);
    if (Clock::now() < deadline_ - kYieldMargin) {
        std::this_thread::sleep_until(deadline_ - kYieldMargin);
    }
    while (Clock::now() < deadline_) std::this_thread::yield();
    deadline_ = next_deadline(deadline_, Clock::now(), period_);
}

}  // namespace kelvaro::window

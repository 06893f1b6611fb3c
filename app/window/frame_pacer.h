// Frame pacing of the SDL window layer: EndDrawing waits here for the
// frame's slot at the target rate.
#pragma once

#include <chrono>

namespace kelvaro::window {

using Clock = std::chrono::steady_clock;

// Frames at a fixed period against absolute deadlines, so sleeping late in
// one frame does not lower the long-run rate.
class FramePacer {
  public:
    void set_rate(int fps);
    // Blocks until the current frame's deadline and moves it one period on.
    void wait();

    // The deadline after `deadline` given the time now: one period on, or
    // restarted from now after a stall longer than a period, so a slow frame
    // is not followed by a burst of unpaced ones.
    static Clock::time_point next_deadline(Clock::time_point deadline, Clock::time_point now,
                                           Clock::duration period);

  private:
    Clock::duration period_{};
    Clock::time_point deadline_{};
};

}  // namespace kelvaro::window

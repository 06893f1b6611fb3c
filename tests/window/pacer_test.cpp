// Deadlines of the frame pacer.
#include <gtest/gtest.h>

#include <chrono>

#include "frame_pacer.h"

namespace kelvaro::window {
namespace {

using std::chrono::milliseconds;

TEST(FramePacerTest, DeadlinesStayOnTheGridAndRestartAfterAStall) {
    const auto period = std::chrono::duration_cast<Clock::duration>(milliseconds(15));
    const Clock::time_point start{};
    const struct {
        milliseconds now;   // time the frame is done, from its deadline
        milliseconds next;  // the following deadline, from the same origin
    } kCases[]{
        {milliseconds(0), milliseconds(15)},  // on time
        {milliseconds(4), milliseconds(15)},  // a little late: the next frame is shorter
        {milliseconds(14), milliseconds(15)},
        {milliseconds(15), milliseconds(30)},  // a whole period late: restart from now
        {milliseconds(500), milliseconds(515)},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(FramePacer::next_deadline(start, start + c.now, period), start + c.next)
            << c.now.count() << " ms late";
    }
}

}  // namespace
}  // namespace kelvaro::window

// A small window under SDL's "dummy" video driver with frame capture on,
// shared by the window layer's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "raylib.h"
#include "window_testing.h"

namespace kelvaro::test {

inline bool same_color(Color a, Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

inline std::string describe(Color c) {
    std::string text = "(";
    for (const int channel : {c.r, c.g, c.b}) text.append(std::to_string(channel)).append(", ");
    text.append(std::to_string(c.a)).append(")");
    return text;
}

class WindowTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        InitWindow(kWidth, kHeight, "window test");
        ASSERT_TRUE(IsWindowReady());
        window_testing::capture_frames(true);
    }
    void TearDown() override {
        window_testing::capture_frames(false);
        CloseWindow();
    }

    // Runs one frame: clears to `background`, calls draw(), ends the frame
    // and returns the pixels it presented.
    template <typename Draw>
    const window_testing::Frame& frame(Color background, Draw draw) {
        BeginDrawing();
        ClearBackground(background);
        draw();
        EndDrawing();
        return window_testing::last_frame();
    }
    const window_testing::Frame& empty_frame() {
        return frame(DARKGRAY, [] {});
    }
};

}  // namespace kelvaro::test

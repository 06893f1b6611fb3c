// Mouse buttons, mouse position and close requests as frames see them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "raylib.h"
#include "window_fixture.h"
#include "window_testing.h"

namespace kelvaro::test {
namespace {

using window_testing::push_key;
using window_testing::push_mouse_button;
using window_testing::push_mouse_motion;

// Queues synthetic input and close events, runs frames and checks what the raylib-style query
// functions then report. Queries reflect what the last frame took in, so a test pushes its events
// first, runs a frame, and only then asks. The fixture-based tests leave window handling to
// WindowTest, while the close and lifetime tests choose an SDL video driver through the
// environment and then call InitWindow and CloseWindow themselves.
class InputTest : public WindowTest {};

TEST_F(InputTest, ClickWithinOneFrameIsPressedAndDownInExactlyThatFrame) {
    push_mouse_motion(40, 30);
    push_mouse_button(MOUSE_BUTTON_LEFT, true, 41, 32);
    // The release is queued before the frame runs, so the button is already up by the end of the
    // queue. The frame must still report it as down, or a fast click would be lost.
    push_mouse_button(MOUSE_BUTTON_LEFT, false, 41, 32);
    empty_frame();
    EXPECT_TRUE(IsMouseButtonPressed(MOUSE_BUTTON_LEFT));
    EXPECT_TRUE(IsMouseButtonDown(MOUSE_BUTTON_LEFT));
    // The position comes from the button events at (41, 32), which came after the motion to (40,
    // 30).
    EXPECT_FLOAT_EQ(GetMousePosition().x, 41.0f);
    EXPECT_FLOAT_EQ(GetMousePosition().y, 32.0f);

    empty_frame();
    EXPECT_FALSE(IsMouseButtonPressed(MOUSE_BUTTON_LEFT));
    EXPECT_FALSE(IsMouseButtonDown(MOUSE_BUTTON_LEFT));
}

TEST_F(InputTest, HeldButtonIsPressedOnceAndDownUntilReleased) {
    push_mouse_button(MOUSE_BUTTON_LEFT, true, 5, 5);
    empty_frame();
    EXPECT_TRUE(IsMouseButtonPressed(MOUSE_BUTTON_LEFT));
    for (int held_frame = 0; held_frame < 3; ++held_frame) {
        // Moving while holding must neither repeat the press nor drop the held state. The x values
        // are 6, 7 and 8, so the last frame leaves the pointer at 8.
        push_mouse_motion(6 + held_frame, 5);
        empty_frame();
        EXPECT_FALSE(IsMouseButtonPressed(MOUSE_BUTTON_LEFT));
        EXPECT_TRUE(IsMouseButtonDown(MOUSE_BUTTON_LEFT));
    }
    EXPECT_FLOAT_EQ(GetMousePosition().x, 8.0f);

    // Released and pressed again between two frames: a new press.
    push_mouse_button(MOUSE_BUTTON_LEFT, false, 8, 5);
    // The button is down in the frames on both sides of this pair, so comparing held states alone
    // would miss the press; the event itself has to count.
    push_mouse_button(MOUSE_BUTTON_LEFT, true, 8, 5);
    empty_frame();
    EXPECT_TRUE(IsMouseButtonPressed(MOUSE_BUTTON_LEFT));
    EXPECT_TRUE(IsMouseButtonDown(MOUSE_BUTTON_LEFT));

    push_mouse_button(MOUSE_BUTTON_LEFT, false, 8, 5);
    empty_frame();
    EXPECT_FALSE(IsMouseButtonPressed(MOUSE_BUTTON_LEFT));
    EXPECT_FALSE(IsMouseButtonDown(MOUSE_BUTTON_LEFT));
}

TEST_F(InputTest, ButtonsAreKeptApart) {
    push_mouse_button(MOUSE_BUTTON_RIGHT, true, 5, 5);
    empty_frame();
    EXPECT_TRUE(IsMouseButtonPressed(MOUSE_BUTTON_RIGHT));
    EXPECT_FALSE(IsMouseButtonPressed(MOUSE_BUTTON_LEFT));
    EXPECT_FALSE(IsMouseButtonDown(MOUSE_BUTTON_LEFT));
    EXPECT_FALSE(IsMouseButtonDown(MOUSE_BUTTON_MIDDLE));
    // Numbers below and far above the named buttons must simply read as not pressed and not down.
    for (const int unknown : {-1, 3, 1000}) {
        EXPECT_FALSE(IsMouseButtonPressed(unknown));
        EXPECT_FALSE(IsMouseButtonDown(unknown));
    }
}

class WindowSizeTest : public WindowTest {};

// A layout that reads the screen height each frame follows a window that was
// forced to another size: the size is the window's, and so is the frame.
TEST_F(WindowSizeTest, ScreenSizeFollowsAForcedResize) {
    EXPECT_EQ(GetScreenWidth(), kWidth);
    EXPECT_EQ(GetScreenHeight(), kHeight);
    // The height changes at every step, and the last entry returns to the starting size.
    const struct {
        int width;
        int height;
    } kSizes[]{{400, 200}, {kWidth, kHeight + 60}, {kWidth, kHeight}};
    for (const auto& size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        window_testing::force_window_size(size.width, size.height);
        empty_frame();
        ASSERT_EQ(GetScreenWidth(), size.width);
        ASSERT_EQ(GetScreenHeight(), size.height);
        const auto& f =
            frame(DARKGRAY, [] { DrawRectangle(10, GetScreenHeight() - 20, 10, 10, RED); });
        ASSERT_EQ(f.width, size.width);
        ASSERT_EQ(f.height, size.height);
        // The square covers the rows from height - 20 to height - 11. At height 200 that is 180 to
        // 189, so row 185 is red only if the callback saw the new height.
        EXPECT_TRUE(same_color(f.at(15, size.height - 15), RED));
    }
}

// Each close request ends the loop; a window opened again starts without it.
TEST(CloseRequestTest, EscapeQuitAndWindowCloseEachEndTheLoop) {
    const struct {
        const char* name;
        void (*request)();
    } kRequests[]{
        {"escape", [] { window_testing::push_key(KEY_ESCAPE, true); }},
        {"quit", window_testing::push_quit},
        {"window close", window_testing::push_window_close},
    };
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    for (const auto& c : kRequests) {
        SCOPED_TRACE(c.name);
        InitWindow(64, 48, "close test");
        // From the second round on, this also shows that the previous round's request did not
        // survive CloseWindow and InitWindow.
        ASSERT_FALSE(WindowShouldClose());
        BeginDrawing();
        EndDrawing();
        EXPECT_FALSE(WindowShouldClose());
        // The request is only queued here; it takes effect once a whole frame has run.
        c.request();
        EXPECT_FALSE(WindowShouldClose()) << "seen before the frame ended";
        BeginDrawing();
        EndDrawing();
        EXPECT_TRUE(WindowShouldClose());
        CloseWindow();
    }
}

TEST(WindowLifeTest, NoReachableDisplayDoesNotRunAnInvisibleWindow) {
    // Without a display SDL would fall back to a driver with no screen; the
    // program must not go on with a window nobody sees.
    ::unsetenv("SDL_VIDEODRIVER");
    ::setenv("DISPLAY", ":4099", 1);  // no server there
    ::unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    InitWindow(1000, 900, "Kelvaro");
    const std::string errors = testing::internal::GetCapturedStderr();
    // InitWindow returns nothing, so failure shows through IsWindowReady, and a loop that tests
    // WindowShouldClose ends without a first pass.
    EXPECT_FALSE(IsWindowReady());
    EXPECT_THAT(errors, testing::HasSubstr("Cannot"));
    EXPECT_TRUE(WindowShouldClose());
    CloseWindow();
}

TEST(WindowLifeTest, ClosedOrUnopenableWindowEndsTheLoopAndDrawsNothing) {
    // Holds only while no window is open, so tests that ran earlier in the same process must have
    // closed theirs.
    EXPECT_TRUE(WindowShouldClose());
    EXPECT_EQ(GetScreenHeight(), 0);

    ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    InitWindow(1000, 900, "Kelvaro");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(IsWindowReady());
    EXPECT_FALSE(errors.empty());
    EXPECT_TRUE(WindowShouldClose());
    // Every operation stays harmless without a window.
    BeginDrawing();
    ClearBackground(DARKGRAY);
    DrawRectangle(0, 0, 10, 10, RED);
    DrawRectangleLinesEx({0, 0, 10, 10}, 2.0f, RED);
    DrawText("Solve Cube", 0, 0, 20, BLACK);
    EndDrawing();
    EXPECT_FALSE(IsMouseButtonDown(MOUSE_BUTTON_LEFT));
    CloseWindow();

    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    // A failed open must not stick: the same process can open a window afterwards, and the close
    // state starts out false again.
    InitWindow(1000, 900, "Kelvaro");
    EXPECT_EQ(GetScreenWidth(), 1000);
    EXPECT_EQ(GetScreenHeight(), 900);
    EXPECT_FALSE(WindowShouldClose());
    CloseWindow();
    EXPECT_TRUE(WindowShouldClose());
}

}  // namespace
}  // namespace kelvaro::test

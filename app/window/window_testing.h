// Test hooks of the SDL window layer: a copy of the presented frame's
// pixels and input injected into the event queue, so tests can drive the
// layer under SDL's "dummy" video driver. Not part of the raylib subset.
#pragma once

#include <cstddef>
#include <vector>

#include "raylib.h"

namespace kelvaro::window_testing {

// The pixels of one presented frame, row by row from the top left.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<Color> pixels;

    Color at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Whether EndDrawing keeps a copy of each frame before presenting it (off by
// default: the copy costs a full read-back per frame).
void capture_frames(bool on);
// The frame most recently presented while capturing; empty before that.
const Frame& last_frame();

// Resizes the window from outside the app, as a window manager that ignores
// the fixed size may do.
void force_window_size(int width, int height);

// Queue input events; EndDrawing reads them like real ones. Buttons use
// raylib's numbering (MOUSE_BUTTON_LEFT = 0), keys raylib's key codes
// (only KEY_ESCAPE is known).
void push_mouse_motion(int x, int y);
void push_mouse_button(int button, bool down, int x, int y);
void push_key(int key, bool down);
// The two forms of a close request: the application-wide quit and the
// window manager's close of the window.
void push_quit();
void push_window_close();

}  // namespace kelvaro::window_testing

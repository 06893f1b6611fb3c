// The narrow interface through which a frame of the editor reads the mouse
// and draws. The window program implements it with the window library; tests
// implement it with scripted input and a recording surface.
#pragma once

#include <string_view>

#include "geometry.h"

namespace kelvaro {

class FrameIO {
  public:
    virtual ~FrameIO() = default;

    // Input of the current frame.
    [[nodiscard]] virtual Vec2 mouse_position() = 0;
    [[nodiscard]] virtual bool left_button_pressed() = 0;  // went down in this frame
    [[nodiscard]] virtual bool left_button_down() = 0;     // is held down
    [[nodiscard]] virtual int screen_height() = 0;

    // Drawing; everything between begin_drawing and end_drawing makes up one
    // frame, and end_drawing waits for the frame's turn.
    virtual void begin_drawing() = 0;
    virtual void end_drawing() = 0;
    virtual void clear_background(Rgba c) = 0;
    virtual void draw_rectangle(int x, int y, int width, int height, Rgba c) = 0;
    virtual void draw_rectangle_lines(int x, int y, int width, int height, Rgba c) = 0;
    virtual void draw_rectangle_rec(Rect r, Rgba c) = 0;
    virtual void draw_rectangle_lines_ex(Rect r, float thickness, Rgba c) = 0;
    virtual void draw_text(std::string_view text, int x, int y, int fontSize, Rgba c) = 0;
};

}  // namespace kelvaro

// The editor's frame interface implemented with raylib calls.
#pragma once

#include "frame_io.h"

namespace kelvaro {

// Lets run_frame draw and read the mouse through raylib. It holds no state of its own and works on
// raylib's one global window, so that window must be open before the first call and stay open
// until the last; main creates it after IsWindowReady succeeds.
class RaylibFrame final : public FrameIO {
  public:
    [[nodiscard]] Vec2 mouse_position() override;
    [[nodiscard]] bool left_button_pressed() override;
    [[nodiscard]] bool left_button_down() override;
    [[nodiscard]] int screen_height() override;

    void begin_drawing() override;
    void end_drawing() override;
    void clear_background(Rgba c) override;
    void draw_rectangle(int x, int y, int width, int height, Rgba c) override;
    void draw_rectangle_lines(int x, int y, int width, int height, Rgba c) override;
    void draw_rectangle_rec(Rect r, Rgba c) override;
    void draw_rectangle_lines_ex(Rect r, float thickness, Rgba c) override;
    void draw_text(std::string_view text, int x, int y, int fontSize, Rgba c) override;
};

}  // namespace kelvaro

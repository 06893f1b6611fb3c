// A frame interface for tests: the mouse is scripted per frame and every
// drawing call is recorded, so a test can check what was drawn where.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor.h"
#include "frame_io.h"

namespace kelvaro::test {

enum class Op { Begin, End, Clear, Fill, Outline, FillRec, OutlineRec, Text };

struct DrawCall {
    Op op;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    Rgba color{};
    std::string text{};
    float thickness = 0;
    int fontSize = 0;
};

struct MouseInput {
    Vec2 position{};
    bool pressed = false;  // went down in this frame
    bool down = false;
};

class RecordingFrame final : public FrameIO {
  public:
    // The mouse of the next frame; calls of the previous frame are dropped.
    void set_input(MouseInput input) {
        input_ = input;
        position_read_ = false;
        calls.clear();
    }

    // Reads after the first of a frame see `later_position` when it is set,
    // as if the mouse had moved during the frame.
    Vec2 mouse_position() override {
        const bool first = !position_read_;
        position_read_ = true;
        return first || !later_position ? input_.position : *later_position;
    }
    bool left_button_pressed() override { return input_.pressed; }
    bool left_button_down() override { return input_.down; }
    int screen_height() override { return height; }

    void begin_drawing() override { calls.push_back({Op::Begin}); }
    void end_drawing() override { calls.push_back({Op::End}); }
    void clear_background(Rgba c) override { calls.push_back({.op = Op::Clear, .color = c}); }
    void draw_rectangle(int x, int y, int w, int h, Rgba c) override {
        calls.push_back({Op::Fill, float(x), float(y), float(w), float(h), c});
    }
    void draw_rectangle_lines(int x, int y, int w, int h, Rgba c) override {
        calls.push_back({Op::Outline, float(x), float(y), float(w), float(h), c});
    }
    void draw_rectangle_rec(Rect r, Rgba c) override {
        calls.push_back({Op::FillRec, r.x, r.y, r.width, r.height, c});
    }
    void draw_rectangle_lines_ex(Rect r, float thickness, Rgba c) override {
        calls.push_back({.op = Op::OutlineRec,
                         .x = r.x,
                         .y = r.y,
                         .width = r.width,
                         .height = r.height,
                         .color = c,
                         .thickness = thickness});
    }
    void draw_text(std::string_view text, int x, int y, int fontSize, Rgba c) override {
        calls.push_back({.op = Op::Text,
                         .x = float(x),
                         .y = float(y),
                         .color = c,
                         .text = std::string(text),
                         .fontSize = fontSize});
    }

    // Calls of the given kind at (x, y), in drawing order.
    [[nodiscard]] std::vector<DrawCall> at(Op op, float x, float y) const {
        std::vector<DrawCall> found;
        for (const auto& c : calls) {
            if (c.op == op && c.x == x && c.y == y) found.push_back(c);
        }
        return found;
    }

    std::vector<DrawCall> calls;
    int height = WINDOW_HEIGHT;
    std::optional<Vec2> later_position;

  private:
    MouseInput input_;
    bool position_read_ = false;
};

}  // namespace kelvaro::test

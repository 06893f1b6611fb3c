/*
 * Passes the editor's drawing and input calls straight to raylib, converting the editor's own
 * colour, point and rectangle types on the way, so that raylib's types stay out of the editor
 * code.
 */
#include "raylib_frame.h"

#include <string>

#include "raylib.h"

namespace kelvaro {

namespace {

Color to_color(Rgba c) {
    return Color{c.r, c.g, c.b, c.a};
}

Rectangle to_rectangle(Rect r) {
    return Rectangle{r.x, r.y, r.width, r.height};
}

}  // namespace

Vec2 RaylibFrame::mouse_position() {
    const Vector2 p = GetMousePosition();
    return {p.x, p.y};
}

// True only when the button has just gone down, so holding it selects or solves once;
// left_button_down stays true and lets a drag paint.
bool RaylibFrame::left_button_pressed() {
    return IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
}

bool RaylibFrame::left_button_down() {
    return IsMouseButtonDown(MOUSE_BUTTON_LEFT);
}

int RaylibFrame::screen_height() {
    return GetScreenHeight();
}

void RaylibFrame::begin_drawing() {
    BeginDrawing();
}

// The wait in here paces the main loop: at the 67 frames per second set in main, a frame lasts
// about 15 ms.
void RaylibFrame::end_drawing() {
    EndDrawing();
}

void RaylibFrame::clear_background(Rgba c) {
    ClearBackground(to_color(c));
}

void RaylibFrame::draw_rectangle(int x, int y, int width, int height, Rgba c) {
    DrawRectangle(x, y, width, height, to_color(c));
}

void RaylibFrame::draw_rectangle_lines(int x, int y, int width, int height, Rgba c) {
    DrawRectangleLines(x, y, width, height, to_color(c));
}

void RaylibFrame::draw_rectangle_rec(Rect r, Rgba c) {
    DrawRectangleRec(to_rectangle(r), to_color(c));
}

void RaylibFrame::draw_rectangle_lines_ex(Rect r, float thickness, Rgba c) {
    DrawRectangleLinesEx(to_rectangle(r), thickness, to_color(c));
}

void RaylibFrame::draw_text(std::string_view text, int x, int y, int fontSize, Rgba c) {
    // raylib takes NUL-terminated texts.
    const std::string terminated(text);
    DrawText(terminated.c_str(), x, y, fontSize, to_color(c));
}

}  // namespace kelvaro

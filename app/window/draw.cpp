// Rectangles, hit tests and the background of the SDL window layer. Every
// shape is filled as non-overlapping pixel boxes, so a translucent colour
// blends exactly once into each pixel it covers.
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "raylib.h"
#include "window_state.h"

namespace kelvaro::window {
namespace {

// Sets the draw colour and blending for a fill in `color`; false when the
// colour is fully transparent and the fill would change nothing.
bool use_color(SDL_Renderer* renderer, Color color) {
    if (color.a == 0) return false;
    // Blending an opaque colour gives the colour itself; SDL's copy is much
    // faster than its per-pixel blend.
    SDL_SetRenderDrawBlendMode(
        renderer, color.a == SDL_ALPHA_OPAQUE ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
    return true;
}

// Pixels x0..x1-1 by y0..y1-1.
struct PixelBox {
    int x0;
    int y0;
    int x1;
    int y1;

    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The pixels whose centres lie in [start, start + length): the rule a
// rasteriser applies to a shape with fractional edges.
int first_pixel(float edge) {
    return static_cast<int>(std::ceil(edge - 0.5f));
}

PixelBox pixels_of(const Rectangle& rec) {
    return {first_pixel(rec.x), first_pixel(rec.y), first_pixel(rec.x + rec.width),
            first_pixel(rec.y + rec.height)};
}

void fill(const PixelBox& box, Color color) {
    SDL_Renderer* renderer = state().renderer.get();
    if (renderer == nullptr || box.empty() || !use_color(renderer, color)) return;
    const SDL_Rect rect{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
    SDL_RenderFillRect(renderer, &rect);
}

// Fills `outer` minus `inner` as four bands: top and bottom over the full
// width, left and right between them.
void fill_border(const PixelBox& outer, PixelBox inner, Color color) {
    if (outer.empty()) return;
    inner = {std::clamp(inner.x0, outer.x0, outer.x1), std::clamp(inner.y0, outer.y0, outer.y1),
             std::clamp(inner.x1, outer.x0, outer.x1), std::clamp(inner.y1, outer.y0, outer.y1)};
    if (inner.empty()) {
        fill(outer, color);
        return;
    }
    fill({outer.x0, outer.y0, outer.x1, inner.y0}, color);
    fill({outer.x0, inner.y1, outer.x1, outer.y1}, color);
    fill({outer.x0, inner.y0, inner.x0, inner.y1}, color);
    fill({inner.x1, inner.y0, outer.x1, inner.y1}, color);
}

}  // namespace
}  // namespace kelvaro::window

using kelvaro::window::PixelBox;

extern "C" {

void ClearBackground(Color color) {
    SDL_Renderer* renderer = kelvaro::window::state().renderer.get();
    if (renderer == nullptr) return;
    SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
    SDL_RenderClear(renderer);
}

void DrawRectangle(int posX, int posY, int width, int height, Color color) {
    kelvaro::window::fill({posX, posY, posX + width, posY + height}, color);
}

void DrawRectangleRec(Rectangle rec, Color color) {
    kelvaro::window::fill(kelvaro::window::pixels_of(rec), color);
}

// raylib draws this outline as four GL lines lying on the pixel boundaries
// x, x + width, y and y + height. Mesa's rasterizer lights the pixel left of
// a vertical boundary and the one below a horizontal boundary, so the lit
// pixels are the border of the box from column x - 1 to x + width - 1 and
// from row y to y + height: one column left of the rectangle and one row
// below it, (width + 1) by (height + 1) in all. The lines are drawn for any
// size, also an empty or a negative one.
void DrawRectangleLines(int posX, int posY, int width, int height, Color color) {
    const int left = std::min(posX, posX + width);
    const int right = std::max(posX, posX + width);
    const int top = std::min(posY, posY + height);
    const int bottom = std::max(posY, posY + height);
    const PixelBox outer{left - 1, top, right, bottom + 1};
    kelvaro::window::fill_border(outer, {outer.x0 + 1, outer.y0 + 1, outer.x1 - 1, outer.y1 - 1},
                                 color);
}

void DrawRectangleLinesEx(Rectangle rec, float lineThick, Color color) {
    if (!(lineThick > 0.0f)) return;
    const Rectangle inner{rec.x + lineThick, rec.y + lineThick, rec.width - 2.0f * lineThick,
                          rec.height - 2.0f * lineThick};
    kelvaro::window::fill_border(kelvaro::window::pixels_of(rec), kelvaro::window::pixels_of(inner),
                                 color);
}

bool CheckCollisionPointRec(Vector2 point, Rectangle rec) {
    return point.x >= rec.x && point.x < rec.x + rec.width && point.y >= rec.y &&
           point.y < rec.y + rec.height;
}

}  // extern "C"

// Plain drawing types of the editor, free of any window library: colours,
// points, rectangles, and the point-in-rectangle hit test.
#pragma once

#include <cstdint>

namespace kelvaro {

// A colour of four 8-bit channels.
struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

// A point in window pixels, x to the right and y downwards.
struct Vec2 {
    float x = 0.0F;
    float y = 0.0F;
};

// A rectangle given by its top left corner and its size.
struct Rect {
    float x = 0.0F;
    float y = 0.0F;
    float width = 0.0F;
    float height = 0.0F;
};

// True when `p` lies in `r`: the left and top edges count as inside, the
// right and bottom edges as outside.
[[nodiscard]] constexpr bool point_in_rect(Vec2 p, Rect r) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// The colours the editor draws with.
namespace color {
inline constexpr Rgba blank{0, 0, 0, 0};
inline constexpr Rgba white{255, 255, 255, 255};
inline constexpr Rgba yellow{253, 249, 0, 255};
inline constexpr Rgba red{230, 41, 55, 255};
inline constexpr Rgba orange{255, 161, 0, 255};
inline constexpr Rgba green{0, 228, 48, 255};
inline constexpr Rgba blue{0, 121, 241, 255};
inline constexpr Rgba black{0, 0, 0, 255};
inline constexpr Rgba pink{255, 109, 194, 255};
inline constexpr Rgba light_gray{200, 200, 200, 255};
inline constexpr Rgba dark_gray{80, 80, 80, 255};
}  // namespace color

}  // namespace kelvaro

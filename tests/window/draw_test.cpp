// Pixel coverage and alpha compositing of the rectangle operations, and the
// edges of the hit test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "raylib.h"
#include "window_fixture.h"
#include "window_testing.h"

namespace kelvaro::test {
namespace {

// Pixel (x, y) inside the box x0..x1-1 by y0..y1-1.
bool in_box(int x, int y, int x0, int y0, int x1, int y1) {
    return x >= x0 && x < x1 && y >= y0 && y < y1;
}

class DrawTest : public WindowTest {
  protected:
    // Expects exactly the pixels for which `painted` holds to be `ink`
    // and all others the background.
    void expect_coverage(const window_testing::Frame& f, Color ink,
                         const std::function<bool(int, int)>& painted) {
        ASSERT_EQ(f.width, kWidth);
        ASSERT_EQ(f.height, kHeight);
        int wrong = 0;
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) {
                const Color want = painted(x, y) ? ink : kBackground;
                if (!same_color(f.at(x, y), want) && ++wrong <= 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << describe(f.at(x, y))
                                  << ", expected " << describe(want);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    static constexpr Color kBackground = DARKGRAY;
};

TEST_F(DrawTest, ClearBackgroundFillsTheWholeFrameWithTheColour) {
    const auto& f = frame(LIGHTGRAY, [] { ClearBackground(BLUE); });
    for (const auto& [x, y] : {std::pair{0, 0}, {kWidth - 1, kHeight - 1}, {100, 50}}) {
        EXPECT_TRUE(same_color(f.at(x, y), BLUE)) << describe(f.at(x, y));
    }
}

struct Box {
    int x;
    int y;
    int w;
    int h;
};

TEST_F(DrawTest, FilledRectanglesCoverTheirPixelsExactly) {
    for (const Box b : {Box{10, 20, 48, 48}, Box{0, 0, 1, 1}, Box{300, 200, 30, 50}}) {
        SCOPED_TRACE(testing::Message() << b.x << "," << b.y << " " << b.w << "x" << b.h);
        const auto inside = [b](int x, int y) {
            return in_box(x, y, b.x, b.y, b.x + b.w, b.y + b.h);
        };
        expect_coverage(frame(kBackground, [b] { DrawRectangle(b.x, b.y, b.w, b.h, RED); }), RED,
                        inside);
        const Rectangle rec{static_cast<float>(b.x), static_cast<float>(b.y),
                            static_cast<float>(b.w), static_cast<float>(b.h)};
        expect_coverage(frame(kBackground, [rec] { DrawRectangleRec(rec, RED); }), RED, inside);
    }
}

TEST_F(DrawTest, EmptyRectanglesDrawNothing) {
    expect_coverage(frame(kBackground,
                          [] {
                              DrawRectangle(10, 10, 0, 5, RED);
                              DrawRectangle(10, 10, -5, 5, RED);
                              DrawRectangleRec({10, 10, 0, 0}, RED);
                              DrawRectangleLinesEx({10, 10, 8, 8}, 0.0f, RED);
                          }),
                    RED, [](int, int) { return false; });
}

// The pixels raylib 5.5 lights for DrawRectangleLines under Mesa, read from
// its screenshots: the border of the box from column `left` to `right` and
// from row `top` to `bottom` (inclusive), one column left of the rectangle
// and one row below it.
TEST_F(DrawTest, RectangleLinesLightThePixelsRaylibLightsUnderMesa) {
    const struct {
        Box rect;
        int left;
        int top;
        int right;
        int bottom;
    } kCases[]{
        {{200, 100, 48, 48}, 199, 100, 247, 148},  // a sticker
        {{250, 150, 50, 50}, 249, 150, 299, 200},  // a swatch
        {{10, 10, 1, 1}, 9, 10, 10, 11},          {{30, 10, 2, 2}, 29, 10, 31, 12},
        {{50, 10, 7, 3}, 49, 10, 56, 13},         {{70, 10, 1, 6}, 69, 10, 70, 16},
        {{90, 10, 5, 0}, 89, 10, 94, 10},  // empty: still a line
        {{110, 10, 0, 5}, 109, 10, 109, 15},      {{130, 10, 0, 0}, 129, 10, 129, 10},
        {{150, 10, -5, 5}, 144, 10, 149, 15},  // negative: the same as from x - 5
    };
    for (const auto& c : kCases) {
        const Box b = c.rect;
        SCOPED_TRACE(testing::Message() << b.x << "," << b.y << " " << b.w << "x" << b.h);
        expect_coverage(frame(kBackground, [b] { DrawRectangleLines(b.x, b.y, b.w, b.h, BLACK); }),
                        BLACK, [&c](int x, int y) {
                            return in_box(x, y, c.left, c.top, c.right + 1, c.bottom + 1) &&
                                   !in_box(x, y, c.left + 1, c.top + 1, c.right, c.bottom);
                        });
    }
}

// Two stickers 50 pixels apart keep one background column between their
// outlines, and an outline drawn after its fill covers the fill's left
// neighbour column and the row below it, not its own first column.
TEST_F(DrawTest, StickerOutlinesLeaveOneColumnOfGapAndKeepTheFillInside) {
    const auto& f = frame(kBackground, [] {
        for (const int x : {100, 150}) {
            DrawRectangle(x, 100, 48, 48, RED);
            DrawRectangleLines(x, 100, 48, 48, BLACK);
        }
    });
    EXPECT_TRUE(same_color(f.at(147, 124), BLACK)) << "right edge of the first";
    EXPECT_TRUE(same_color(f.at(148, 124), kBackground)) << "the gap";
    EXPECT_TRUE(same_color(f.at(149, 124), BLACK)) << "left edge of the second";
    EXPECT_TRUE(same_color(f.at(150, 124), RED)) << "first column of the second's fill";
    EXPECT_TRUE(same_color(f.at(124, 100), BLACK)) << "top edge";
    EXPECT_TRUE(same_color(f.at(124, 147), RED)) << "last row of the fill";
    EXPECT_TRUE(same_color(f.at(124, 148), BLACK)) << "bottom edge, below the fill";
}

TEST_F(DrawTest, RectangleLinesExIsABorderOfItsThicknessInside) {
    const struct {
        Rectangle rec;
        float thickness;
        Box inner;  // the unpainted middle
    } kCases[]{
        {{100, 50, 150, 50}, 2.0f, {102, 52, 146, 46}},
        {{10, 10, 20, 10}, 1.0f, {11, 11, 18, 8}},
        {{10, 10, 20, 10}, 4.0f, {14, 14, 12, 2}},
        {{10, 10, 20, 10}, 5.0f, {0, 0, 0, 0}},   // thicker than half the height: filled
        {{10, 10, 20, 10}, 30.0f, {0, 0, 0, 0}},  // thicker than the rectangle: still inside it
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "thickness " << c.thickness);
        const auto& f =
            frame(kBackground, [&c] { DrawRectangleLinesEx(c.rec, c.thickness, BLACK); });
        const Box o{static_cast<int>(c.rec.x), static_cast<int>(c.rec.y),
                    static_cast<int>(c.rec.width), static_cast<int>(c.rec.height)};
        const Box i = c.inner;
        expect_coverage(f, BLACK, [o, i](int x, int y) {
            return in_box(x, y, o.x, o.y, o.x + o.w, o.y + o.h) &&
                   !in_box(x, y, i.x, i.y, i.x + i.w, i.y + i.h);
        });
    }
}

TEST_F(DrawTest, TransparentColoursDrawNothing) {
    expect_coverage(frame(kBackground,
                          [] {
                              DrawRectangle(10, 10, 48, 48, BLANK);
                              DrawRectangleLines(10, 10, 48, 48, BLANK);
                              DrawRectangleRec({100, 10, 20, 20}, BLANK);
                              DrawRectangleLinesEx({100, 10, 20, 20}, 2.0f, BLANK);
                              DrawText("Solve Cube", 10, 100, 20, BLANK);
                          }),
                    BLANK, [](int, int) { return false; });
}

// Half-transparent white over grey lands half-way, once per pixel: the
// corners of an outline are not blended twice.
TEST_F(DrawTest, TranslucentColoursBlendOnceWithWhatIsBelow) {
    const Color half_white{255, 255, 255, 128};
    const auto& f = frame(kBackground, [half_white] {
        DrawRectangle(10, 10, 20, 20, half_white);
        DrawRectangleLines(50, 10, 20, 20, half_white);
        DrawRectangleLinesEx({100, 10, 20, 20}, 3.0f, half_white);
    });
    const int expected = kBackground.r + (255 - kBackground.r) * 128 / 255;
    for (const auto& [x, y] : {std::pair{10, 10},
                               {29, 29},
                               {50, 10},
                               {69, 29},
                               {60, 10},
                               {100, 10},
                               {102, 12},
                               {119, 29}}) {
        SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
        const Color c = f.at(x, y);
        EXPECT_NEAR(c.r, expected, 2);
        EXPECT_EQ(c.r, c.g);
        EXPECT_EQ(c.g, c.b);
    }
    EXPECT_TRUE(same_color(f.at(60, 20), kBackground)) << "inside the outline";
}

TEST(CollisionTest, LeftAndTopEdgesAreInsideRightAndBottomOutside) {
    const Rectangle button{100, 500, 150, 50};
    const struct {
        Vector2 point;
        bool inside;
    } kCases[]{
        {{100, 500}, true},     {{249.9f, 549.9f}, true}, {{175, 525}, true},
        {{250, 525}, false},    {{175, 550}, false},      {{99.9f, 525}, false},
        {{175, 499.9f}, false}, {{250, 550}, false},      {{100, 549}, true},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(CheckCollisionPointRec(c.point, button), c.inside)
            << c.point.x << ", " << c.point.y;
    }
}

}  // namespace
}  // namespace kelvaro::test

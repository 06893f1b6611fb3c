// Placement and size of drawn text, and TextFormat.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "raylib.h"
#include "window_fixture.h"
#include "window_testing.h"

namespace kelvaro::test {
namespace {

// The bounding box of the pixels that differ from the background.
struct Ink {
    // The minima start above any real coordinate and the maxima below zero, so the first inked
    // pixel replaces all four. With no ink, x1 stays -1, which is what any() tests.
    int x0 = 1 << 30;
    int y0 = 1 << 30;
    int x1 = -1;  // last inked column
    int y1 = -1;  // last inked row
    bool any() const { return x1 >= 0; }
};

Ink ink_of(const window_testing::Frame& f, Color background) {
    Ink ink;
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            // The match is exact, alpha included, so even a faint anti-aliased pixel widens the
            // box.
            if (same_color(f.at(x, y), background)) continue;
            ink.x0 = std::min(ink.x0, x);
            ink.y0 = std::min(ink.y0, y);
            ink.x1 = std::max(ink.x1, x);
            ink.y1 = std::max(ink.y1, y);
        }
    }
    return ink;
}

class TextTest : public WindowTest {};

TEST_F(TextTest, TextHangsFromItsTopLeftCornerAndIsAboutFontSizeHigh) {
    const struct {
        const char* text;
        int x;
        int y;
        int size;
    } kCases[]{
        {"Solve Cube", 18, 15, 20},
        {"Hg", 100, 100, 20},
        {"Hg", 30, 60, 40},
        {"Hg", 200, 200, 10},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.text << " at size " << c.size);
        // frame() runs the lambda before it returns, so capturing c by reference is sound here.
        const Ink ink = ink_of(
            frame(LIGHTGRAY, [&c] { DrawText(c.text, c.x, c.y, c.size, BLACK); }), LIGHTGRAY);
        ASSERT_TRUE(ink.any());
        EXPECT_GE(ink.x0, c.x);
        EXPECT_LE(ink.x0, c.x + c.size / 4) << "starts at the left edge";
        EXPECT_GE(ink.y0, c.y);
        // y1 is an inked row, not one past it, hence the strict bound: size 20 at y 100 may ink
        // rows 100 to 119.
        EXPECT_LT(ink.y1, c.y + c.size);
        // Cap height to descender of "Hg" spans most of a line.
        EXPECT_GE(ink.y1 - ink.y0 + 1, c.size * 6 / 10);
    }
}

TEST_F(TextTest, TextIsDrawnInItsColour) {
    const auto& f = frame(DARKGRAY, [] { DrawText("Solution:", 20, 20, 20, GREEN); });
    int full_ink = 0;
    for (const Color c : f.pixels) full_ink += same_color(c, GREEN) ? 1 : 0;
    // Without this count a blank frame would pass, since the background meets both bounds of the
    // loop below.
    EXPECT_GT(full_ink, 20);
    for (const Color c : f.pixels) {
        // Anti-aliased edges mix green into grey; no other hue appears.
        EXPECT_LE(c.r, DARKGRAY.r);
        EXPECT_LE(c.b, DARKGRAY.b);
    }
}

TEST_F(TextTest, LongerTextReachesFurther) {
    // Each frame is reduced to an Ink value before the next is drawn, so the comparison needs no
    // pixels from the earlier one.
    const Ink short_ink =
        ink_of(frame(DARKGRAY, [] { DrawText("U", 10, 10, 20, WHITE); }), DARKGRAY);
    const Ink long_ink =
        ink_of(frame(DARKGRAY, [] { DrawText("U R2 F' D", 10, 10, 20, WHITE); }), DARKGRAY);
    ASSERT_TRUE(short_ink.any());
    // Both texts start at x 10, so the difference of right edges is the difference in reach.
    EXPECT_GT(long_ink.x1, short_ink.x1 + 40);
}

TEST_F(TextTest, EmptyOrMissingTextDrawsNothing) {
    const Ink ink = ink_of(frame(DARKGRAY,
                                 [] {
                                     DrawText("", 10, 10, 20, WHITE);
                                     DrawText(nullptr, 10, 10, 20, WHITE);
                                     DrawText("x", 10, 10, 0, WHITE);
                                 }),
                           DARKGRAY);
    EXPECT_FALSE(ink.any());
}

TEST(TextFormatTest, FormatsCountsAndLetters) {
    const struct {
        // Held as std::string, so each result is copied before later rows call TextFormat again.
        std::string got;
        const char* want;
    } kCases[]{
        {TextFormat("%d", 0), "0"},           {TextFormat("%d", 54), "54"},
        {TextFormat("%d", -3), "-3"},         {TextFormat("%c", 'W'), "W"},
        {TextFormat("%c%c", 'O', 'G'), "OG"},
    };
    for (const auto& c : kCases) EXPECT_EQ(c.got, c.want);
}

TEST(TextFormatTest, RecentResultsStayValidTogether) {
    // Raw pointers are kept on purpose: a single shared buffer would make first read "2".
    const char* first = TextFormat("%d", 1);
    const char* second = TextFormat("%d", 2);
    EXPECT_STREQ(first, "1");
    EXPECT_STREQ(second, "2");
}

TEST(TextFormatTest, OverlongResultIsCutNotOverrun) {
    const std::string wide(5000, 'x');
    const std::string got = TextFormat("%s", wide.c_str());
    EXPECT_FALSE(got.empty());
    EXPECT_LT(got.size(), wide.size());
    // Finding nothing but x means the cut adds no marker or stray bytes; the exact length kept is
    // left open.
    EXPECT_EQ(got.find_first_not_of('x'), std::string::npos);
}

}  // namespace
}  // namespace kelvaro::test

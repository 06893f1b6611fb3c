/*
 * Tests the editor without a real window: the fixture feeds scripted mouse input to a recording
 * frame, passes it through run_frame(), and the tests then inspect the editor state and the
 * recorded drawing calls. The state carries over between frames, but the recording holds one frame
 * only. What a click changes is drawn from the following frame on, so many tests run an empty
 * frame() before they check the picture. Stickers are numbered nine to a face in the window's
 * order, Left, Up, Right, Back, Front, Down, which differs from the face order of facelet strings.
 */
#include "editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_frame.h"
#include "test_support.h"

namespace kelvaro {
namespace {

using test::DrawCall;
using test::MouseInput;
using test::Op;

constexpr std::string_view kSolved = "UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB";

Vec2 centre(Rect r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// Drives the editor frame by frame with scripted mouse input.
class EditorTest : public ::testing::Test {
  protected:
    // Setting the input also drops the calls recorded before, so drawing checks made afterwards
    // see this frame alone.
    void frame(MouseInput input = {}) {
        io.set_input(input);
        run_frame(state, io, solver);
    }
    // The two flags are pressed and down. A click sets both; hold() sets down alone, as in the
    // later frames of a long press.
    void click(Vec2 p) { frame({p, true, true}); }
    void hold(Vec2 p) { frame({p, false, true}); }
    // Assumes the default window height. A test that changes io.height has to click the palette at
    // its own coordinates.
    void select(int entry) { click(centre(swatch_rect(entry, WINDOW_HEIGHT))); }

    // Paints the cube of a facelet string, colour by colour, one click per
    // sticker: each face letter in the colour of that face's centre.
    void paint(std::string_view facelets) {
        constexpr std::string_view kFaceLetters = "URFDLB";
        constexpr std::array<int, FACE_COUNT> kEntryOfFace{0, 2, 4, 1, 3, 5};       // W R G Y O B
        constexpr std::array<int, FACE_COUNT> kFaceOfEditorFace{4, 0, 1, 5, 2, 3};  // L U R B F D
        for (int face = 0; face < FACE_COUNT; ++face) {
            select(kEntryOfFace[face]);
            for (int s = 0; s < STICKER_COUNT; ++s) {
                // Converts a sticker number of the window to an index in the facelet string.
                // Sticker 40 is on window face 40 / 9 = 4, Front, which is face 2 in the string,
                // so it reads facelet 2 * 9 + 4 = 22, the centre of F.
                const int facelet = kFaceOfEditorFace[s / 9] * 9 + s % 9;
                if (facelets[facelet] == kFaceLetters[face]) click(centre(sticker_rect(s)));
            }
        }
        // Releases the button and redraws, so that the recording shows the last painted sticker as
        // well.
        frame();
    }

    // The text that the current frame draws on the solution line.
    std::string solution_line() const {
        // The line is drawn once per frame even when empty. Any other number of texts at this spot
        // is returned as a string such as "<0 texts>", which makes a failed comparison say what
        // was found.
        const auto texts = io.at(Op::Text, 120, 590);
        if (texts.size() == 1) return texts[0].text;
        std::string count = "<";
        count += std::to_string(texts.size());
        count += " texts>";
        return count;
    }
    Rgba sticker_drawn(int s) const {
        const Rect r = sticker_rect(s);
        // at(0) throws if nothing was filled at the sticker's corner, so a sticker that is not
        // drawn fails the test instead of yielding a made-up colour.
        return io.at(Op::Fill, r.x, r.y).at(0).color;
    }
    std::vector<int> outlined_swatches() const {
        std::vector<int> found;
        for (int k = 0; k < N_PALETTE; ++k) {
            // Swatches are 60 pixels apart, starting at x = 50, so swatch 3 is looked up at x =
            // 230. The y of 780 holds for the default window height only.
            if (!io.at(Op::Outline, 50.0F + 60 * k, 780).empty()) found.push_back(k);
        }
        return found;
    }
    DrawCall count_drawn(int k) const { return io.at(Op::Text, 67.0F + 60 * k, 795).at(0); }

    // The fixture is built anew for each test, so every test starts with blank stickers, swatch 0
    // selected and no solution text.
    EditorState state;
    test::RecordingFrame io;
    // The solves need the solver tables; they come from the shared cache.
    WindowSolver solver{test::shared_cache_dir(), quiet_sink};
};

TEST_F(EditorTest, FreshWindowDrawsPaletteNetButtonAndEmptySolutionInOrder) {
    frame();
    std::vector<DrawCall> expected{{Op::Begin}, {.op = Op::Clear, .color = {80, 80, 80, 255}}};
    auto text = [&](std::string t, float x, float y, Rgba c) {
        expected.push_back({.op = Op::Text, .x = x, .y = y, .color = c, .text = t, .fontSize = 20});
    };
    const Rgba white{255, 255, 255, 255};
    const Rgba black{0, 0, 0, 255};
    text("Palette:", 50, 750, white);
    const Rgba swatches[]{{255, 255, 255, 255}, {253, 249, 0, 255}, {230, 41, 55, 255},
                          {255, 161, 0, 255},   {0, 228, 48, 255},  {0, 121, 241, 255}};
    const char* letters[]{"W", "Y", "R", "O", "G", "B"};
    for (int k = 0; k < 6; ++k) {
        // x is where the letter goes; the swatch begins 15 pixels to its left and the count 2
        // pixels to its right. For k = 1 that gives 125, 110 and 127.
        const float x = 65.0F + 60 * k;
        expected.push_back({Op::Fill, x - 15, 780, 50, 50, swatches[k]});
        // Swatch 0 is selected at the start, so it alone has an outline, drawn between its fill
        // and its letter.
        if (k == 0) expected.push_back({Op::Outline, x - 15, 780, 50, 50, black});
        text(letters[k], x, 850, white);
        text("0", x + 2, 795, black);
    }
    const struct {
        const char* label;
        float x, y;
    } faces[]{{"Left", 200, 100}, {"Up", 400, 100},    {"Right", 600, 100},
              {"Back", 200, 300}, {"Front", 400, 300}, {"Down", 600, 300}};
    for (const auto& f : faces) {
        text(f.label, f.x, f.y - 30, white);
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                // Unpainted stickers are still filled, with the fully transparent blank colour.
                // They are 48 pixels wide at a spacing of 50, which leaves gaps of 2 pixels.
                expected.push_back(
                    {Op::Fill, f.x + 50 * col, f.y + 50 * row, 48, 48, {0, 0, 0, 0}});
                expected.push_back({Op::Outline, f.x + 50 * col, f.y + 50 * row, 48, 48, black});
            }
        }
    }
    expected.push_back({Op::FillRec, 100, 500, 150, 50, {200, 200, 200, 255}});
    expected.push_back({.op = Op::OutlineRec,
                        .x = 100,
                        .y = 500,
                        .width = 150,
                        .height = 50,
                        .color = black,
                        .thickness = 2.0F});
    text("Solve Cube", 118, 515, black);
    text("Solution:", 120, 570, white);
    text("", 120, 590, {0, 228, 48, 255});
    expected.push_back({Op::End});

    // This has to stop the test on a mismatch, because the loop below uses one index for both
    // lists and could run past the end of the recorded calls.
    ASSERT_EQ(io.calls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const DrawCall& a = io.calls[i];
        const DrawCall& e = expected[i];
        SCOPED_TRACE("call " + std::to_string(i) + " " + e.text);
        EXPECT_EQ(a.op, e.op);
        EXPECT_EQ(a.x, e.x);
        EXPECT_EQ(a.y, e.y);
        EXPECT_EQ(a.width, e.width);
        EXPECT_EQ(a.height, e.height);
        EXPECT_EQ(a.color, e.color);
        EXPECT_EQ(a.text, e.text);
        EXPECT_EQ(a.thickness, e.thickness);
        EXPECT_EQ(a.fontSize, e.fontSize);
    }
}

TEST_F(EditorTest, PaletteFollowsTheWindowHeight) {
    io.height = 600;
    // The whole palette moves up by 300 pixels compared with the default window: the swatches from
    // 780 to 480, the title from 750 to 450 and the letters from 850 to 550.
    click({230, 480});  // top left corner of swatch 3 in a 600-pixel window
    EXPECT_EQ(state.selected, 3);
    EXPECT_EQ(io.at(Op::Text, 50, 450).at(0).text, "Palette:");
    EXPECT_EQ(io.at(Op::Fill, 230, 480).size(), 1U);
    EXPECT_EQ(io.at(Op::Text, 245, 550).at(0).text, "O");
}

TEST_F(EditorTest, RepaintingMovesTheCountAndShowsFromTheNextFrame) {
    const Vec2 p = centre(sticker_rect(13));
    click(p);
    EXPECT_EQ(sticker_drawn(13), color::blank) << "drawn before the paint";
    EXPECT_EQ(state.counts, (std::array<int32_t, 6>{1, 0, 0, 0, 0, 0}));
    frame();
    EXPECT_EQ(sticker_drawn(13), color::white);

    select(2);
    for (int i = 0; i < 3; ++i) hold(p);  // held still: repainted every frame
    // The old colour gives up its count before the new one gains it, so white falls to 0 and red
    // stays at 1 although the sticker was painted three times.
    EXPECT_EQ(state.counts, (std::array<int32_t, 6>{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(state.stickers[13], color::red);
    // The third held frame already draws the red that the first one painted.
    EXPECT_EQ(sticker_drawn(13), color::red);
}

TEST_F(EditorTest, CountsUpToNineAreBlackAndAboveArePink) {
    select(4);
    for (int s = 0; s < 11; ++s) {
        click(centre(sticker_rect(s)));
        // The palette is drawn ahead of the net, so the new count can be read only after another
        // frame.
        frame();
        const DrawCall count = count_drawn(4);
        EXPECT_EQ(count.text, std::to_string(s + 1));
        // Nine is the number of stickers a colour has on a real cube; the tenth is the first to
        // turn the count pink.
        EXPECT_EQ(count.color, s + 1 <= 9 ? color::black : color::pink) << count.text;
    }
    EXPECT_EQ(count_drawn(0).color, color::black);
}

TEST_F(EditorTest, DragPaintsEveryStickerPassedOverAndNoGap) {
    select(5);
    // Along the gaps between stickers of the Up face: nothing is painted.
    for (float x = 400; x < 548; x += 0.5F) hold({x, 148.5F});
    // Up's stickers start at 400, 450 and 500 and are 48 wide, so both y = 148.5 and x = 499 run
    // between them.
    for (float y = 100; y < 248; y += 0.5F) hold({499, y});
    EXPECT_EQ(state.counts[5], 0);

    // Across the top rows of Left and Up and into Right: eight stickers.
    for (float x = 190; x < 660; x += 0.5F) hold({x, 120});
    for (int s : {0, 1, 2, 9, 10, 11, 18, 19}) EXPECT_EQ(state.stickers[s], color::blue) << s;
    EXPECT_EQ(state.counts[5], 8);
    // Sticker 3 opens Left's second row at y = 150, below the drag at y = 120. Sticker 20 starts
    // at x = 700, beyond the drag's end at 660.
    EXPECT_EQ(state.stickers[3], color::blank);
    EXPECT_EQ(state.stickers[20], color::blank);
}

TEST_F(EditorTest, HoveringWithoutTheButtonChangesNothing) {
    for (int s = 0; s < STICKER_COUNT; ++s) frame({centre(sticker_rect(s)), false, false});
    frame({centre(swatch_rect(3, WINDOW_HEIGHT))});
    frame({centre(SOLVE_BUTTON)});
    EXPECT_EQ(state.counts, (std::array<int32_t, 6>{}));
    EXPECT_EQ(state.selected, 0);
    EXPECT_EQ(solution_line(), "");
}

TEST_F(EditorTest, SelectionAppliesAtOnceAndItsOutlineShowsFromTheNextFrame) {
    select(4);
    EXPECT_EQ(state.selected, 4);
    // Swatches are handled from left to right, and each one decides on its outline before it takes
    // the click. Swatch 0 was therefore outlined while it was still selected, and swatch 4 came to
    // its own outline too early.
    EXPECT_EQ(outlined_swatches(), std::vector<int>{0});
    frame();
    EXPECT_EQ(outlined_swatches(), std::vector<int>{4});

    // Moving the selection left: the old swatch is passed after the change,
    // so this frame outlines none.
    select(1);
    EXPECT_TRUE(outlined_swatches().empty());
    frame();
    EXPECT_EQ(outlined_swatches(), std::vector<int>{1});

    // Holding the button over a swatch without a new press selects nothing.
    hold(centre(swatch_rect(5, WINDOW_HEIGHT)));
    EXPECT_EQ(state.selected, 1);
}

// Left and top edges are inside, right and bottom edges outside, for every
// kind of target.
TEST_F(EditorTest, EdgesOfStickersSwatchesAndButtonFollowOneRule) {
    enum Target { Sticker13, Swatch3, Button };
    const struct {
        Target target;
        Vec2 p;
        bool hit;
    } cases[]{
        {Sticker13, {450, 150}, true},     {Sticker13, {497.9F, 197.9F}, true},
        {Sticker13, {498, 150}, false},    {Sticker13, {450, 198}, false},
        {Sticker13, {449.9F, 170}, false}, {Sticker13, {470, 149.9F}, false},
        {Swatch3, {230, 780}, true},       {Swatch3, {279.9F, 829.9F}, true},
        {Swatch3, {280, 800}, false},      {Swatch3, {250, 830}, false},
        {Button, {100, 500}, true},        {Button, {249.9F, 549.9F}, true},
        {Button, {250, 520}, false},       {Button, {150, 550}, false},
        {Button, {99.9F, 520}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " at " << c.p.x << "," << c.p.y);
        // Starts each case from scratch, as a hit left over from the case before would make a miss
        // look like a hit.
        state = EditorState{};
        click(c.p);
        switch (c.target) {
            case Sticker13:
                // Comparing with c.hit checks both directions: a hit must have its effect and a
                // miss must not.
                EXPECT_EQ(state.counts[0] == 1, c.hit);
                break;
            case Swatch3:
                EXPECT_EQ(state.selected == 3, c.hit);
                break;
            case Button:
                // With a blank cube the button answers "Invalid cube!", which reveals a hit
                // without painting or solving anything.
                EXPECT_EQ(solution_text_view(state.solution_text) == "Invalid cube!", c.hit);
                break;
        }
    }
}

TEST_F(EditorTest, ButtonIsTestedAfterDrawingAtTheFrameStartPosition) {
    // The first read of the mouse in a frame gives the clicked point and later reads give this
    // one, so the click counts only if the position from the frame's start is used.
    io.later_position = Vec2{10, 10};
    click(centre(SOLVE_BUTTON));
    EXPECT_EQ(solution_text_view(state.solution_text), "Invalid cube!");
    EXPECT_EQ(solution_line(), "") << "the new text shows from the next frame";
    frame();
    EXPECT_EQ(solution_line(), "Invalid cube!");

    // Clears the message of the first half. The roles are now swapped: the mouse reaches the
    // button only after the first read, and nothing may happen.
    state = EditorState{};
    io.later_position = centre(SOLVE_BUTTON);
    click({10, 10});
    EXPECT_EQ(solution_text_view(state.solution_text), "");
}

TEST_F(EditorTest, UnpaintedStickerAnywhereShowsInvalidCubeAndReplacesTheWholeText) {
    paint(kSolved);
    for (int s : {0, 22, 53}) {
        SCOPED_TRACE(s);
        // Works on a copy, so that each round has exactly one unpainted sticker.
        EditorState partial = state;
        partial.stickers[s] = color::blank;
        // The filler is longer than the message, so its tail would show if only the first
        // characters were replaced.
        store_solution_text(std::string(400, 'x'), partial.solution_text);
        solve_sequence(partial, solver);
        EXPECT_EQ(solution_text_view(partial.solution_text), "Invalid cube!");
    }
}

TEST_F(EditorTest, ImpossiblePaintingsShowNoSolution) {
    const struct {
        const char* name;
        std::string_view facelets;
    } cases[]{
        // Ten white and eight yellow: D1 painted white.
        {"ten white", "UUUUUUUUURRRRRRRRRFFFFFFFFFUDDDDDDDDLLLLLLLLLBBBBBBBBB"},
        // Corner URF turned in place: U9 R1 F3 show F U R.
        {"twisted corner", "UUUUUUUUFURRRRRRRRFFRFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB"},
        // Two edges swapped, UR and UF.
        {"swapped edges", "UUUUUUUUURFRRRRRRRFRFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB"},
    };
    // All 54 stickers are painted in these cases, so they get past the check for blanks and it is
    // the solve that finds them impossible. In the last case only facelets 10 and 19, R2 and F2,
    // trade letters, as both edges show U on top; face turns cannot swap just two edges.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state = EditorState{};
        paint(c.facelets);
        click(centre(SOLVE_BUTTON));
        frame();
        EXPECT_EQ(solution_line(), "No solution!");
    }
}

TEST_F(EditorTest, PaintedCubeIsSolvedAndItsSolutionDrawnUnderTheLabel) {
    // A cube whose solution, without the phase mark, is U' R' F.
    paint("RUURUUFFFRBBRRRRRRDDDFFDFFDLLBDDBDDBFFLLLULLULLUUBBUBB");
    // Confirms that paint() reached every sticker, so that a wrong solution below cannot come from
    // an incomplete painting.
    for (int s = 0; s < STICKER_COUNT; ++s) ASSERT_NE(state.stickers[s], color::blank) << s;
    EXPECT_EQ(state.counts, (std::array<int32_t, 6>{9, 9, 9, 9, 9, 9}));

    click(centre(SOLVE_BUTTON));
    frame();
    const std::string line = solution_line();
    std::string moves = line;
    const auto mark = moves.find(". ");
    ASSERT_NE(mark, std::string::npos) << line;
    // Removes the mark with its space, so the test does not depend on where the phases meet: a
    // line such as "U' R' . F " becomes "U' R' F ". The space at the end stays, since each move is
    // followed by one.
    moves.erase(mark, 2);
    EXPECT_EQ(moves, "U' R' F ");
    EXPECT_EQ(io.at(Op::Text, 120, 570).at(0).text, "Solution:");

    // Solving again without a change shows the same text.
    click(centre(SOLVE_BUTTON));
    frame();
    EXPECT_EQ(solution_line(), line);
}

}  // namespace
}  // namespace kelvaro

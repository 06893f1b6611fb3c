/*
 * Draws the cube editor afresh from EditorState in each frame and applies mouse input along the
 * way. run_frame reads the mouse position once, so palette, net and solve button all test the same
 * point. A palette click picks the entry that later painting uses, and painting changes sticker
 * and counts together. A press on the solve button turns the stickers into a facelet string, and
 * the answer or an error message goes into the solution text for a later frame to draw.
 */
#include "editor.h"

#include <string>

namespace kelvaro {

namespace {

// Palette placement, measured from the bottom of the window.
constexpr int kPaletteLabelX = 50;
// In a window 900 pixels high the label stands at y = 750, the swatches at 780, the counts at 795
// inside them and the letters at 850.
constexpr int kPaletteLabelRise = 150;
constexpr int kSwatchCentreX0 = 65;  // x_k = 65 + 60 k
constexpr int kSwatchPitch = 60;
constexpr int kSwatchInset = 15;  // swatch starts 15 pixels left of x_k
constexpr int kSwatchRise = 120;
constexpr int kLetterRise = 50;
constexpr int kCountIndent = 2;
constexpr int kCountRise = 105;
constexpr int kCountBlackUpTo = 9;  // larger counts are drawn in pink

constexpr int kLabelRise = 30;  // face labels stand above their grids
constexpr int kStickersPerRow = 3;

constexpr float kButtonBorder = 2.0F;
constexpr int kButtonTextX = 118;
constexpr int kButtonTextY = 515;
constexpr std::string_view kButtonText = "Solve Cube";
constexpr int kSolutionX = 120;
constexpr int kSolutionLabelY = 570;
constexpr int kSolutionTextY = 590;
constexpr std::string_view kSolutionLabel = "Solution:";
constexpr std::string_view kPaletteLabel = "Palette:";

// Editor faces whose rows are the facelet faces U, R, F, D, L, B.
constexpr std::array<int, FACE_COUNT> kFaceletOrder{1, 2, 4, 5, 0, 3};

int swatch_x(int entry) {
    return kSwatchCentreX0 + kSwatchPitch * entry;
}

void draw_palette(EditorState& state, FrameIO& io, Vec2 mouse) {
    io.draw_text(kPaletteLabel, kPaletteLabelX, io.screen_height() - kPaletteLabelRise, FONT_SIZE,
                 color::white);
    for (int k = 0; k < N_PALETTE; ++k) {
        const int x = swatch_x(k);
        const Rect swatch = swatch_rect(k, io.screen_height());
        const int sx = static_cast<int>(swatch.x);
        const int sy = static_cast<int>(swatch.y);
        io.draw_rectangle(sx, sy, SWATCH_SIZE, SWATCH_SIZE, PALETTE[k].color);
        // A click on entry 1 while entry 4 is selected leaves that frame without an outline:
        // swatch 1 is compared before the change, swatch 4 after it.
        if (k == state.selected) {
            io.draw_rectangle_lines(sx, sy, SWATCH_SIZE, SWATCH_SIZE, color::black);
        }
        io.draw_text(std::string(1, PALETTE[k].letter), x, io.screen_height() - kLetterRise,
                     FONT_SIZE, color::white);
        const int32_t count = state.counts[k];
        io.draw_text(std::to_string(count), x + kCountIndent, io.screen_height() - kCountRise,
                     FONT_SIZE, count <= kCountBlackUpTo ? color::black : color::pink);
        // Selection takes effect at once, so later swatches of this frame
        // already compare against the new entry.
        if (io.left_button_pressed() && point_in_rect(mouse, swatch)) state.selected = k;
    }
}

// Painting asks for a held button, so one drag can colour several stickers. The palette is drawn
// earlier in the frame, so its counts show the change one frame later.
void draw_net(EditorState& state, FrameIO& io, Vec2 mouse) {
    for (int i = 0; i < FACE_COUNT; ++i) {
        const EditorFace& face = EDITOR_FACES[i];
        io.draw_text(face.label, face.x, face.y - kLabelRise, FONT_SIZE, color::white);
        for (int l = 0; l < STICKERS_PER_FACE; ++l) {
            const int sticker = i * STICKERS_PER_FACE + l;
            const Rect r = sticker_rect(sticker);
            const int px = static_cast<int>(r.x);
            const int py = static_cast<int>(r.y);
            io.draw_rectangle(px, py, STICKER_SIZE, STICKER_SIZE, state.stickers[sticker]);
            io.draw_rectangle_lines(px, py, STICKER_SIZE, STICKER_SIZE, color::black);
            // Painted after drawing: a new colour shows from the next frame on.
            if (io.left_button_down() && point_in_rect(mouse, r)) paint_sticker(state, sticker);
        }
    }
}

void draw_button_and_solution(const EditorState& state, FrameIO& io) {
    io.draw_rectangle_rec(SOLVE_BUTTON, color::light_gray);
    io.draw_rectangle_lines_ex(SOLVE_BUTTON, kButtonBorder, color::black);
    io.draw_text(kButtonText, kButtonTextX, kButtonTextY, FONT_SIZE, color::black);
    io.draw_text(kSolutionLabel, kSolutionX, kSolutionLabelY, FONT_SIZE, color::white);
    io.draw_text(solution_text_view(state.solution_text), kSolutionX, kSolutionTextY, FONT_SIZE,
                 color::green);
}

}  // namespace

// Sticker 40 is l = 4 of face 4, Front at (400, 300): column 1 and row 1 put its corner at (450,
// 350).
Rect sticker_rect(int sticker) {
    const EditorFace& face = EDITOR_FACES[sticker / STICKERS_PER_FACE];
    const int l = sticker % STICKERS_PER_FACE;
    return {static_cast<float>(face.x + STICKER_PITCH * (l % kStickersPerRow)),
            static_cast<float>(face.y + STICKER_PITCH * (l / kStickersPerRow)),
            static_cast<float>(STICKER_SIZE), static_cast<float>(STICKER_SIZE)};
}

Rect swatch_rect(int entry, int screenHeight) {
    return {static_cast<float>(swatch_x(entry) - kSwatchInset),
            static_cast<float>(screenHeight - kSwatchRise), static_cast<float>(SWATCH_SIZE),
            static_cast<float>(SWATCH_SIZE)};
}

void paint_sticker(EditorState& state, int sticker) {
    Rgba& c = state.stickers[sticker];
    // The old colour has to be looked up before it is overwritten. A blank sticker matches no
    // entry, so nothing is subtracted; repainting in the same colour takes one off and adds one,
    // so a button held over a sticker does not inflate its count.
    if (const auto old = find_palette_entry(PALETTE, c)) --state.counts[*old];
    ++state.counts[state.selected];
    c = PALETTE[state.selected].color;
}

void solve_sequence(EditorState& state, WindowSolver& solver) {
    const FaceRows rows = translate_face_rows(state.stickers, PALETTE);
    // These are views into `rows`, which must stay alive until the facelet string is built.
    std::array<std::string_view, FACE_COUNT> faces{};
    // Slot 0 is U and takes editor row 1, Up; slot 4 is L and takes editor row 0, Left.
    for (int f = 0; f < FACE_COUNT; ++f) faces[f] = face_row_text(rows[kFaceletOrder[f]]);
    const auto facelets = build_facelet_string(faces);
    if (!facelets) {
        write_message(INVALID_CUBE_TEXT, state.solution_text);
        return;
    }
    solve_action(*facelets, state.solution_text, solver);
}

void run_frame(EditorState& state, FrameIO& io, WindowSolver& solver) {
    const Vec2 mouse = io.mouse_position();
    io.begin_drawing();
    io.clear_background(color::dark_gray);
    draw_palette(state, io, mouse);
    draw_net(state, io, mouse);
    draw_button_and_solution(state, io);
    io.end_drawing();
    // The solve blocks until it has an answer, so it starts only after the frame has been
    // finished.
    if (io.left_button_pressed() && point_in_rect(mouse, SOLVE_BUTTON)) {
        solve_sequence(state, solver);
    }
}

}  // namespace kelvaro

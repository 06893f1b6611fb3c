// The cube editor: its state, its fixed layout, and one frame of the
// immediate-mode loop (draw the palette, the net and the button, apply
// selection and painting, run the solve sequence on a button click).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "facelet_string.h"
#include "frame_io.h"
#include "geometry.h"
#include "palette.h"
#include "solve_action.h"

namespace kelvaro {

inline constexpr int WINDOW_WIDTH = 1000;
inline constexpr int WINDOW_HEIGHT = 900;
inline constexpr const char* WINDOW_TITLE = "Kelvaro";
inline constexpr int TARGET_FPS = 67;
inline constexpr int FONT_SIZE = 20;

// Everything the editor remembers between frames; owned by the main loop.
struct EditorState {
    StickerColors stickers{};  // every sticker starts unpainted (blank)
    std::array<int32_t, N_PALETTE> counts{};
    int32_t selected = 0;  // palette entry that paints
    SolutionText solution_text{};
};

// An editor face: its label and the top left corner of its 3 x 3 grid.
struct EditorFace {
    std::string_view label;
    int x;
    int y;
};

// The editor's face order, which is not the facelet order U R F D L B.
inline constexpr std::array<EditorFace, FACE_COUNT> EDITOR_FACES{{
    {"Left", 200, 100},
    {"Up", 400, 100},
    {"Right", 600, 100},
    {"Back", 200, 300},
    {"Front", 400, 300},
    {"Down", 600, 300},
}};

inline constexpr Rect SOLVE_BUTTON{100, 500, 150, 50};
inline constexpr int STICKER_SIZE = 48;
inline constexpr int STICKER_PITCH = 50;  // leaves a 2-pixel gap between stickers
inline constexpr int SWATCH_SIZE = 50;

inline constexpr std::string_view INVALID_CUBE_TEXT = "Invalid cube!";

// The 48 x 48 rectangle of sticker 0..53.
[[nodiscard]] Rect sticker_rect(int sticker);

// The 50 x 50 swatch of palette entry 0..5 in a window `screenHeight` high.
[[nodiscard]] Rect swatch_rect(int entry, int screenHeight);

// Paints `sticker` in the selected palette colour and keeps the counts equal
// to the numbers of stickers of each colour.
void paint_sticker(EditorState& state, int sticker);

// The button's work: translates the painting into the facelet string and
// solves it with `solver`, or writes "Invalid cube!" when a sticker is
// unpainted.
void solve_sequence(EditorState& state, WindowSolver& solver);

// One frame: reads the mouse once, draws everything through `io` while
// applying palette selection and painting, and after the drawing runs the
// solve sequence when the button was clicked at the frame's mouse position.
void run_frame(EditorState& state, FrameIO& io, WindowSolver& solver);

}  // namespace kelvaro

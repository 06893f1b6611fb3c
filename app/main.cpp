// The Kelvaro window: paint a cube, click "Solve Cube", read the solution.

#include "editor.h"
#include "raylib.h"
#include "raylib_frame.h"

int main() {
    // Initialization
    SetTraceLogLevel(LOG_WARNING);  // keep raylib's INFO lines off standard output
    InitWindow(kelvaro::WINDOW_WIDTH, kelvaro::WINDOW_HEIGHT, kelvaro::WINDOW_TITLE);
    SetTargetFPS(kelvaro::TARGET_FPS);
    kelvaro::EditorState state;
    kelvaro::RaylibFrame io;

    // Main loop: update and draw, until the close button or Escape
    while (!WindowShouldClose()) {
        kelvaro::run_frame(state, io, kelvaro::APP_CACHE_DIR);
    }

    // De-Initialization
    CloseWindow();
    return 0;
}

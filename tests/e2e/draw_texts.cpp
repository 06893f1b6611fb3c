// Draws texts the way the window draws its solution line, through the same
// window library, so the real-window test can compare the app's line with
// the text it should read, pixel for pixel, on either library.
// Usage: kelvaro_e2e_draw_texts TEXT...   (display from $DISPLAY)
// Opens a 1000 x 900 window named "Kelvaro texts" and draws text i in green
// on dark gray at (120, 590 + 40 i), size 20, until the window is closed.
#include <cstdio>
#include <string>
#include <vector>

#include "raylib.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TEXT...\n", argv[0]);
        return 2;
    }
    const std::vector<std::string> texts(argv + 1, argv + argc);
    SetTraceLogLevel(LOG_WARNING);
    InitWindow(1000, 900, "Kelvaro texts");
    if (!IsWindowReady()) return 1;
    SetTargetFPS(30);
    while (!WindowShouldClose()) {
        BeginDrawing();
        ClearBackground(DARKGRAY);
        int y = 590;
        for (const auto& text : texts) {
            DrawText(text.c_str(), 120, y, 20, GREEN);
            y += 40;
        }
        EndDrawing();
    }
    CloseWindow();
    return 0;
}

// Measures the window layer at rest: opens a window, draws a frame like the
// editor's at 67 frames per second for a number of seconds (first argument,
// default 10), then prints the frame rate and the share of one core used.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "raylib.h"

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 900;
// Also sets how often the sticker pattern in draw_frame flips, which is once every 67 frames.
constexpr int kFps = 67;
constexpr double kDefaultSeconds = 10.0;

// User plus system time of the whole process, all threads included. It counts from process start,
// so main subtracts two readings.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void draw_frame(int frame) {
    constexpr Color kPalette[] = {WHITE, YELLOW, RED, ORANGE, GREEN, BLUE};
    constexpr int kStickersPerFace = 9;
    ClearBackground(DARKGRAY);
    // The palette hangs from the bottom edge, so it follows a resized window: at height 900 the
    // swatches start at y 780.
    const int h = GetScreenHeight();
    DrawText("Palette:", 50, h - 150, 20, WHITE);
    for (int k = 0; k < 6; ++k) {
        const int x = 65 + 60 * k;
        DrawRectangle(x - 15, h - 120, 50, 50, kPalette[k]);
        if (k == 0) DrawRectangleLines(x - 15, h - 120, 50, 50, BLACK);
        DrawText(TextFormat("%c", "WYROGB"[k]), x, h - 50, 20, WHITE);
        DrawText(TextFormat("%d", k), x + 2, h - 105, 20, BLACK);
    }
    for (int i = 0; i < 6; ++i) {
        // Three faces to a row: i = 4 lands at x 400, y 300.
        const int x = 200 + 200 * (i % 3);
        const int y = 100 + 200 * (i / 3);
        DrawText("Face", x, y - 30, 20, WHITE);
        for (int l = 0; l < kStickersPerFace; ++l) {
            const int px = x + 50 * (l % 3);
            const int py = y + 50 * (l / 3);
            // Alternate stickers are BLANK, whose zero alpha leaves the background showing.
            // Sticker 0 is blank for frames 0 to 66 and coloured from 67 to 133.
            DrawRectangle(px, py, 48, 48, (l + frame / kFps) % 2 == 0 ? BLANK : kPalette[i]);
            DrawRectangleLines(px, py, 48, 48, BLACK);
        }
    }
    const Rectangle button{100, 500, 150, 50};
    DrawRectangleRec(button, LIGHTGRAY);
    DrawRectangleLinesEx(button, 2.0f, BLACK);
    DrawText("Solve Cube", 118, 515, 20, BLACK);
    DrawText("Solution:", 120, 570, 20, WHITE);
    DrawText("U R2 F' D L2 B", 120, 590, 20, GREEN);
}

}  // namespace

int main(int argc, char** argv) {
    // atof gives 0 for text that is not a number; the loop then never runs and nothing is printed.
    const double seconds = argc > 1 ? std::atof(argv[1]) : kDefaultSeconds;
    InitWindow(kWidth, kHeight, "Kelvaro idle");
    SetTargetFPS(kFps);
    // Both clocks start after the window is open, which keeps its setup out of the figures.
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = cpu_seconds();
    int frames = 0;
    double elapsed = 0.0;
    double previous = 0.0;
    double longest = 0.0;
    double shortest = seconds;
    while (!WindowShouldClose() && elapsed < seconds) {
        BeginDrawing();
        draw_frame(frames);
        EndDrawing();
        ++frames;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The first frame has no earlier frame end to measure from.
        if (frames > 1) {
            longest = std::max(longest, elapsed - previous);
            shortest = std::min(shortest, elapsed - previous);
        }
        previous = elapsed;
    }
    // Read before CloseWindow so that teardown is not counted.
    const double cpu = cpu_seconds() - cpu_start;
    CloseWindow();
    // Still zero if no frame was drawn, for instance when the window failed to open.
    if (elapsed > 0.0) {
        std::printf(
            "frames %d in %.2f s: %.2f fps, frame interval %.2f to %.2f ms, cpu %.2f s = %.1f%% "
            "of one core\n",
            frames, elapsed, frames / elapsed, 1e3 * shortest, 1e3 * longest, cpu,
            100.0 * cpu / elapsed);
    }
    return 0;
}

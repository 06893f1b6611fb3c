// The Kelvaro window: paint a cube, click "Solve Cube", read the solution.

#include <cstdio>

#include "editor.h"
#include "lost_display.h"
#include "raylib.h"
#include "raylib_frame.h"

#if defined(KELVARO_WINDOW_RAYLIB)
// raylib 5.5 carries on into its GL set-up when GLFW cannot start (no display
// can be reached) and crashes there, so GLFW is asked first. The names are
// GLFW's own, inside the raylib library; weak, so a raylib built on another
// platform layer links all the same and is not asked.
extern "C" {
__attribute__((weak)) int glfwInit(void);
__attribute__((weak)) void glfwTerminate(void);
__attribute__((weak)) void* glfwSetErrorCallback(void (*callback)(int, const char*));
}

namespace {

void report_glfw_error(int /*code*/, const char* description) {
    std::fprintf(stderr, "Cannot open the window: %s\n", description);
}

bool platform_can_start() {
    if (glfwInit == nullptr || glfwTerminate == nullptr) return true;
    if (glfwSetErrorCallback != nullptr) glfwSetErrorCallback(report_glfw_error);
    const bool started = glfwInit() != 0;
    if (started) glfwTerminate();
    if (glfwSetErrorCallback != nullptr) glfwSetErrorCallback(nullptr);
    return started;
}

}  // namespace
#else
namespace {

// The window layer's InitWindow reports its own failure through IsWindowReady.
bool platform_can_start() {
    return true;
}

}  // namespace
#endif

// The program takes no arguments; any it is given are ignored.
int main() {
    // Initialization
    SetTraceLogLevel(LOG_WARNING);  // keep raylib's INFO lines off standard output
    if (platform_can_start()) {
        InitWindow(kelvaro::WINDOW_WIDTH, kelvaro::WINDOW_HEIGHT, kelvaro::WINDOW_TITLE);
    }
    if (!IsWindowReady()) {
        // The window library has said why; without a window there is nothing to run.
        std::fputs("kelvaro: no window could be opened\n", stderr);
        return 1;
    }
    kelvaro::exit_on_lost_display();
    SetTargetFPS(kelvaro::TARGET_FPS);
    kelvaro::EditorState state;
    kelvaro::RaylibFrame io;
    kelvaro::WindowSolver solver(kelvaro::APP_CACHE_DIR);

    // Main loop: update and draw, until the close button or Escape
    while (!WindowShouldClose()) {
        kelvaro::run_frame(state, io, solver);
    }

    // De-Initialization
    CloseWindow();
    return 0;
}

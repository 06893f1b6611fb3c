// Window life cycle and input of the SDL window layer.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "raylib.h"
#include "window_state.h"
#include "window_testing.h"

namespace kelvaro::window {

static_assert(sizeof(Color) == 4, "Color must match SDL's RGBA32 pixel layout");

WindowState& state() {
    static WindowState s;
    return s;
}

namespace {

// SDL numbers buttons from 1 as left, middle, right; raylib from 0 as left,
// right, middle. Returns -1 for buttons this layer does not track.
int raylib_button(Uint8 sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT:
            return MOUSE_BUTTON_LEFT;
        case SDL_BUTTON_RIGHT:
            return MOUSE_BUTTON_RIGHT;
        case SDL_BUTTON_MIDDLE:
            return MOUSE_BUTTON_MIDDLE;
        default:
            return -1;
    }
}

Uint8 sdl_button(int button) {
    switch (button) {
        case MOUSE_BUTTON_RIGHT:
            return SDL_BUTTON_RIGHT;
        case MOUSE_BUTTON_MIDDLE:
            return SDL_BUTTON_MIDDLE;
        default:
            return SDL_BUTTON_LEFT;
    }
}

bool valid_button(int button) {
    return button >= 0 && button < kMouseButtonCount;
}

void read_events(WindowState& s) {
    if (!s.sdl_initialised) return;
    begin_input_batch(s.input);
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) apply_event(s.input, event);
}

void capture_frame(WindowState& s) {
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(s.renderer.get(), &w, &h) != 0) return;
    auto& frame = s.last_frame;
    frame.width = w;
    frame.height = h;
    frame.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    if (SDL_RenderReadPixels(s.renderer.get(), nullptr, SDL_PIXELFORMAT_RGBA32, frame.pixels.data(),
                             w * static_cast<int>(sizeof(Color))) != 0) {
        frame = {};
    }
}

void shut_down(WindowState& s) {
    close_text();
    s.renderer.reset();
    s.window.reset();
    if (s.sdl_initialised) SDL_Quit();
    s.sdl_initialised = false;
    s.input = {};
    s.last_frame = {};
}

struct Size {
    int w = 0;
    int h = 0;
};

Size window_size() {
    Size size;
    if (state().window) SDL_GetWindowSize(state().window.get(), &size.w, &size.h);
    return size;
}

void push(SDL_Event& event) {
    if (!state().sdl_initialised) return;
    event.common.timestamp = SDL_GetTicks();
    SDL_PushEvent(&event);
}

}  // namespace

void begin_input_batch(FrameInput& input) {
    input.pressed = {};
}

void apply_event(FrameInput& input, const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            input.close_requested = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) input.close_requested = true;
            break;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_ESCAPE) input.close_requested = true;
            break;
        case SDL_MOUSEMOTION:
            input.mouse = {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            input.mouse = {static_cast<float>(event.button.x), static_cast<float>(event.button.y)};
            const int button = raylib_button(event.button.button);
            if (button < 0) break;
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            input.held[button] = down;
            // Latched until the next batch, so a press released within the
            // same frame is still seen.
            if (down) input.pressed[button] = true;
            break;
        }
        default:
            break;
    }
}

}  // namespace kelvaro::window

using kelvaro::window::state;

namespace {

// SDL falls back to a video driver without a screen when no display can be
// reached; a window nobody can see must not keep running. Returns that
// driver's name, unless it was asked for by name (as the tests do).
const char* headless_fallback_driver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return nullptr;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return nullptr;
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    if (wanted != nullptr && SDL_strcasecmp(wanted, driver) == 0) return nullptr;
    return driver;
}

// SDL's Wayland driver, tried when no X display can be reached, connects
// through libwayland-client, which prints its own "error: XDG_RUNTIME_DIR is
// invalid..." when there is no Wayland display either. The layer reports a
// failure to open the window in its own words, so libwayland's log stays
// quiet while SDL looks for a display and goes to standard error after that.
class QuietWaylandProbe {
  public:
    QuietWaylandProbe() : library_(::dlopen("libwayland-client.so.0", RTLD_LAZY)) {
        if (library_ == nullptr) return;
        using LogHandler = void (*)(const char*, va_list);
        using SetLogHandler = void (*)(LogHandler);
        const auto set_handler =
            reinterpret_cast<SetLogHandler>(::dlsym(library_, "wl_log_set_handler_client"));
        if (set_handler != nullptr) {
            quiet_ = true;
            set_handler(log);
        }
    }
    ~QuietWaylandProbe() {
        quiet_ = false;
        // libwayland stays loaded, with the handler, while SDL uses it.
        if (library_ != nullptr) ::dlclose(library_);
    }
    QuietWaylandProbe(const QuietWaylandProbe&) = delete;
    QuietWaylandProbe& operator=(const QuietWaylandProbe&) = delete;

  private:
    static void log(const char* format, va_list args) {
        if (!quiet_) std::vfprintf(stderr, format, args);
    }

    static inline bool quiet_ = false;
    void* library_;
};

}  // namespace

extern "C" {

void InitWindow(int width, int height, const char* title) {
    auto& s = state();
    if (s.window) return;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // Naming a driver turns SDL's command batching off unless asked for.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    // Leave Ctrl-C in the console to end the process at once, also while a
    // long computation holds up the frame loop.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    {
        const QuietWaylandProbe quiet;
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "Cannot start SDL video: %s\n", SDL_GetError());
            return;
        }
    }
    s.sdl_initialised = true;
    if (const char* driver = headless_fallback_driver()) {
        std::fprintf(stderr,
                     "Cannot open the window: no display could be reached (SDL fell back to its %s "
                     "driver)\n",
                     driver);
        kelvaro::window::shut_down(s);
        return;
    }
    s.window.reset(SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN));
    if (s.window) {
        s.renderer.reset(SDL_CreateRenderer(s.window.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (!s.renderer) {
        std::fprintf(stderr, "Cannot open the window: %s\n", SDL_GetError());
        kelvaro::window::shut_down(s);
        return;
    }
    s.input = {};
    kelvaro::window::open_text();
}

void CloseWindow(void) {
    kelvaro::window::shut_down(state());
}

bool IsWindowReady(void) {
    return static_cast<bool>(state().window);
}

bool WindowShouldClose(void) {
    const auto& s = state();
    return !s.window || s.input.close_requested;
}

// The window's current size: a window manager may force another size on
// the window than the one it was opened with, and SDL follows its changes.
int GetScreenWidth(void) {
    return kelvaro::window::window_size().w;
}
int GetScreenHeight(void) {
    return kelvaro::window::window_size().h;
}

void SetTargetFPS(int fps) {
    state().pacer.set_rate(fps);
}

void SetTraceLogLevel(int /*logLevel*/) {}

void BeginDrawing(void) {}

void EndDrawing(void) {
    auto& s = state();
    if (s.renderer) {
        if (s.capture) kelvaro::window::capture_frame(s);
        SDL_RenderPresent(s.renderer.get());
    }
    s.pacer.wait();
    kelvaro::window::read_events(s);
}

Vector2 GetMousePosition(void) {
    return state().input.mouse;
}

bool IsMouseButtonPressed(int button) {
    return kelvaro::window::valid_button(button) && state().input.pressed[button];
}

bool IsMouseButtonDown(int button) {
    return kelvaro::window::valid_button(button) && state().input.down(button);
}

}  // extern "C"

namespace kelvaro::window_testing {

using window::push;
using window::state;

void capture_frames(bool on) {
    state().capture = on;
}
const Frame& last_frame() {
    return state().last_frame;
}
void force_window_size(int width, int height) {
    if (state().window) SDL_SetWindowSize(state().window.get(), width, height);
}

void push_mouse_motion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    push(event);
}

void push_mouse_button(int button, bool down, int x, int y) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = window::sdl_button(button);
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    push(event);
}

void push_key(int key, bool down) {
    if (key != KEY_ESCAPE) return;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    event.key.keysym.sym = SDLK_ESCAPE;
    push(event);
}

void push_quit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    push(event);
}

void push_window_close() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    if (state().window) event.window.windowID = SDL_GetWindowID(state().window.get());
    push(event);
}

}  // namespace kelvaro::window_testing

// Shared state of the SDL window layer: the window and renderer, the input
// of the current frame and the frame pacing. Internal to the layer.
#pragma once

#include <SDL.h>

#include <array>
#include <memory>

#include "frame_pacer.h"
#include "raylib.h"
#include "window_testing.h"

namespace kelvaro::window {

struct SdlDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
template <typename T>
using SdlPtr = std::unique_ptr<T, SdlDeleter>;

// Left, right and middle in raylib's numbering.
inline constexpr int kMouseButtonCount = 3;

// Input as the frame sees it. EndDrawing rebuilds it from the events queued
// since the previous frame.
struct FrameInput {
    std::array<bool, kMouseButtonCount> held{};     // button state after the last event
    std::array<bool, kMouseButtonCount> pressed{};  // a press event arrived in this batch
    Vector2 mouse{};
    bool close_requested = false;

    bool down(int button) const { return held[button] || pressed[button]; }
};

// Clears the per-batch press latches; call before reading a new batch.
void begin_input_batch(FrameInput& input);
// Folds one SDL event into the input of the frame.
void apply_event(FrameInput& input, const SDL_Event& event);

struct WindowState {
    bool sdl_initialised = false;
    SdlPtr<SDL_Window> window;
    SdlPtr<SDL_Renderer> renderer;
    FrameInput input;
    FramePacer pacer;
    bool capture = false;
    window_testing::Frame last_frame;
};

WindowState& state();

// Text module life cycle: opened by InitWindow, released by CloseWindow.
void open_text();
void close_text();

}  // namespace kelvaro::window

// The window, drawing, mouse and frame-pacing operations the Kelvaro window
// uses, with the names, types and signatures of raylib 5.5, implemented on
// SDL2 for systems without raylib. Only this subset exists; the app builds
// unchanged against either library.
#pragma once

struct Color {
    unsigned char r;
    unsigned char g;
    unsigned char b;
    unsigned char a;
};

struct Vector2 {
    float x;
    float y;
};

struct Rectangle {
    float x;
    float y;
    float width;
    float height;
};

inline constexpr Color LIGHTGRAY{200, 200, 200, 255};
inline constexpr Color DARKGRAY{80, 80, 80, 255};
inline constexpr Color YELLOW{253, 249, 0, 255};
inline constexpr Color ORANGE{255, 161, 0, 255};
inline constexpr Color PINK{255, 109, 194, 255};
inline constexpr Color RED{230, 41, 55, 255};
inline constexpr Color GREEN{0, 228, 48, 255};
inline constexpr Color BLUE{0, 121, 241, 255};
inline constexpr Color WHITE{255, 255, 255, 255};
inline constexpr Color BLACK{0, 0, 0, 255};
inline constexpr Color BLANK{0, 0, 0, 0};

enum MouseButton { MOUSE_BUTTON_LEFT = 0, MOUSE_BUTTON_RIGHT = 1, MOUSE_BUTTON_MIDDLE = 2 };

enum KeyboardKey { KEY_ESCAPE = 256 };

// Log levels of SetTraceLogLevel; this implementation writes no log.
enum TraceLogLevel {
    LOG_ALL = 0,
    LOG_TRACE,
    LOG_DEBUG,
    LOG_INFO,
    LOG_WARNING,
    LOG_ERROR,
    LOG_FATAL,
    LOG_NONE
};

extern "C" {

// Opens the window with the given client size and title. When it cannot be
// opened, an error goes to the standard error stream, drawing does nothing
// and WindowShouldClose reports true.
void InitWindow(int width, int height, const char* title);
// Closes the window and releases everything InitWindow set up.
void CloseWindow(void);
// True between a successful InitWindow and CloseWindow.
bool IsWindowReady(void);
// True once the window's close button or the Escape key has been seen.
bool WindowShouldClose(void);
// The window's current size, 0 without a window.
int GetScreenWidth(void);
int GetScreenHeight(void);
// Paces EndDrawing to fps frames per second by sleeping; 0 or less: no pacing.
void SetTargetFPS(int fps);
void SetTraceLogLevel(int logLevel);

void BeginDrawing(void);
// Shows the frame, waits for the next frame's slot and reads the input
// that arrived since the previous EndDrawing.
void EndDrawing(void);

Vector2 GetMousePosition(void);
// True in the one frame after a press; a press released again before the
// frame ended still counts.
bool IsMouseButtonPressed(int button);
// True while the button is held, and in the frame of a press released
// before the frame ended.
bool IsMouseButtonDown(int button);
// Left and top edges inside, right and bottom edges outside.
bool CheckCollisionPointRec(Vector2 point, Rectangle rec);

// Every draw call blends with the colour's alpha; ClearBackground replaces.
void ClearBackground(Color color);
void DrawRectangle(int posX, int posY, int width, int height, Color color);
// One-pixel outline where raylib 5.5 draws it under Mesa: columns posX - 1
// and posX + width - 1, rows posY and posY + height.
void DrawRectangleLines(int posX, int posY, int width, int height, Color color);
void DrawRectangleRec(Rectangle rec, Color color);
// A border of the given thickness inside the rectangle.
void DrawRectangleLinesEx(Rectangle rec, float lineThick, Color color);
// Text with its top-left corner at (posX, posY), lines fontSize pixels high.
void DrawText(const char* text, int posX, int posY, int fontSize, Color color);
// printf-style formatting into one of a few rotating static buffers; the
// result stays valid until several later calls.
const char* TextFormat(const char* text, ...) __attribute__((format(printf, 1, 2)));
}

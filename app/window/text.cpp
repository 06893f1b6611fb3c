// Text of the SDL window layer: DejaVu Sans found through fontconfig, drawn
// through SDL2_ttf, and raylib's TextFormat.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "raylib.h"
#include "window_state.h"

namespace kelvaro::window {
namespace {

constexpr const char* kFontName = "DejaVu Sans";
// Rendered texts kept between frames; the app redraws the same few dozen
// texts every frame. Past this many the cache starts over.
constexpr std::size_t kTextCacheLimit = 256;

struct FcDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct TtfDeleter {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using FontPtr = std::unique_ptr<TTF_Font, TtfDeleter>;

// A text rendered white with coverage in alpha; colour and alpha are
// applied when it is drawn.
struct RenderedText {
    SdlPtr<SDL_Texture> texture;
    int width = 0;
    int height = 0;
};

struct TextState {
    bool ttf_initialised = false;
    bool reported_failure = false;
    std::string font_file;
    std::map<int, FontPtr> fonts;  // by pixel line height
    std::map<std::pair<int, std::string>, RenderedText> rendered;
};

TextState& text_state() {
    static TextState s;
    return s;
}

// The file fontconfig picks for DejaVu Sans (or its closest substitute).
std::string find_font_file() {
    const std::unique_ptr<FcConfig, FcDeleter> config(FcInitLoadConfigAndFonts());
    if (!config) return {};
    const std::unique_ptr<FcPattern, FcDeleter> pattern(
        FcNameParse(reinterpret_cast<const FcChar8*>(kFontName)));
    if (!pattern) return {};
    FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const std::unique_ptr<FcPattern, FcDeleter> match(
        FcFontMatch(config.get(), pattern.get(), &result));
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return {};
    return reinterpret_cast<const char*>(file);
}

void report_failure(TextState& s, const char* what) {
    if (s.reported_failure) return;
    s.reported_failure = true;
    std::fprintf(stderr, "Text cannot be drawn: %s\n", what);
}

// The font at the largest point size whose line height is at most
// `line_height` pixels.
TTF_Font* font_for(TextState& s, int line_height) {
    if (const auto found = s.fonts.find(line_height); found != s.fonts.end()) {
        return found->second.get();
    }
    if (s.font_file.empty()) return nullptr;
    FontPtr font(TTF_OpenFont(s.font_file.c_str(), line_height));
    if (!font) {
        report_failure(s, TTF_GetError());
        return nullptr;
    }
    for (int points = line_height - 1; points > 0 && TTF_FontHeight(font.get()) > line_height;
         --points) {
        TTF_SetFontSize(font.get(), points);
    }
    return s.fonts.emplace(line_height, std::move(font)).first->second.get();
}

const RenderedText* rendered_text(TextState& s, SDL_Renderer* renderer, const char* text,
                                  int line_height) {
    auto key = std::make_pair(line_height, std::string(text));
    if (const auto found = s.rendered.find(key); found != s.rendered.end()) return &found->second;
    TTF_Font* font = font_for(s, line_height);
    if (font == nullptr) return nullptr;
    // Wrapping at width 0 breaks lines at '\n' only.
    const SdlPtr<SDL_Surface> surface(
        TTF_RenderUTF8_Blended_Wrapped(font, text, SDL_Color{255, 255, 255, 255}, 0));
    if (!surface) return nullptr;
    RenderedText entry{SdlPtr<SDL_Texture>(SDL_CreateTextureFromSurface(renderer, surface.get())),
                       surface->w, surface->h};
    if (!entry.texture) return nullptr;
    SDL_SetTextureBlendMode(entry.texture.get(), SDL_BLENDMODE_BLEND);
    if (s.rendered.size() >= kTextCacheLimit) s.rendered.clear();
    return &s.rendered.emplace(std::move(key), std::move(entry)).first->second;
}

}  // namespace

void open_text() {
    auto& s = text_state();
    if (TTF_Init() != 0) {
        report_failure(s, TTF_GetError());
        return;
    }
    s.ttf_initialised = true;
    s.font_file = find_font_file();
    if (s.font_file.empty()) report_failure(s, "no font found through fontconfig");
}

void close_text() {
    auto& s = text_state();
    s.rendered.clear();
    s.fonts.clear();
    if (s.ttf_initialised) TTF_Quit();
    s.ttf_initialised = false;
}

}  // namespace kelvaro::window

extern "C" {

void DrawText(const char* text, int posX, int posY, int fontSize, Color color) {
    SDL_Renderer* renderer = kelvaro::window::state().renderer.get();
    auto& s = kelvaro::window::text_state();
    if (renderer == nullptr || !s.ttf_initialised || text == nullptr || *text == '\0' ||
        fontSize <= 0) {
        return;
    }
    const auto* rendered = kelvaro::window::rendered_text(s, renderer, text, fontSize);
    if (rendered == nullptr) return;
    SDL_Texture* texture = rendered->texture.get();
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    const SDL_Rect target{posX, posY, rendered->width, rendered->height};
    SDL_RenderCopy(renderer, texture, nullptr, &target);
}

const char* TextFormat(const char* text, ...) {
    // Several buffers in turn, so a few results can be used together.
    constexpr std::size_t kBufferCount = 4;
    constexpr std::size_t kBufferSize = 1024;
    static std::array<std::array<char, kBufferSize>, kBufferCount> buffers{};
    static std::size_t next = 0;
    auto& buffer = buffers[next];
    next = (next + 1) % kBufferCount;
    buffer[0] = '\0';
    if (text == nullptr) return buffer.data();
    va_list args;
    va_start(args, text);
    std::vsnprintf(buffer.data(), buffer.size(), text, args);
    va_end(args);
    return buffer.data();
}

}  // extern "C"

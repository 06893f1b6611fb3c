// The six paint colours of the editor, each with its one-letter name, and
// the lookup from a sticker colour back to its palette entry.
#pragma once

#include <array>
#include <optional>

#include "geometry.h"

namespace kelvaro {

inline constexpr int N_PALETTE = 6;

struct PaletteEntry {
    Rgba color;
    char letter;
};

using Palette = std::array<PaletteEntry, N_PALETTE>;

inline constexpr Palette PALETTE{{
    {color::white, 'W'},
    {color::yellow, 'Y'},
    {color::red, 'R'},
    {color::orange, 'O'},
    {color::green, 'G'},
    {color::blue, 'B'},
}};

// The first entry whose r, g and b equal those of `c` (alpha is not
// compared), or nothing; an unpainted sticker matches no entry.
[[nodiscard]] constexpr std::optional<int> find_palette_entry(const Palette& palette, Rgba c) {
    for (int m = 0; m < N_PALETTE; ++m) {
        const Rgba p = palette[m].color;
        if (p.r == c.r && p.g == c.g && p.b == c.b) return m;
    }
    return std::nullopt;
}

}  // namespace kelvaro

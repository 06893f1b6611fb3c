/*
 * Turns sticker colours into the solver's facelet string in two steps: colours become rows of
 * colour letters, and rows, put in solver order by the caller, become face letters. A blank
 * sticker shortens its row's text, and the length check then rejects the whole cube.
 */
#include "facelet_string.h"

#include <cstring>

namespace kelvaro {

namespace {

constexpr char kNoFaceLetter = '?';

constexpr char to_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

FaceRows translate_face_rows(const StickerColors& stickers, const Palette& palette) {
    // Zeroed rows supply the closing NUL, since the loop fills only bytes 0 to 8. With sticker 3
    // blank, the text ends after three letters even if later ones are set.
    FaceRows rows{};
    for (int i = 0; i < FACE_COUNT; ++i) {
        for (int l = 0; l < STICKERS_PER_FACE; ++l) {
            const auto entry = find_palette_entry(palette, stickers[i * STICKERS_PER_FACE + l]);
            if (entry) rows[i][l] = palette[*entry].letter;
        }
    }
    return rows;
}

std::string_view face_row_text(const FaceRow& row) {
    // The bound keeps the scan inside the row.
    return {row.data(), ::strnlen(row.data(), row.size())};
}

std::optional<std::string> build_facelet_string(
    const std::array<std::string_view, FACE_COUNT>& faces) {
    std::string out;
    out.reserve(STICKER_COUNT);
    for (const std::string_view face : faces) {
        if (face.size() != STICKERS_PER_FACE) return std::nullopt;
        for (const char c : face) {
            const char letter = color_to_facelet(c);
            if (letter == kNoFaceLetter) return std::nullopt;
            out.push_back(letter);
        }
    }
    return out;
}

char color_to_facelet(char colour) {
    switch (to_upper(colour)) {
        case 'W':
            return 'U';
        case 'Y':
            return 'D';
        case 'R':
            return 'R';
        case 'O':
            return 'L';
        case 'G':
            return 'F';
        case 'B':
            return 'B';
        default:
            return kNoFaceLetter;
    }
}

}  // namespace kelvaro

/*
 * Turns single bytes, UTF-8 characters, whole texts and sticker numbers into short printable ASCII
 * for messages.
 */
#include "text_format.h"

#include <array>
#include <cstdio>

#include "cube_defs.h"
#include "kelvaro/kelvaro.h"

namespace kelvaro {

namespace {

[[nodiscard]] bool printable(unsigned char u) {
    return u >= 0x20 && u < 0x7F;
}

}  // namespace

std::string quoted_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (printable(u)) return std::string("'") + c + "'";
    std::array<char, 8> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "0x%02X", u);
    return buffer.data();
}

std::string quoted_character(const Utf8Character& character) {
    // Without a code point the character is a single byte, so front() shows all of it.
    if (!character.code_point || *character.code_point < 0x80)
        return quoted_char(character.bytes.front());
    std::array<char, 16> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "U+%04X",
                  static_cast<unsigned>(*character.code_point));
    return buffer.data();
}

std::string quoted_text(std::string_view text) {
    static constexpr std::string_view HEX = "0123456789ABCDEF";
    std::string shown = "\"";
    for (const char c : text.substr(0, MAX_QUOTED_TEXT)) {
        const auto u = static_cast<unsigned char>(c);
        // Escaping the quote and the backslash too keeps the result unambiguous: a quote inside
        // the text appears as \x22 and cannot be taken for the closing one.
        if (printable(u) && c != '\\' && c != '"') {
            shown += c;
        } else {
            shown += "\\x";
            shown += HEX[u >> 4];
            shown += HEX[u & 0xF];
        }
    }
    if (text.size() > MAX_QUOTED_TEXT) shown += "...";
    shown += '"';
    return shown;
}

std::string sticker_name(int sticker) {
    // Nine stickers per face, numbered from 1: sticker 53 is on face 53 / 9 = 5 and gets the
    // number 53 % 9 + 1 = 9.
    std::string name(1, FACE_LETTERS[sticker / N_FACELET_PER_FACE]);
    name += std::to_string(sticker % N_FACELET_PER_FACE + 1);
    return name;
}

}  // namespace kelvaro

// Reading UTF-8 texts a character at a time, for messages that count and
// name characters as a user sees them.

#include <cstdint>

#include "kelvaro/kelvaro.h"

namespace kelvaro {

namespace {

// The length and value of the well-formed sequence at the start of `text`,
// or a length of 0 when it starts with a byte that begins none (a stray
// continuation byte, an overlong form, a surrogate, a value past U+10FFFF or
// a sequence cut short).
struct Sequence {
    std::size_t length = 0;
    char32_t code_point = 0;
};

[[nodiscard]] Sequence read_sequence(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {1, lead};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return {};
    }
    if (text.size() < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return {};
        value = (value << 6) | (byte(i) & 0x3Fu);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
    return {length, value};
}

}  // namespace

std::vector<Utf8Character> utf8_characters(std::string_view text) {
    std::vector<Utf8Character> characters;
    while (!text.empty()) {
        const Sequence sequence = read_sequence(text);
        if (sequence.length == 0) {
            characters.push_back({text.substr(0, 1), std::nullopt});
            text.remove_prefix(1);
        } else {
            characters.push_back({text.substr(0, sequence.length), sequence.code_point});
            text.remove_prefix(sequence.length);
        }
    }
    return characters;
}

std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    while (!text.empty()) {
        const std::size_t length = read_sequence(text).length;
        text.remove_prefix(length == 0 ? 1 : length);
        ++count;
    }
    return count;
}

bool is_ascii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace kelvaro

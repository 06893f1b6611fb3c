// JSON text for the command line's machine-readable output.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "kelvaro/kelvaro.h"

namespace kelvaro::cli {

// `text` as a JSON string, quotes included. Well-formed UTF-8 is kept as it
// is; each byte that starts no well-formed sequence is written as the
// replacement character U+FFFD (\uFFFD), so the result is always valid JSON.
inline std::string json_string(std::string_view text) {
    std::string out = "\"";
    const auto escaped = [&](unsigned value) {
        std::array<char, 8> buffer{};
        std::snprintf(buffer.data(), buffer.size(), "\\u%04X", value);
        out += buffer.data();
    };
    for (const Utf8Character& character : utf8_characters(text)) {
        if (!character.code_point) {
            escaped(0xFFFD);
            continue;
        }
        const char32_t c = *character.code_point;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            escaped(static_cast<unsigned>(c));
        } else {
            out += character.bytes;
        }
    }
    out += '"';
    return out;
}

// `items` as a JSON array of strings.
template <typename Range>
std::string json_string_array(const Range& items) {
    std::string out = "[";
    for (const auto& item : items) {
        if (out.size() > 1) out += ',';
        out += json_string(item);
    }
    out += ']';
    return out;
}

}  // namespace kelvaro::cli

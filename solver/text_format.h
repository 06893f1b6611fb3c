// Bytes and stickers shown in messages, alike in every message that names
// them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kelvaro/kelvaro.h"

namespace kelvaro {

// A character in a message: 'x' for printable ASCII, else 0xHH.
[[nodiscard]] std::string quoted_char(char c);

// A character of a UTF-8 text in a message: as quoted_char() for ASCII and
// for a byte that starts no sequence, else its code point, e.g. U+00E9.
[[nodiscard]] std::string quoted_character(const Utf8Character& character);

// Whether every byte of `text` is ASCII.
[[nodiscard]] bool is_ascii(std::string_view text);

// Texts in messages: quoted_text() of the public interface.

// The sticker's name on the net, e.g. "R4" for sticker 12.
[[nodiscard]] std::string sticker_name(int sticker);

}  // namespace kelvaro

// Bytes and stickers shown in messages, alike in every message that names
// them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvaro {

// A character in a message: 'x' for printable ASCII, else 0xHH.
[[nodiscard]] std::string quoted_char(char c);

// Texts in messages: quoted_text() of the public interface.

// The sticker's name on the net, e.g. "R4" for sticker 12.
[[nodiscard]] std::string sticker_name(int sticker);

}  // namespace kelvaro

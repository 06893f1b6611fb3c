// Bytes and stickers shown in messages, alike in every message that names
// them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvaro {

// A character in a message: 'x' for printable ASCII, else 0xHH.
[[nodiscard]] std::string quoted_char(char c);

// `text` fit for a one-line message: bytes other than printable ASCII (and
// the backslash) as \xHH, and cut after `limit` characters, marked by "...".
[[nodiscard]] std::string escaped_text(std::string_view text, std::size_t limit);

// The sticker's name on the net, e.g. "R4" for sticker 12.
[[nodiscard]] std::string sticker_name(int sticker);

}  // namespace kelvaro

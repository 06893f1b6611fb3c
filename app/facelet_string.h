// From painted colours to the solver's facelet string: the face rows of
// colour letters read off the editor, their translation into face letters,
// and the single-letter mapping.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "kelvaro/kelvaro.h"
#include "palette.h"

namespace kelvaro {

// The faces of the cube, the stickers of a face and of the whole cube.
inline constexpr int FACE_COUNT = 6;
inline constexpr int STICKERS_PER_FACE = 9;
inline constexpr int STICKER_COUNT = static_cast<int>(FACELET_COUNT);
static_assert(STICKER_COUNT == FACE_COUNT * STICKERS_PER_FACE);

// Sticker l (0..8, row by row from the top left) of editor face i (0..5) is
// entry 9 * i + l.
using StickerColors = std::array<Rgba, STICKER_COUNT>;

// The colour letters of one editor face's nine stickers and a NUL. An
// unpainted sticker leaves a 0 byte, which ends the text early.
inline constexpr int FACE_ROW_SIZE = STICKERS_PER_FACE + 1;
using FaceRow = std::array<char, FACE_ROW_SIZE>;
using FaceRows = std::array<FaceRow, FACE_COUNT>;

// The face rows of all six editor faces, in editor face order.
[[nodiscard]] FaceRows translate_face_rows(const StickerColors& stickers, const Palette& palette);

// The text of a face row, up to its first NUL.
[[nodiscard]] std::string_view face_row_text(const FaceRow& row);

// Takes six texts of colour letters in the order U, R, F, D, L, B.
// Returns the 54-letter facelet string, each colour letter replaced by the
// face letter of its colour, or nothing when a text is not exactly nine
// characters long or holds a character that is no colour letter.
[[nodiscard]] std::optional<std::string> build_facelet_string(
    const std::array<std::string_view, FACE_COUNT>& faces);

// The face letter of a colour letter of either case, or '?' for any other
// character.
[[nodiscard]] char color_to_facelet(char colour);

}  // namespace kelvaro

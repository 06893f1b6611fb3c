// From painted colours to the solver's facelet string: the face rows of
// colour letters read off the editor, their translation into face letters,
// and the single-letter mapping.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "palette.h"
#include "solver/cube_defs.h"

namespace kelvaro {

// Sticker l (0..8, row by row from the top left) of editor face i (0..5) is
// entry 9 * i + l.
using StickerColors = std::array<Rgba, N_FACELET>;

// The colour letters of one editor face's nine stickers and a NUL. An
// unpainted sticker leaves a 0 byte, which ends the text early.
inline constexpr int FACE_ROW_SIZE = N_FACELET_PER_FACE + 1;
using FaceRow = std::array<char, FACE_ROW_SIZE>;
using FaceRows = std::array<FaceRow, N_FACE>;

// The face rows of all six editor faces, in editor face order.
[[nodiscard]] FaceRows translate_face_rows(const StickerColors& stickers, const Palette& palette);

// The text of a face row, up to its first NUL.
[[nodiscard]] std::string_view face_row_text(const FaceRow& row);

// Takes six texts of colour letters in the order U, R, F, D, L, B.
// Returns the 54-letter facelet string, each colour letter replaced by the
// face letter of its colour, or nothing when a text is not exactly nine
// characters long or holds a character that is no colour letter.
[[nodiscard]] std::optional<std::string> build_facelet_string(
    const std::array<std::string_view, N_FACE>& faces);

// The face letter of a colour letter of either case, or '?' for any other
// character.
[[nodiscard]] char color_to_facelet(char colour);

}  // namespace kelvaro

/*
 * Tests the two steps from painted stickers to a facelet string. translate_face_rows() turns
 * sticker colours into rows of colour letters, and build_facelet_string() turns six such rows into
 * face letters or returns nothing. A sticker without a palette colour shortens its row, and the
 * second step refuses the short row.
 */
#include "facelet_string.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvaro {
namespace {

constexpr std::string_view kSolved = "UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB";

TEST(BuildFaceletString, SolvedColoursGiveTheSolvedCubeInEitherCase) {
    EXPECT_EQ(build_facelet_string(
                  {"WWWWWWWWW", "RRRRRRRRR", "GGGGGGGGG", "YYYYYYYYY", "OOOOOOOOO", "BBBBBBBBB"}),
              kSolved);
    EXPECT_EQ(build_facelet_string(
                  {"wwwwwwwww", "rrrrrrrrr", "ggggggggg", "yyyyyyyyy", "ooooooooo", "bbbbbbbbb"}),
              kSolved);
}

// The first row shows the mapping: W, Y, R, g, o, b become U, D, R, F, L, B.
TEST(BuildFaceletString, MapsEachLetterInPlaceWhateverFaceItIsOn) {
    // The faces are written one after the other in argument order, and each
    // letter's face letter depends on the colour alone.
    EXPECT_EQ(build_facelet_string(
                  {"WYRgobWYR", "OGBwyrOGB", "bbbbbbbbb", "YYYYYYYYY", "rRrRrRrRr", "GwGwGwGwG"}),
              "UDRFLBUDRLFBUDRLFBBBBBBBBBBDDDDDDDDDRRRRRRRRRFUFUFUFUF");
}

TEST(BuildFaceletString, RejectsWrongLengthsAndNonColourCharacters) {
    const std::string_view good = "WWWWWWWWW";
    // Besides wrong lengths, the list has U, F, D and L, which are face letters but not colours,
    // so a row that is already translated is refused.
    for (const std::string_view bad :
         {"WWWWWWWW", "WWWWWWWWWW", "", "WWWWUWWWW", "FWWWWWWWW", "WWWWWWWWD", "LLLLLLLLL",
          "WWWW1WWWW", "WWWW WWWW", "WWWW?WWWW"}) {
        // Tries the bad row on each face, so a check that skips one of them is noticed.
        for (int position = 0; position < FACE_COUNT; ++position) {
            std::array<std::string_view, FACE_COUNT> faces{good, good, good, good, good, good};
            faces[position] = bad;
            EXPECT_FALSE(build_facelet_string(faces)) << "'" << bad << "' at " << position;
        }
    }
}

TEST(ColorToFacelet, MapsColourLettersOfBothCasesAndNothingElse) {
    const struct {
        char in;
        char out;
    } cases[]{{'w', 'U'}, {'W', 'U'}, {'y', 'D'}, {'Y', 'D'}, {'r', 'R'}, {'R', 'R'}, {'o', 'L'},
              {'O', 'L'}, {'g', 'F'}, {'G', 'F'}, {'b', 'B'}, {'B', 'B'}, {'U', '?'}, {'F', '?'},
              {'D', '?'}, {'L', '?'}, {'x', '?'}, {'0', '?'}, {' ', '?'}, {'\0', '?'}};
    for (const auto& c : cases) EXPECT_EQ(color_to_facelet(c.in), c.out) << int(c.in);
}

TEST(TranslateFaceRows, WritesPaletteLettersAndIgnoresAlpha) {
    StickerColors stickers{};
    // The palette repeats every six stickers: row 1 begins with sticker 9, entry 9 % 6 = 3, which
    // is O, and sticker 10 gets entry 4, green.
    for (int s = 0; s < STICKER_COUNT; ++s) stickers[s] = PALETTE[s % N_PALETTE].color;
    stickers[10].a = 7;  // a faded green is still green
    const FaceRows rows = translate_face_rows(stickers, PALETTE);
    EXPECT_EQ(face_row_text(rows[0]), "WYROGBWYR");
    EXPECT_EQ(face_row_text(rows[1]), "OGBWYROGB");  // includes the faded sticker 10
    EXPECT_EQ(face_row_text(rows[5]), "OGBWYROGB");
}

TEST(TranslateFaceRows, AnyUnpaintedStickerShortensItsRowAndFailsTheString) {
    StickerColors painted{};
    // One colour everywhere is enough here, because build_facelet_string() does not count colours;
    // only the gap can make it fail.
    painted.fill(color::green);
    for (int s = 0; s < STICKER_COUNT; ++s) {
        StickerColors stickers = painted;
        stickers[s] = color::blank;
        const FaceRows rows = translate_face_rows(stickers, PALETTE);
        // The row's text ends at the gap: with sticker 22 blank, row 2 keeps 22 % 9 = 4 letters.
        ASSERT_EQ(face_row_text(rows[s / 9]).size(), std::size_t(s % 9)) << s;
        std::array<std::string_view, FACE_COUNT> faces{};
        for (int f = 0; f < FACE_COUNT; ++f) faces[f] = face_row_text(rows[f]);
        EXPECT_FALSE(build_facelet_string(faces)) << s;
    }
    // A colour that is no palette entry counts as unpainted too.
    StickerColors stickers = painted;
    stickers[4] = Rgba{1, 2, 3, 255};
    EXPECT_EQ(face_row_text(translate_face_rows(stickers, PALETTE)[0]), "GGGG");
}

}  // namespace
}  // namespace kelvaro

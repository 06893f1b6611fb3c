// Fuzzes build_facelet_string with six arbitrary texts (any bytes, NULs
// included). The answer is checked against the rule itself: a facelet string
// exactly when every text has nine colour letters of either case, each
// letter replaced by the face letter of its colour, in the order U R F D L B.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cube_check.h"
#include "facelet_string.h"

namespace {

// Colour letter -> face letter: white U, red R, green F, yellow D, orange L, blue B.
char expected_face(char c) {
    switch (c) {
        case 'W':
        case 'w':
            return 'U';
        case 'R':
        case 'r':
            return 'R';
        case 'G':
        case 'g':
            return 'F';
        case 'Y':
        case 'y':
            return 'D';
        case 'O':
        case 'o':
            return 'L';
        case 'B':
        case 'b':
            return 'B';
        default:
            return '?';
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    FuzzedDataProvider provider(data, size);
    std::array<std::string, kelvaro::FACE_COUNT> texts;
    for (std::string& t : texts) t = provider.ConsumeRandomLengthString(16);
    std::array<std::string_view, kelvaro::FACE_COUNT> views;
    for (std::size_t i = 0; i < texts.size(); ++i) views[i] = texts[i];

    std::string expected;
    bool valid = true;
    for (const std::string& t : texts) {
        if (t.size() != static_cast<std::size_t>(kelvaro::STICKERS_PER_FACE)) valid = false;
        for (char c : t) {
            if (expected_face(c) == '?') valid = false;
            expected += expected_face(c);
        }
    }

    const auto result = kelvaro::build_facelet_string(views);
    if (valid != result.has_value())
        kelvaro::fuzz::fail(valid ? "valid texts refused" : "invalid texts accepted", input);
    if (result && *result != expected)
        kelvaro::fuzz::fail("wrong facelet string " + *result, input);

    for (char c : texts[0])
        if (kelvaro::color_to_facelet(c) != expected_face(c))
            kelvaro::fuzz::fail("color_to_facelet disagrees", input);
    return 0;
}

// Fuzzes the move parser of `kelvaro-cli scramble` with arbitrary bytes.
// The parse is compared with a reading of the notation written here from
// scratch, and the cube the moves make is compared with the same turns made
// on the 54 stickers by an independent model of the cube.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cube_check.h"
#include "solver/facecube.h"
#include "solver/moves.h"

namespace {

using kelvaro::fuzz::fail;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

struct Expected {
    std::vector<int> moves;
    std::optional<std::string> bad;
};

// Words between white space; "." is skipped; a word is one or more moves,
// each a face letter, then "2" (half turn) with or without an apostrophe
// after it, or an apostrophe alone (quarter turn back), where an apostrophe
// is ' or the three bytes of U+2019; the first other word ends the reading.
Expected read_notation(std::string_view text) {
    constexpr std::string_view kCurly = "\xE2\x80\x99";
    Expected e;
    std::size_t i = 0;
    while (i < text.size()) {
        if (is_space(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !is_space(text[end])) ++end;
        const std::string_view word = text.substr(i, end - i);
        i = end;
        if (word == ".") continue;
        std::vector<int> moves;
        std::size_t k = 0;
        bool ok = true;
        while (ok && k < word.size()) {
            const auto face = kelvaro::fuzz::kFaceLetters.find(word[k]);
            if (face == std::string_view::npos) {
                ok = false;
                break;
            }
            ++k;
            const auto apostrophe_at = [&](std::size_t at) -> std::size_t {
                if (at < word.size() && word[at] == '\'') return 1;
                if (word.substr(at).starts_with(kCurly)) return kCurly.size();
                return 0;
            };
            int power = 1;
            if (k < word.size() && word[k] == '2') {
                power = 2;
                ++k;
                k += apostrophe_at(k);
            } else if (const std::size_t n = apostrophe_at(k); n > 0) {
                power = 3;
                k += n;
            }
            moves.push_back(static_cast<int>(face) * 3 + power - 1);
        }
        if (!ok) {
            e.bad = std::string(word);
            return e;
        }
        e.moves.insert(e.moves.end(), moves.begin(), moves.end());
    }
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kelvaro::fuzz::check_geometry();
    for (int m = 0; m < kelvaro::N_MOVE; ++m)
        if (kelvaro::parse_move(kelvaro::move_name(m)) != m)
            fail("move_name and parse_move disagree", kelvaro::move_name(m));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const kelvaro::MoveSequence parsed = kelvaro::parse_moves(input);
    const Expected expected = read_notation(input);
    if (parsed.moves != expected.moves) fail("moves differ", input);
    if (parsed.bad_token != expected.bad) fail("bad token differs", input);

    std::string stickers(kelvaro::fuzz::kSolved);
    for (int m : expected.moves) kelvaro::fuzz::turn(stickers, m / 3, m % 3 + 1);
    const std::string made =
        kelvaro::to_String(kelvaro::toFaceCube(kelvaro::apply_moves(parsed.moves)));
    if (made != stickers) fail("the moves make " + made + ", not " + stickers, input);
    return 0;
}

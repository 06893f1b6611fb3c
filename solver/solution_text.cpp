// The solution text: one token per move, face letter and power suffix, each
// followed by a space, with an optional phase separator ". ".

#include <string>

#include "cube_defs.h"
#include "search.h"
#include "solution_text.h"

namespace kelvaro {

std::string solutionToString(const searchpath_t& path, int32_t length, int32_t separatorAfter) {
    std::string text;
    if (length <= 0) return text;
    const int32_t levels = length < SEARCH_LEVELS ? length : SEARCH_LEVELS;
    text.reserve(static_cast<std::size_t>(3 * levels + 2));
    for (int32_t j = 0; j < levels; ++j) {
        const int32_t axis = path.axis[static_cast<std::size_t>(j)];
        const int32_t power = path.power[static_cast<std::size_t>(j)];
        if (axis >= 0 && axis < N_FACE) text += FACE_LETTERS[static_cast<std::size_t>(axis)];
        if (power >= 1 && power <= N_POWER) {
            text += POWER_SUFFIXES[static_cast<std::size_t>(power - 1)];
            text += ' ';
        }
        if (j + 1 == separatorAfter) text += ". ";
    }
    return text;
}

}  // namespace kelvaro

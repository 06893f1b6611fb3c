// Checks of a facelet text made before the search: length, letters, letter
// counts, whether the stickers form a real cube, and verify() (each of its
// failures a status of its own). Shared by the solver entry and the
// rejection texts, so both judge a text alike.
#pragma once

#include <optional>
#include <string_view>

#include "cubiecube.h"
#include "kelvaro/kelvaro.h"

namespace kelvaro {

struct CubeCheck {
    std::optional<SolveStatus> rejection;  // nothing when the text is a possible cube
    cubiecube_t cube{};                    // the cube read, once the letters are sound
};

// Runs the checks in order and stops at the first that fails.
[[nodiscard]] CubeCheck check_cube_string(std::string_view cubeString);

}  // namespace kelvaro

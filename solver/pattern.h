// Pattern solving: the cube whose solution turns one cube into another.
#pragma once

#include <string>
#include <string_view>

namespace kelvaro {

// The facelet string of G^-1 * S, whose solution turns `startCube` into
// `goalCube`. Nothing is checked; a text shorter than 54 characters reads as
// U where it ends.
[[nodiscard]] std::string patternize(std::string_view startCube, std::string_view goalCube);

}  // namespace kelvaro

// The solution text of a search record: one token per move, face letter and
// power suffix, each followed by a space, with an optional phase separator.
#pragma once

#include <cstdint>
#include <string>

#include "search.h"

namespace kelvaro {

// The moves at levels 0..length-1 as text, with ". " after move
// `separatorAfter` (counted from 1; -1 for none).
[[nodiscard]] std::string solutionToString(const searchpath_t& path, int32_t length,
                                           int32_t separatorAfter);

}  // namespace kelvaro

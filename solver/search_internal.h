// Pieces of the search shared between its source files.
#pragma once

#include <cstdint>

#include "coordcube.h"
#include "search.h"

namespace kelvaro {

// totalDepth with the tables at hand and a count of the phase-two nodes.
[[nodiscard]] int32_t phase_two(searchpath_t& path, int32_t phase1Length, int32_t maxLength,
                                const SolverTables& t, uint64_t& nodes);

}  // namespace kelvaro

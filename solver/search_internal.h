// Pieces of the search shared between its source files.
#pragma once

#include <cstdint>

#include "search.h"
#include "search_tables.h"

namespace kelvaro {

// totalDepth with the tables at hand and a count of the phase-two nodes.
// The phase-two coordinates at levels 1..replayed must already belong to the
// moves below them (0 replays every move).
[[nodiscard]] int32_t phase_two(searchpath_t& path, int32_t phase1Length, int32_t maxLength,
                                const SearchTables& t, uint64_t& nodes, int32_t replayed = 0);

}  // namespace kelvaro

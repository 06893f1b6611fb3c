// Digests (XXH3, 64 bits) of the correct tables of the optimal search. The
// tables are fully determined by the cube model, so every correct file has
// these.
#pragma once

#include <cstdint>

namespace kelvaro::digest {

inline constexpr uint64_t OptPhase1_Prun = 0x7af581e45bca6934;
inline constexpr uint64_t OptCorner_Prun = 0x165d239d4409ad64;
inline constexpr uint64_t OptSorted_Prun = 0xe67bc7f59a327ac3;
inline constexpr uint64_t OptLayers_Prun = 0x2e6617e310aed9e0;

}  // namespace kelvaro::digest

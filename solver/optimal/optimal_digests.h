// Digests (XXH3, 64 bits) of the correct tables of the optimal search. The
// tables are fully determined by the cube model, so every correct file has
// these.
#pragma once

#include <cstdint>

namespace kelvaro::digest {

inline constexpr uint64_t OptPhase1_Prun = 0x7af581e45bca6934;
inline constexpr uint64_t OptCorner_Prun = 0x165d239d4409ad64;
inline constexpr uint64_t OptSortedBand_Prun = 0x5adc98dc73cd4efc;
inline constexpr uint64_t OptLayersBand_Prun = 0x60302f22c4ece4e9;

}  // namespace kelvaro::digest

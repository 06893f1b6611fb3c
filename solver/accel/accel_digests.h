// Digests (XXH3, 64 bits) of the correct acceleration tables. The tables are
// fully determined by the cube model, so every correct file has these.
#pragma once

#include <cstdint>

namespace kelvaro::digest {

inline constexpr uint64_t TwistFlip_Prun = 0x20c663653b5abda7;
inline constexpr uint64_t FlipSliceSym_Twist_Prun = 0x2613689efcf13271;
inline constexpr uint64_t CornerSym_UDEdge_Prun = 0x07edbd24bdfcd856;

}  // namespace kelvaro::digest

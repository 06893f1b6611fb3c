// The XXH3 digest of each correct solver table, named like the table. The
// tables are fully determined, so a cache file is accepted only when its
// bytes hash to these figures.
#pragma once

#include <cstdint>

namespace kelvaro::digest {

inline constexpr uint64_t twistMove = 0x570191d349e351bdULL;
inline constexpr uint64_t flipMove = 0xc862f390a429740cULL;
inline constexpr uint64_t FRtoBR_Move = 0x61078f751fd3df32ULL;
inline constexpr uint64_t URFtoDLF_Move = 0xfc646d8d14feb316ULL;
inline constexpr uint64_t URtoDF_Move = 0x826ca7708a0232f4ULL;
inline constexpr uint64_t URtoUL_Move = 0x811d40feb6dfbd3eULL;
inline constexpr uint64_t UBtoDF_Move = 0x811d40feb6dfbd3eULL;
inline constexpr uint64_t MergeURtoULandUBtoDF = 0x04de59de38189182ULL;
inline constexpr uint64_t Slice_URFtoDLF_Parity_Prun = 0x8ec6877781adc2a1ULL;
inline constexpr uint64_t Slice_URtoDF_Parity_Prun = 0x9fc2e579871be9e9ULL;
inline constexpr uint64_t Slice_Twist_Prun = 0xab7b239628517b79ULL;
inline constexpr uint64_t Slice_Flip_Prun = 0x373a230ecd450a4dULL;

}  // namespace kelvaro::digest

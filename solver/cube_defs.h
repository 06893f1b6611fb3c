// Names and sizes shared by every part of the solver: faces, corners, edges,
// moves and the value ranges of the coordinates. Every size used by a table
// or a loop is named here once.
#pragma once

#include <cstdint>

namespace kelvaro {

// Faces, and the colours named after the face whose centre carries them.
enum Face : uint8_t { U = 0, R, F, D, L, B };
inline constexpr int N_FACE = 6;

// Corner positions and corner cubies.
enum Corner : uint8_t { URF = 0, UFL, ULB, UBR, DFR, DLF, DBL, DRB };
inline constexpr int N_CORNER = 8;

// Edge positions and edge cubies.
enum Edge : uint8_t { UR = 0, UF, UL, UB, DR, DF, DL, DB, FR, FL, BL, BR };
inline constexpr int N_EDGE = 12;

inline constexpr int N_FACELET = 54;          // stickers of a cube
inline constexpr int N_FACELET_PER_FACE = 9;  // stickers of a face

// A move is 3 * axis + power - 1: axis 0..5 = U R F D L B, power 1..3.
inline constexpr int N_MOVE = 18;
inline constexpr int N_POWER = 3;

// Value ranges of the coordinates.
inline constexpr int N_TWIST = 2187;          // 3^7 corner orientations
inline constexpr int N_FLIP = 2048;           // 2^11 edge orientations
inline constexpr int N_PARITY = 2;            // corner permutation parity
inline constexpr int N_SLICE = 495;           // Cnk(12, 4) positions of the middle-layer edges
inline constexpr int N_SLICE_ORDER = 24;      // 4! orders of the middle-layer edges
inline constexpr int N_FRtoBR = 11880;        // N_SLICE * N_SLICE_ORDER
inline constexpr int N_URFtoDLF = 20160;      // 28 * 720
inline constexpr int N_URtoDF = 20160;        // rows of the URtoDF move table (phase two)
inline constexpr int N_URtoDF_FULL = 665280;  // 924 * 720
inline constexpr int N_URtoUL = 1320;         // 220 * 6
inline constexpr int N_UBtoDF = 1320;         // 220 * 6
inline constexpr int N_MERGE = 336;  // 56 * 6: URtoUL / UBtoDF values within the U and D layers
inline constexpr int N_URFtoDLB = 40320;    // 8!
inline constexpr int N_URtoBR = 479001600;  // 12!

// Moves of the phase-two subgroup <U, D, R2, F2, L2, B2>, as a mask of the
// moves that are NOT in it (bit m set = move m excluded).
inline constexpr uint32_t PHASE2_EXCLUDED_MOVES = 0x2D168;

}  // namespace kelvaro

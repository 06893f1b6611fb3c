// Names and sizes shared by every part of the solver: faces, corners, edges,
// moves and the value ranges of the coordinates. Every size used by a table
// or a loop is named here once.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "kelvaro/kelvaro.h"

namespace kelvaro {

// Faces, and the colours named after the face whose centre carries them.
enum Face : uint8_t { U = 0, R, F, D, L, B };
inline constexpr int N_FACE = 6;
// The letter of each face (and colour) in texts, in face order.
inline constexpr std::string_view FACE_LETTERS = "URFDLB";

// Corner positions and corner cubies.
enum Corner : uint8_t { URF = 0, UFL, ULB, UBR, DFR, DLF, DBL, DRB };
inline constexpr int N_CORNER = 8;

// Edge positions and edge cubies.
enum Edge : uint8_t { UR = 0, UF, UL, UB, DR, DF, DL, DB, FR, FL, BL, BR };
inline constexpr int N_EDGE = 12;

inline constexpr int N_FACELET = static_cast<int>(FACELET_COUNT);  // stickers of a cube
inline constexpr int N_FACELET_PER_FACE = 9;                       // stickers of a face
inline constexpr int CENTRE_OFFSET = 4;  // the centre is sticker 5 of its face

// A move is 3 * axis + power - 1: axis 0..5 = U R F D L B, power 1..3
// (quarter turn clockwise, half turn, quarter turn anticlockwise).
inline constexpr int N_MOVE = 18;
inline constexpr int N_POWER = 3;
[[nodiscard]] constexpr int move_index(int axis, int power) {
    return N_POWER * axis + power - 1;
}
// What follows the face letter of a move in texts, by power - 1.
inline constexpr std::array<std::string_view, N_POWER> POWER_SUFFIXES{"", "2", "'"};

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

// Whether move m lies in the phase-two subgroup <U, D, R2, F2, L2, B2>:
// every turn of U and D, the half turns of the other faces.
[[nodiscard]] constexpr bool in_phase2_subgroup(int m) {
    const int axis = m / N_POWER;
    return axis == U || axis == D || m % N_POWER + 1 == 2;
}

// The ten moves of the subgroup, in move order: U, U2, U', R2, F2, D, D2,
// D', L2, B2.
inline constexpr int N_PHASE2_MOVE = 10;
inline constexpr std::array<uint8_t, N_PHASE2_MOVE> PHASE2_MOVES = [] {
    std::array<uint8_t, N_PHASE2_MOVE> moves{};
    std::size_t n = 0;
    for (int m = 0; m < N_MOVE; ++m)
        if (in_phase2_subgroup(m)) moves[n++] = static_cast<uint8_t>(m);
    return moves;
}();

}  // namespace kelvaro

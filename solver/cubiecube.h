// The cube at cubie level: which corner and edge cubie sits at each position
// and how it is twisted or flipped there; the six basic face turns, the
// product and inverse of cubes, and the validity test. The integer
// coordinates of a cube are in coordinates.h.
#pragma once

#include <array>
#include <cstdint>

#include "cube_defs.h"

namespace kelvaro {

struct cubiecube_t {
    std::array<int32_t, N_CORNER> cp{};  // corner cubie at each corner position
    std::array<int8_t, N_CORNER> co{};   // its orientation, 0..2
    std::array<int32_t, N_EDGE> ep{};    // edge cubie at each edge position
    std::array<int8_t, N_EDGE> eo{};     // its orientation, 0..1

    friend bool operator==(const cubiecube_t&, const cubiecube_t&) = default;
};

// The identity cube's tables.
inline constexpr std::array<int32_t, N_CORNER> cp{URF, UFL, ULB, UBR, DFR, DLF, DBL, DRB};
inline constexpr std::array<int8_t, N_CORNER> co{0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr std::array<int32_t, N_EDGE> ep{UR, UF, UL, UB, DR, DF, DL, DB, FR, FL, BL, BR};
inline constexpr std::array<int8_t, N_EDGE> eo{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Basic move cubes: one clockwise quarter turn of each face.
inline constexpr std::array<int32_t, N_CORNER> cpU{UBR, URF, UFL, ULB, DFR, DLF, DBL, DRB};
inline constexpr std::array<int8_t, N_CORNER> coU{0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr std::array<int32_t, N_EDGE> epU{UB, UR, UF, UL, DR, DF, DL, DB, FR, FL, BL, BR};
inline constexpr std::array<int8_t, N_EDGE> eoU{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

inline constexpr std::array<int32_t, N_CORNER> cpR{DFR, UFL, ULB, URF, DRB, DLF, DBL, UBR};
inline constexpr std::array<int8_t, N_CORNER> coR{2, 0, 0, 1, 1, 0, 0, 2};
inline constexpr std::array<int32_t, N_EDGE> epR{FR, UF, UL, UB, BR, DF, DL, DB, DR, FL, BL, UR};
inline constexpr std::array<int8_t, N_EDGE> eoR{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

inline constexpr std::array<int32_t, N_CORNER> cpF{UFL, DLF, ULB, UBR, URF, DFR, DBL, DRB};
inline constexpr std::array<int8_t, N_CORNER> coF{1, 2, 0, 0, 2, 1, 0, 0};
inline constexpr std::array<int32_t, N_EDGE> epF{UR, FL, UL, UB, DR, FR, DL, DB, UF, DF, BL, BR};
inline constexpr std::array<int8_t, N_EDGE> eoF{0, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0};

inline constexpr std::array<int32_t, N_CORNER> cpD{URF, UFL, ULB, UBR, DLF, DBL, DRB, DFR};
inline constexpr std::array<int8_t, N_CORNER> coD{0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr std::array<int32_t, N_EDGE> epD{UR, UF, UL, UB, DF, DL, DB, DR, FR, FL, BL, BR};
inline constexpr std::array<int8_t, N_EDGE> eoD{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

inline constexpr std::array<int32_t, N_CORNER> cpL{URF, ULB, DBL, UBR, DFR, UFL, DLF, DRB};
inline constexpr std::array<int8_t, N_CORNER> coL{0, 1, 2, 0, 0, 2, 1, 0};
inline constexpr std::array<int32_t, N_EDGE> epL{UR, UF, BL, UB, DR, DF, FL, DB, FR, UL, DL, BR};
inline constexpr std::array<int8_t, N_EDGE> eoL{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

inline constexpr std::array<int32_t, N_CORNER> cpB{URF, UFL, UBR, DRB, DFR, DLF, ULB, DBL};
inline constexpr std::array<int8_t, N_CORNER> coB{0, 0, 1, 2, 0, 0, 2, 1};
inline constexpr std::array<int32_t, N_EDGE> epB{UR, UF, UL, BR, DR, DF, DL, BL, FR, FL, UB, DB};
inline constexpr std::array<int8_t, N_EDGE> eoB{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 1};

// The six basic move cubes in face order U, R, F, D, L, B.
inline constexpr std::array<cubiecube_t, N_FACE> moveCube{{
    {cpU, coU, epU, eoU},
    {cpR, coR, epR, eoR},
    {cpF, coF, epF, eoF},
    {cpD, coD, epD, eoD},
    {cpL, coL, epL, eoL},
    {cpB, coB, epB, eoB},
}};

// Result codes of verify().
enum VerifyCode : int {
    VERIFY_OK = 0,
    VERIFY_EDGE_COUNT = -2,    // an edge cubie missing or doubled
    VERIFY_EDGE_FLIP = -3,     // the edge orientations do not sum to an even number
    VERIFY_CORNER_COUNT = -4,  // a corner cubie missing or doubled
    VERIFY_CORNER_TWIST = -5,  // the corner orientations do not sum to a multiple of 3
    VERIFY_PARITY = -6,        // edge and corner permutation parities differ
};

// ---- Cube operations (cubiecube.cpp) ----

[[nodiscard]] cubiecube_t get_cubiecube();  // the identity cube
// The six basic move cubes, indexed by face.
[[nodiscard]] const std::array<cubiecube_t, N_FACE>& get_moveCube();

void cornerMultiply(cubiecube_t& a, const cubiecube_t& b);  // corners of a := a·b
void edgeMultiply(cubiecube_t& a, const cubiecube_t& b);    // edges of a := a·b
void multiply(cubiecube_t& a, const cubiecube_t& b);        // a := a·b
void invCubieCube(const cubiecube_t& src, cubiecube_t& dst);
[[nodiscard]] int cornerParity(const cubiecube_t& x);  // 0 even, 1 odd
[[nodiscard]] int edgeParity(const cubiecube_t& x);
// 0 when x can be reached from the identity by face turns, else a VerifyCode.
[[nodiscard]] int verify(const cubiecube_t& x);

}  // namespace kelvaro

// The cube at facelet level: the colour seen on each of the 54 stickers, the
// facelet string that carries a cube in and out of the solver, and the
// conversions to and from the cubie level.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "cube_defs.h"

namespace kelvaro {

struct cubiecube_t;

struct facecube_t {
    std::array<int32_t, N_FACELET> f{};  // colour (Face) of each facelet
};

// Facelets of each corner position: the U/D facelet first, then clockwise.
inline constexpr std::array<std::array<int32_t, 3>, N_CORNER> cornerFacelet{{
    {8, 9, 20},
    {6, 18, 38},
    {0, 36, 47},
    {2, 45, 11},
    {29, 26, 15},
    {27, 44, 24},
    {33, 53, 42},
    {35, 17, 51},
}};

// Facelets of each edge position: the U/D (or F/B) facelet first.
inline constexpr std::array<std::array<int32_t, 2>, N_EDGE> edgeFacelet{{
    {5, 10},
    {7, 19},
    {3, 37},
    {1, 46},
    {32, 16},
    {28, 25},
    {30, 43},
    {34, 52},
    {23, 12},
    {21, 41},
    {50, 39},
    {48, 14},
}};

// Colours of each corner cubie, in the order of cornerFacelet.
inline constexpr std::array<std::array<int32_t, 3>, N_CORNER> cornerColor{{
    {U, R, F},
    {U, F, L},
    {U, L, B},
    {U, B, R},
    {D, F, R},
    {D, L, F},
    {D, B, L},
    {D, R, B},
}};

// Colours of each edge cubie, in the order of edgeFacelet.
inline constexpr std::array<std::array<int32_t, 2>, N_EDGE> edgeColor{{
    {U, R},
    {U, F},
    {U, L},
    {U, B},
    {D, R},
    {D, F},
    {D, L},
    {D, B},
    {F, R},
    {F, L},
    {B, L},
    {B, R},
}};

inline constexpr std::string_view SOLVED_FACELETS =
    "UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB";

// The solved cube: facelet i has colour i / 9.
[[nodiscard]] facecube_t get_facecube();

// Reads the first 54 characters of `cubeString`; "U" "R" "F" "D" "L" "B" give
// their face, anything else (and any character missing from a short text)
// reads as U.
[[nodiscard]] facecube_t get_facecube_fromstring(std::string_view cubeString);

// The 54-letter facelet string; a colour outside 0..5 leaves a NUL in its place.
[[nodiscard]] std::string to_String(const facecube_t& facecube);

[[nodiscard]] cubiecube_t toCubieCube(const facecube_t& facecube);
[[nodiscard]] facecube_t toFaceCube(const cubiecube_t& cubiecube);

}  // namespace kelvaro

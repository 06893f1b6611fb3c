// The 16 symmetries of the cube that keep the U-D axis in place (the four
// turns of the whole cube about that axis, each with or without a half turn
// about the F-B axis and a mirror image left to right), the conjugation of
// cubes and coordinates by them, and the classes of coordinates that they
// make equivalent, each with a representative and the symmetry that maps a
// member to it. The acceleration tables hold one entry per class instead of
// one per coordinate value.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "solver/coordcube.h"
#include "solver/cube_defs.h"
#include "solver/cubiecube.h"

namespace kelvaro {

class TableWorkers;

inline constexpr int N_SYM = 16;

// Symmetry s is the mirror image (s & 1), then s / 2 % 4 quarter turns of
// the whole cube about the U-D axis (clockwise seen from U), then s / 8 half
// turns about the F-B axis.
[[nodiscard]] constexpr int symmetry_index(int halfTurnsF, int quarterTurnsU, int mirror) {
    return 8 * halfTurnsF + 2 * quarterTurnsU + mirror;
}

// A facelet arrangement: at each of the 54 places, the facelet whose sticker
// is there (the home place of that sticker). Products follow the cubie
// product: (a * b)[p] = a[b[p]], a first, then b.
using FaceletArrangement = std::array<uint8_t, N_FACELET>;

// The arrangement of a cube (centres in place), and back.
[[nodiscard]] FaceletArrangement arrangement_of(const cubiecube_t& cube);
[[nodiscard]] cubiecube_t cube_of(const FaceletArrangement& arrangement);

// Symmetry s as a motion of the 54 facelets, centres included.
[[nodiscard]] const FaceletArrangement& symmetry_arrangement(int s);

// The symmetry whose product with s is the identity.
[[nodiscard]] int inverse_symmetry(int s);

// S_s * x * S_s^-1, computed on the facelets (slow; the reference for the
// tables below).
[[nodiscard]] cubiecube_t conjugate_by_facelets(const cubiecube_t& x, int s);
// The same, on the cubies.
[[nodiscard]] cubiecube_t conjugate(const cubiecube_t& x, int s);

// ---- Whole-cube motions on the facelets ----

// The whole-cube rotation by a third of a turn about the URF-DBL diagonal,
// which carries U to R, R to F and F to U (so the U-D axis to the R-L axis,
// and that one to the F-B axis), as a motion of the 54 facelets.
[[nodiscard]] const FaceletArrangement& diagonal_turn_arrangement();
// The motion that undoes `a`, and the motion a, then b.
[[nodiscard]] FaceletArrangement inverse_arrangement(const FaceletArrangement& a);
[[nodiscard]] FaceletArrangement arrangement_product(const FaceletArrangement& a,
                                                     const FaceletArrangement& b);
// motion * x * inverse, computed on the facelets: the cube x seen after the
// whole cube is moved by `motion` (whose inverse is `inverse`).
[[nodiscard]] cubiecube_t conjugate_by_motion(const cubiecube_t& x,
                                              const FaceletArrangement& motion,
                                              const FaceletArrangement& inverse);

// T * x * T^-1 for the quarter turn T of the whole cube that takes the
// F-B axis (axis 0) or the R-L axis (axis 1) onto the U-D axis: the cube x
// seen along that axis. A face turn of x becomes a face turn of the cube
// seen so. Computed on the facelets (slow).
[[nodiscard]] cubiecube_t conjugate_by_axis_turn(const cubiecube_t& x, int axis);

// ---- Coordinates of the acceleration tables ----

// Phase one: flip and slice together, slice * 2048 + flip.
inline constexpr int N_FLIPSLICE = N_SLICE * N_FLIP;  // 1,013,760
inline constexpr int N_FLIPSLICE_CLASS = 64430;

// Phase two: the permutation of the eight corners as 2 * URFtoDLF + parity,
// and that of the eight U- and D-layer edges as 2 * URtoDF + the parity of
// that permutation (for cubes in the phase-two subgroup, where both are
// bijections).
inline constexpr int N_CORNER8 = 2 * N_URFtoDLF;  // 40320
inline constexpr int N_EDGE8 = 2 * N_URtoDF;      // 40320
inline constexpr int N_CORNER8_CLASS = 2768;

// A coordinate value's class and the symmetry s with conj(value, s) the
// class representative, packed as class * 16 + s.
using ClassSym = uint32_t;
[[nodiscard]] constexpr uint32_t class_of(ClassSym c) {
    return c >> 4;
}
[[nodiscard]] constexpr int sym_of(ClassSym c) {
    return static_cast<int>(c & 15U);
}

struct SymmetryTables {
    // twistConj[16 * twist + s]: the twist of conj(cube, s).
    std::vector<uint16_t> twistConj;
    // flipSliceClass[slice * 2048 + flip]; the representatives (their
    // flip-slice values) and the symmetries that keep each one fixed.
    std::vector<ClassSym> flipSliceClass;
    std::vector<uint32_t> flipSliceRep;
    std::vector<uint16_t> flipSliceStabilizer;  // bit s set: conj(rep, s) = rep
    // corner8Class[2 * URFtoDLF + parity], its representatives and stabilizers.
    std::vector<ClassSym> corner8Class;
    std::vector<uint16_t> corner8Rep;
    std::vector<uint16_t> corner8Stabilizer;
    // edge8Conj[16 * edge8 + s].
    std::vector<uint16_t> edge8Conj;
    // The parts of the flip-slice conjugation (see conjugate_flip_slice).
    std::vector<uint16_t> flipPart;   // [16 * flip + s]
    std::vector<uint16_t> sliceFlip;  // [16 * slice + s]
    std::vector<uint16_t> sliceConj;  // [16 * slice + s]
    // The parity of the order of the middle-layer edges, for FRtoBR < 24.
    std::array<uint8_t, N_SLICE_ORDER> slicePermParity{};
};

// Builds the tables (on `workers` where it pays).
void build_symmetry_tables(SymmetryTables& out, TableWorkers& workers);

// The flip-slice value of conj(cube with that flip and slice, s), from the
// tables.
[[nodiscard]] uint32_t conjugate_flip_slice(const SymmetryTables& t, uint32_t flipSlice, int s);

// Coordinates of a phase-two cube given in search coordinates.
[[nodiscard]] inline uint32_t corner8_of(int URFtoDLF, int parity) {
    return static_cast<uint32_t>(2 * URFtoDLF + parity);
}
[[nodiscard]] inline uint32_t edge8_of(const SymmetryTables& t, int URtoDF, int FRtoBR,
                                       int parity) {
    return static_cast<uint32_t>(2 * URtoDF +
                                 (parity ^ t.slicePermParity[static_cast<std::size_t>(FRtoBR)]));
}

// The corner and U/D-edge coordinates of a cubie cube in the subgroup.
[[nodiscard]] uint32_t corner8_of_cube(const cubiecube_t& cube);
[[nodiscard]] uint32_t edge8_of_cube(const cubiecube_t& cube);

}  // namespace kelvaro

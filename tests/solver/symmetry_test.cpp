/*
 * Checks the symmetry code by reaching each result in two ways: through facelet permutations or
 * conjugated cubes on one side, and through cubie arithmetic or table lookups on the other. The
 * facelet geometry is itself pinned to the move cube U, so the comparisons built on it have a
 * fixed point. The table tests share one set of tables, built on first use, and the random cubes
 * come from fixed seeds, so each run draws the same ones.
 */
#include "solver/accel/symmetry.h"
#include "solver/coordinates.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "solver/cubiecube.h"
#include "solver/facecube.h"
#include "solver/random_cube.h"
#include "solver/table_workers.h"

namespace kelvaro {
namespace {

cubiecube_t random_cubie(std::mt19937_64& g) {
    return toCubieCube(get_facecube_fromstring(random_cube(g)));
}

// A random cube of the phase-two subgroup.
cubiecube_t random_subgroup_cube(std::mt19937_64& g) {
    // Move m turns face m / 3 by m % 3 + 1 quarter turns. So 0 to 2 and 9 to 11 are the turns of U
    // and D, while 4, 7, 13 and 16 are half turns of the side faces: 7 is face 2 turned twice. A
    // quarter turn of a side face would lead out of the subgroup.
    constexpr std::array<int, 10> moves{0, 1, 2, 4, 7, 9, 10, 11, 13, 16};
    cubiecube_t cube = get_cubiecube();
    for (int i = 0; i < 40; ++i) {
        const int m = moves[uniform_below(g, moves.size())];
        for (int k = 0; k <= m % N_POWER; ++k)
            multiply(cube, moveCube[static_cast<std::size_t>(m / N_POWER)]);
    }
    return cube;
}

const SymmetryTables& tables_once() {
    static const SymmetryTables t = [] {
        SymmetryTables s;
        TableWorkers workers;
        build_symmetry_tables(s, workers);
        return s;
    }();
    return t;
}

TEST(SymmetryTest, FaceletGeometryMatchesTheBasicMoves) {
    // Turning the U layer is the whole-cube quarter turn restricted to the
    // facelets of that layer, so the geometry that gives the symmetries must
    // reproduce the move cube U on the facelets.
    const FaceletArrangement turnU = symmetry_arrangement(symmetry_index(0, 1, 0));
    const FaceletArrangement moveU = arrangement_of(moveCube[U]);
    for (int p = 0; p < N_FACELET; ++p) {
        // Facelets are numbered nine to a face, so the layer is all of U and the first row of each
        // side face, 9 + 4 * 3 = 21 facelets. D must be excluded by name, because its first row
        // also has p % 9 < 3.
        const bool inLayer = p / 9 == U || (p / 9 != D && p % 9 < 3);
        if (inLayer)
            EXPECT_EQ(moveU[static_cast<std::size_t>(p)], turnU[static_cast<std::size_t>(p)]) << p;
        else
            EXPECT_EQ(moveU[static_cast<std::size_t>(p)], p);
    }
}

TEST(SymmetryTest, SixteenDistinctSymmetriesWithInverses) {
    std::set<FaceletArrangement> seen;
    for (int s = 0; s < N_SYM; ++s) {
        seen.insert(symmetry_arrangement(s));
        EXPECT_EQ(inverse_symmetry(inverse_symmetry(s)), s);
    }
    EXPECT_EQ(seen.size(), 16U);
    EXPECT_EQ(inverse_symmetry(0), 0);
}

TEST(SymmetryTest, ConjugationTakesMovesToMovesAndKeepsTheSubgroup) {
    for (int s = 0; s < N_SYM; ++s) {
        for (int face = 0; face < N_FACE; ++face) {
            const cubiecube_t c =
                conjugate_by_facelets(moveCube[static_cast<std::size_t>(face)], s);
            // All the moves are tried, since a symmetry may change both the face and the
            // direction; -1 at the end means the conjugate is no face turn. A result of 11 would
            // be face 3 with power index 2, three quarter turns of D.
            int found = -1;
            for (int m = 0; m < N_MOVE; ++m) {
                cubiecube_t x = get_cubiecube();
                for (int k = 0; k <= m % N_POWER; ++k)
                    multiply(x, moveCube[static_cast<std::size_t>(m / N_POWER)]);
                if (x == c) found = m;
            }
            ASSERT_GE(found, 0) << "symmetry " << s << " face " << face;
            // U and D stay on the U-D axis; the others stay quarter turns off it.
            EXPECT_EQ(found / N_POWER % 3 == 0, face % 3 == 0);
            EXPECT_NE(found % N_POWER, 1);  // a quarter turn stays a quarter turn
        }
    }
}

TEST(SymmetryTest, CubieConjugationAgreesWithFacelets) {
    std::mt19937_64 g(7);
    for (int i = 0; i < 200; ++i) {
        const cubiecube_t x = random_cubie(g);
        for (int s = 0; s < N_SYM; ++s) {
            const cubiecube_t c = conjugate(x, s);
            ASSERT_EQ(c, conjugate_by_facelets(x, s)) << "cube " << i << " symmetry " << s;
            EXPECT_EQ(verify(c), 0);
        }
    }
}

TEST(SymmetryTest, CoordinateTablesFollowTheCubes) {
    const SymmetryTables& t = tables_once();
    std::mt19937_64 g(11);
    for (int i = 0; i < 300; ++i) {
        const cubiecube_t x = random_cubie(g);
        // The division drops the order of the slice edges and keeps only the places they occupy;
        // the flip then fills the low part of the combined index.
        const uint32_t fs =
            static_cast<uint32_t>(getFRtoBR(x) / N_SLICE_ORDER * N_FLIP + getFlip(x));
        // The eight-edge coordinate needs a cube of the subgroup, where the slice edges stay in
        // their slice and the other eight edges permute among themselves.
        const cubiecube_t h = random_subgroup_cube(g);
        const uint32_t corner = corner8_of_cube(h);
        const uint32_t edge = edge8_of_cube(h);
        ASSERT_EQ(corner, corner8_of(getURFtoDLF(h), cornerParity(h)));
        ASSERT_EQ(edge, edge8_of(t, getURtoDF(h), getFRtoBR(h), cornerParity(h)));
        for (int s = 0; s < N_SYM; ++s) {
            const cubiecube_t c = conjugate(x, s);
            // Each twist has sixteen consecutive entries, one for each symmetry: twist 1494 under
            // symmetry 3 is entry 16 * 1494 + 3 = 23907.
            EXPECT_EQ(t.twistConj[static_cast<std::size_t>(16 * getTwist(x) + s)], getTwist(c));
            EXPECT_EQ(conjugate_flip_slice(t, fs, s),
                      static_cast<uint32_t>(getFRtoBR(c) / N_SLICE_ORDER * N_FLIP + getFlip(c)));
            const cubiecube_t ch = conjugate(h, s);
            EXPECT_EQ(t.edge8Conj[16 * edge + static_cast<uint32_t>(s)], edge8_of_cube(ch));
        }
        // The class tables name the symmetry that maps to the representative.
        const ClassSym fc = t.flipSliceClass[fs];
        EXPECT_EQ(conjugate_flip_slice(t, fs, sym_of(fc)), t.flipSliceRep[class_of(fc)]);
        const ClassSym cc = t.corner8Class[corner];
        EXPECT_EQ(corner8_of_cube(conjugate(h, sym_of(cc))), t.corner8Rep[class_of(cc)]);
    }
}

TEST(SymmetryTest, ClassCounts) {
    const SymmetryTables& t = tables_once();
    EXPECT_EQ(t.flipSliceRep.size(), static_cast<std::size_t>(N_FLIPSLICE_CLASS));
    EXPECT_EQ(t.corner8Rep.size(), static_cast<std::size_t>(N_CORNER8_CLASS));
    // The solved values are their own class, fixed by every symmetry.
    EXPECT_EQ(t.flipSliceClass[0], 0U);
    EXPECT_EQ(t.flipSliceStabilizer[0], 0xFFFF);
    EXPECT_EQ(t.corner8Class[0], 0U);
    EXPECT_EQ(t.corner8Stabilizer[0], 0xFFFF);
}

}  // namespace
}  // namespace kelvaro

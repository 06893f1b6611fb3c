// The tables of the optimal search: two distance tables reduced by the 16
// symmetries of the U-D axis, one nibble an entry, that bound from below the
// moves any cube needs.
//
// - OptPhase1_Prun: the exact phase-one distance (to the subgroup
//   <U, D, R2, F2, L2, B2>) per flip-slice class and twist conjugated to the
//   class representative: FlipSliceSym_Twist_Prun with whole distances in
//   place of distances mod 3, so that any cube's distance is one lookup;
// - OptCorner_Prun: the distance of the corners alone per corner class and
//   conjugated twist.
//
// They are cached beside the solver tables, in files of their own with the
// same discipline (digest-checked, written through a temporary renamed into
// place), and loaded by mapping the files read-only when possible. The
// two-phase search never needs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kelvaro/kelvaro.h"
#include "solver/accel/accel_generate.h"
#include "solver/accel/symmetry.h"
#include "solver/coordcube.h"

namespace kelvaro {

inline constexpr std::string_view OPT_PHASE1_TABLE = "OptPhase1_Prun";
inline constexpr std::string_view OPT_CORNER_TABLE = "OptCorner_Prun";
static_assert(OPTIMAL_TABLE_BYTES == PHASE1_NIBBLE_BYTES + CORNER_EXACT_BYTES);

struct OptimalTables {
    const uint8_t* phase1 = nullptr;   // nibbles, [flip-slice class * 2187 + twistConj]
    const uint8_t* corners = nullptr;  // nibbles, [corner class * 2187 + twistConj]
    const SymmetryTables* sym = nullptr;

    // The exact phase-one distance of a cube with these coordinates.
    [[nodiscard]] int phase1_distance(int flip, int twist, int slice) const {
        const ClassSym c = sym->flipSliceClass[static_cast<std::size_t>(slice * N_FLIP + flip)];
        const std::size_t i = std::size_t{class_of(c)} * N_TWIST +
                              sym->twistConj[static_cast<std::size_t>(N_SYM * twist + sym_of(c))];
        return getPruning(phase1, static_cast<uint32_t>(i));
    }
    // The distance of corners whose permutation is `corner8` (2 * URFtoDLF +
    // parity) and whose twist is `twist`.
    [[nodiscard]] int corner_distance(uint32_t corner8, int twist) const {
        const ClassSym c = sym->corner8Class[corner8];
        const std::size_t i = std::size_t{class_of(c)} * N_TWIST +
                              sym->twistConj[static_cast<std::size_t>(N_SYM * twist + sym_of(c))];
        return getPruning(corners, static_cast<uint32_t>(i));
    }
};

// Makes the optimal tables ready and their cache files in `tableDir`
// complete, after the twelve tables (open_tables() in table_preparation.h),
// with the cache messages to `sink` (not empty); the report holds the two
// tables. The first call of the process prepares them: each is mapped or
// read from its file in `tableDir` when that holds the correct table, or
// else generated (on one worker per usable processor, its progress sent to
// `sink`) and saved there. Every later call checks the files of `tableDir`
// against the tables in memory and writes those missing or damaged.
// Thread-safe: concurrent first callers wait for the one that prepares.
PreparationReport open_optimal(std::string_view tableDir, const MessageSink& sink);

// The prepared tables, or nullptr until open_optimal() made them ready (or
// when there was no memory for them).
[[nodiscard]] const OptimalTables* optimal_tables();

}  // namespace kelvaro

// The tables of the optimal search, by level (OptimalLevel in kelvaro.h):
// distance tables reduced by the 16 symmetries of the U-D axis that bound
// from below the moves any cube needs.
//
// - OptPhase1_Prun (every level): the exact phase-one distance (to the
//   subgroup <U, D, R2, F2, L2, B2>) per flip-slice class and twist
//   conjugated to the class representative, one nibble an entry:
//   FlipSliceSym_Twist_Prun with whole distances in place of distances
//   mod 3, so that any cube's distance is one lookup;
// - the bands of the distance (edge_table.h) to a smaller subgroup:
//   OptSortedBand_Prun (level 2: at most 8 moves, 9, 10, 11 or more), that
//   subgroup with the middle-layer edges in their own places;
//   OptLayersBand_Prun (level 3: at most 9 moves, 10, 11, 12 or more), with
//   every edge in its own layer;
// - OptCorner_Prun (every level): the distance of the corners alone per
//   corner class and conjugated twist.
//
// They are cached beside the solver tables, in files of their own with the
// same discipline (digest-checked, written through a temporary renamed into
// place), and loaded by mapping the files read-only when possible. The
// two-phase search never needs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "edge_table.h"
#include "kelvaro/kelvaro.h"
#include "solver/accel/accel_generate.h"
#include "solver/accel/mapped_table.h"
#include "solver/accel/symmetry.h"
#include "solver/coordcube.h"

namespace kelvaro {

inline constexpr std::string_view OPT_PHASE1_TABLE = "OptPhase1_Prun";
inline constexpr std::string_view OPT_CORNER_TABLE = "OptCorner_Prun";
inline constexpr std::string_view OPT_SORTED_BAND_TABLE = "OptSortedBand_Prun";
inline constexpr std::string_view OPT_LAYERS_BAND_TABLE = "OptLayersBand_Prun";
// The floors of the bands. Almost every entry is 9 to 12 moves from its
// subgroup (level 2: 9: 8.8 %, 10: 49.2 %, 11: 40.7 %, 12: 0.3 %; level 3:
// 9: 3.9 %, 10: 30.8 %, 11: 60.8 %, 12: 4.1 %), and most nodes are 9 to 11
// moves from the end of a depth, where the bands bound as closely as the
// distances; at level 2 so few entries are 12 that the bands are better
// spent on 9.
inline constexpr unsigned SORTED_BAND_FLOOR = 8;
inline constexpr unsigned LAYERS_BAND_FLOOR = 9;
static_assert(OPTIMAL_TABLE_BYTES == PHASE1_NIBBLE_BYTES + CORNER_EXACT_BYTES);

// The classes of the two edge coordinates under the 16 symmetries.
inline constexpr std::size_t N_SORTED_SLICE_CLASS = 788;
inline constexpr std::size_t N_LAYERS_CLASS = 2270;

// Level 1 bounds the cube seen along each axis and its inverses by the
// phase-one table; levels 2 and 3 both by the bands of their edge table,
// which need no distance before them, and by the phase-one table where
// their first band bounds nothing. Every level adds the corners'
// table.
struct OptimalTables {
    int level = 1;
    const uint8_t* phase1 = nullptr;   // nibbles, [flip-slice class * 2187 + twistConj]
    const uint8_t* corners = nullptr;  // nibbles, [corner class * 2187 + twistConj]
    const SymmetryTables* sym = nullptr;
    EdgeTable edges;  // levels 2 and 3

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

// The cache files of level `level` (1 to OPTIMAL_LEVELS).
[[nodiscard]] std::vector<MappedTableEntry> optimal_level_files(int level);

// Makes the tables of `level` ready and their cache files in `tableDir`
// complete, after the twelve tables (open_tables() in table_preparation.h),
// with the cache messages to `sink` (not empty); the report holds the
// level's tables. The first call of the process for a level prepares it:
// each table is mapped or read from its file in `tableDir` when that holds
// the correct table, or else generated (on one worker per usable
// processor, its progress sent to `sink`) and saved there; a level that
// does not fit in memory is refused with a warning to `sink`. Every later
// call checks the files of `tableDir` against the tables in memory and
// writes those missing or damaged. Thread-safe: concurrent first callers
// wait for the one that prepares.
PreparationReport open_optimal(int level, std::string_view tableDir, const MessageSink& sink);

// The prepared tables of `level`, or nullptr until open_optimal() made them
// ready (or when they did not fit in memory).
[[nodiscard]] const OptimalTables* optimal_tables(int level);

}  // namespace kelvaro

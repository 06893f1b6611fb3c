// The acceleration tables: three distance tables, generated from the
// solver's own move tables and reduced by the symmetries of the U-D axis,
// that let the search leave out subtrees where it would find nothing. With
// them every answer stays exactly what the search gives without them.
//
// - TwistFlip_Prun: phase one's distance to twist 0 and flip 0 together,
//   one nibble per (twist, flip);
// - FlipSliceSym_Twist_Prun: the exact phase-one distance, per flip-slice
//   class and twist (conjugated to the class representative), two bits per
//   entry holding the distance mod 3;
// - CornerSym_UDEdge_Prun: the phase-two distance of the corners and the
//   U/D-layer edges together (the middle layer not looked at), per corner
//   class and edge permutation, one nibble per entry, 15 meaning 15 or more.
//
// They are cached beside the twelve solver tables, in files of their own
// with the same discipline, and loaded by mapping the files read-only when
// possible.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "solver/coordcube.h"
#include "symmetry.h"

namespace kelvaro {

inline constexpr std::size_t N_TWIST_FLIP = std::size_t{N_TWIST} * N_FLIP;
inline constexpr std::size_t N_PHASE1_EXACT = std::size_t{N_FLIPSLICE_CLASS} * N_TWIST;
inline constexpr std::size_t N_PHASE2_PAIR = std::size_t{N_CORNER8_CLASS} * N_EDGE8;

inline constexpr std::size_t TWIST_FLIP_BYTES = (N_TWIST_FLIP + 1) / 2;      // 2,239,488
inline constexpr std::size_t PHASE1_EXACT_BYTES = (N_PHASE1_EXACT + 3) / 4;  // 35,227,103
inline constexpr std::size_t PHASE2_PAIR_BYTES = (N_PHASE2_PAIR + 1) / 2;    // 55,802,880

// The nibble value of a phase-two pair entry whose distance is 15 or more.
inline constexpr int PHASE2_PAIR_CAP = 15;

// The tables the search reads, wherever they lie.
struct AccelTables {
    const uint8_t* twistFlip = nullptr;  // nibbles, [twist * 2048 + flip]
    const uint8_t* phase1 = nullptr;     // mod 3, [class * 2187 + twistConj]
    const uint8_t* phase2 = nullptr;     // nibbles, [class * 40320 + edge8Conj]
    const SymmetryTables* sym = nullptr;

    // Entry of the exact phase-one table (the distance mod 3).
    [[nodiscard]] int phase1_entry(int flip, int twist, int slice) const {
        const ClassSym c = sym->flipSliceClass[static_cast<std::size_t>(slice * N_FLIP + flip)];
        const std::size_t i = std::size_t{class_of(c)} * N_TWIST +
                              sym->twistConj[static_cast<std::size_t>(N_SYM * twist + sym_of(c))];
        return (phase1[i >> 2] >> ((i & 3U) << 1)) & 3;
    }
    [[nodiscard]] int twist_flip_bound(int twist, int flip) const {
        return getPruning(twistFlip, static_cast<uint32_t>(twist * N_FLIP + flip));
    }
    // The phase-two pair bound of a cube in the subgroup.
    [[nodiscard]] int phase2_bound(int URFtoDLF, int URtoDF, int FRtoBR, int parity) const {
        const ClassSym c = sym->corner8Class[corner8_of(URFtoDLF, parity)];
        const uint32_t e = edge8_of(*sym, URtoDF, FRtoBR, parity);
        const std::size_t i = std::size_t{class_of(c)} * N_EDGE8 +
                              sym->edge8Conj[N_SYM * e + static_cast<uint32_t>(sym_of(c))];
        return getPruning(phase2, static_cast<uint32_t>(i));
    }
};

struct SearchTables;

// The exact phase-one distance of a cube, read from the mod-3 table by
// walking down to the subgroup.
[[nodiscard]] int phase1_distance(const AccelTables& a, const SearchTables& t, int flip, int twist,
                                  int slice);

// Makes the acceleration tables ready and their cache files in `tableDir`
// complete, after the twelve tables (open_tables() in table_preparation.h),
// with the cache messages to `sink` (not empty); the report holds the twelve
// tables, then the three. The first call of the process prepares them: each
// is mapped or read from its file in `tableDir` when that holds the correct
// table, or else generated (on one worker per usable processor, its
// progress sent to `sink`) and saved there; the twelve tables are made ready
// while the symmetry tables are built and the files are checked. Every later
// call checks the files of `tableDir` against the tables in memory and
// writes those missing or damaged. Thread-safe: concurrent first callers
// wait for the one that prepares.
PreparationReport open_acceleration(std::string_view tableDir, const MessageSink& sink);

// The prepared tables, or nullptr until open_acceleration() made them ready.
[[nodiscard]] const AccelTables* acceleration();

}  // namespace kelvaro

/*
 * Fills the solver's distance tables by handing numbered state spaces to a shared breadth-first
 * fill. A space tells the fill how many entries it has, which entries one move leads to and, where
 * symmetry is folded in, which other entries of the same class stand for the same state. The
 * symmetry-reduced spaces first build a move table for the class representatives, so that stepping
 * through an entry is only lookups. The two generate functions pair a space with a depth encoding,
 * write into the caller's buffer and pass the counts of reached entries to the progress object.
 */
#include "accel_generate.h"

#include <array>
#include <span>
#include <vector>

#include "accel_tables.h"
#include "solver/breadth_first_fill.h"
#include "solver/search_tables.h"

namespace kelvaro {

namespace {

// Entries of a slice of a step (up to a few thousand slices a step).
constexpr std::size_t SLICE_ENTRIES = std::size_t{1} << 16;

// Calls f with the index of each set bit from 1 up, lowest first; rest &= rest - 1 clears the bit
// just handled. Bit 0 is masked off, so mask 0b1011 gives 1 and 3, and mask 1 gives no call.
void for_each_bit(uint16_t mask, const auto& f) {
    for (unsigned rest = mask & ~1U; rest != 0; rest &= rest - 1) f(__builtin_ctz(rest));
}

// Unreduced space with entry twist * N_FLIP + flip, so the quotient and remainder by N_FLIP give
// the two coordinates back. Each coordinate moves through its own table, independently of the
// other.
struct TwistFlipSpace : NoEquivalents {
    const SearchTables& t;
    [[nodiscard]] std::size_t entries() const { return N_TWIST_FLIP; }
    template <typename F>
    void neighbors(std::size_t i, F&& f) const {
        const std::size_t twist = i / N_FLIP;
        const std::size_t flip = i % N_FLIP;
        // A true result from f ends the walk early, so the caller can stop at the first neighbor
        // that answers its question.
        for (std::size_t m = 0; m < N_MOVE; ++m)
            if (f(std::size_t{t.twistMove[twist * N_MOVE + m]} * N_FLIP +
                  t.flipMove[flip * N_MOVE + m]))
                return;
    }
};

// Classes of a coordinate under the 16 symmetries, each with the corner
// twist conjugated to the class representative: entry class * 2187 +
// twistConj, over all 18 moves.
struct ClassTwistSpace {
    const SearchTables& t;
    const SymmetryTables& sym;
    // Held by reference, like t and sym, so the tables must outlive the space.
    const std::vector<uint16_t>& stabilizer;  // of each class
    std::vector<ClassSym> classMove;          // [class * 18 + m]: where the representative goes

    // The stabilizer list has one mask per class, so its size gives the class count and the same
    // struct serves both flip-slice and corner classes.
    [[nodiscard]] std::size_t entries() const { return stabilizer.size() * N_TWIST; }
    template <typename F>
    void neighbors(std::size_t i, F&& f) const {
        const std::size_t c = i / N_TWIST;
        const std::size_t twist = i % N_TWIST;
        for (std::size_t m = 0; m < N_MOVE; ++m) {
            // The move is applied to the representative, whose result is generally not a
            // representative itself. n carries both its class and the symmetry that relates it to
            // that class's representative, and the moved twist must be conjugated by that same
            // symmetry, or class and twist would describe different cubes.
            const ClassSym n = classMove[c * N_MOVE + m];
            const std::size_t tw = t.twistMove[twist * N_MOVE + m];
            if (f(std::size_t{class_of(n)} * N_TWIST +
                  sym.twistConj[tw * N_SYM + static_cast<std::size_t>(sym_of(n))]))
                return;
        }
    }
    // A symmetry that fixes the representative keeps the class but can change the twist, so
    // several entries may describe one state up to symmetry. neighbors yields just one of them,
    // because classMove stores a single symmetry; the others are found here and need the same
    // depth.
    template <typename F>
    void equivalents(std::size_t i, F&& f) const {
        const std::size_t c = i / N_TWIST;
        const std::size_t twist = i % N_TWIST;
        for_each_bit(stabilizer[c], [&](int u) {
            f(c * N_TWIST + sym.twistConj[twist * N_SYM + static_cast<std::size_t>(u)]);
        });
    }
};

// Phase one: the flip-slice classes.
ClassTwistSpace phase1_space(const SearchTables& t, const SymmetryTables& sym) {
    ClassTwistSpace s{t, sym, sym.flipSliceStabilizer,
                      std::vector<ClassSym>(std::size_t{N_FLIPSLICE_CLASS} * N_MOVE)};
    for (std::size_t c = 0; c < N_FLIPSLICE_CLASS; ++c) {
        // The representative is a packed slice * N_FLIP + flip; it is split to use the separate
        // move tables and packed again to look up the class.
        const uint32_t rep = sym.flipSliceRep[c];
        const uint32_t slice = rep / N_FLIP;
        const uint32_t flip = rep % N_FLIP;
        for (std::size_t m = 0; m < N_MOVE; ++m)
            s.classMove[c * N_MOVE + m] =
                sym.flipSliceClass[uint32_t{t.sliceMove[slice * N_MOVE + m]} * N_FLIP +
                                   t.flipMove[flip * N_MOVE + m]];
    }
    return s;
}

// The corners alone: the classes of the permutation of the eight corners.
ClassTwistSpace corner_space(const SolverTables& tables, const SearchTables& t,
                             const SymmetryTables& sym) {
    ClassTwistSpace s{t, sym, sym.corner8Stabilizer,
                      std::vector<ClassSym>(std::size_t{N_CORNER8_CLASS} * N_MOVE)};
    for (std::size_t c = 0; c < N_CORNER8_CLASS; ++c) {
        // The low bit of rep is the parity and the rest indexes URFtoDLF_Move: rep 7 splits into 3
        // and parity 1.
        const std::size_t rep = sym.corner8Rep[c];
        for (std::size_t m = 0; m < N_MOVE; ++m)
            s.classMove[c * N_MOVE + m] = sym.corner8Class[corner8_of(
                tables.URFtoDLF_Move[rep / 2 * N_MOVE + m], parityMove[rep % 2 * N_MOVE + m])];
    }
    return s;
}

// Corner permutation class times N_EDGE8 plus the conjugated edge coordinate, over the phase two
// moves only. Here k counts within PHASE2_MOVES, while the shared move tables are indexed by the
// full move number m.
struct Phase2Space {
    const SymmetryTables& sym;
    std::vector<ClassSym> classMove;  // [class * 10 + k]
    std::vector<uint16_t> edgeMove;   // [edge8 * 10 + k]

    Phase2Space(const SolverTables& t, const SymmetryTables& s) : sym(s) {
        classMove.resize(std::size_t{N_CORNER8_CLASS} * N_PHASE2_MOVE);
        edgeMove.resize(std::size_t{N_EDGE8} * N_PHASE2_MOVE);
        std::array<uint8_t, N_PHASE2_MOVE> parityFlip{};
        for (std::size_t k = 0; k < N_PHASE2_MOVE; ++k) {
            const int m = PHASE2_MOVES[k];
            cubiecube_t cube = get_cubiecube();
            // Move m is a face m / N_POWER turned m % N_POWER + 1 times. With three powers to a
            // face, m = 7 applies moveCube[2] twice.
            for (int p = 0; p <= m % N_POWER; ++p)
                multiply(cube, moveCube[static_cast<std::size_t>(m / N_POWER)]);
            // The low bit of the edge coordinate after the move alone tells whether that move
            // toggles the bit.
            parityFlip[k] = static_cast<uint8_t>(edge8_of_cube(cube) & 1U);
        }
        for (std::size_t c = 0; c < N_CORNER8_CLASS; ++c) {
            const std::size_t rep = sym.corner8Rep[c];
            for (std::size_t k = 0; k < N_PHASE2_MOVE; ++k) {
                const std::size_t m = PHASE2_MOVES[k];
                const auto corner = corner8_of(t.URFtoDLF_Move[rep / 2 * N_MOVE + m],
                                               parityMove[rep % 2 * N_MOVE + m]);
                classMove[c * N_PHASE2_MOVE + k] = sym.corner8Class[corner];
            }
        }
        // The upper part of e goes through URtoDF_Move and the low bit is toggled by XOR. For e =
        // 9 and a toggling move, row 4 is read and the low bit goes from 1 to 0.
        for (std::size_t e = 0; e < N_EDGE8; ++e)
            for (std::size_t k = 0; k < N_PHASE2_MOVE; ++k)
                edgeMove[e * N_PHASE2_MOVE + k] =
                    static_cast<uint16_t>(2 * t.URtoDF_Move[e / 2 * N_MOVE + PHASE2_MOVES[k]] +
                                          ((e & 1U) ^ parityFlip[k]));
    }
    [[nodiscard]] std::size_t entries() const { return N_PHASE2_PAIR; }
    template <typename F>
    void neighbors(std::size_t i, F&& f) const {
        const std::size_t c = i / N_EDGE8;
        const std::size_t e = i % N_EDGE8;
        for (std::size_t k = 0; k < N_PHASE2_MOVE; ++k) {
            const ClassSym n = classMove[c * N_PHASE2_MOVE + k];
            const std::size_t e2 = edgeMove[e * N_PHASE2_MOVE + k];
            if (f(std::size_t{class_of(n)} * N_EDGE8 +
                  sym.edge8Conj[e2 * N_SYM + static_cast<std::size_t>(sym_of(n))]))
                return;
        }
    }
    // Same role as in ClassTwistSpace: symmetries that fix the corner representative may still
    // change the edge coordinate, and all the resulting entries share one depth.
    template <typename F>
    void equivalents(std::size_t i, F&& f) const {
        const std::size_t c = i / N_EDGE8;
        const std::size_t e = i % N_EDGE8;
        for_each_bit(sym.corner8Stabilizer[c], [&](int u) {
            f(c * N_EDGE8 + sym.edge8Conj[e * N_SYM + static_cast<std::size_t>(u)]);
        });
    }
};

}  // namespace

// out must have room for the full byte size of the chosen table, since the span is formed from the
// bare pointer with that constant and nothing checks it.
void generate_accel_table(AccelTable which, const SolverTables& t, const SymmetryTables& sym,
                          uint8_t* out, TableWorkers& workers, AccelProgress& progress) {
    const SearchTables& st = search_tables();
    const auto count = [&](std::size_t reached) { progress.add(reached); };
    switch (which) {
        case AccelTable::TwistFlip:
            // The empty braces initialize the NoEquivalents base; st binds to the reference
            // member.
            fill_table<NibbleDepth>(std::span(out, TWIST_FLIP_BYTES), TwistFlipSpace{{}, st},
                                    SLICE_ENTRIES, workers, count);
            return;
        case AccelTable::Phase1:
            fill_table<Mod3Depth>(std::span(out, PHASE1_EXACT_BYTES), phase1_space(st, sym),
                                  SLICE_ENTRIES, workers, count);
            return;
        case AccelTable::Phase2:
            // The entries farther than the nibbles' last depth stay at the cap.
            static_assert(NibbleDepth::MAX_DEPTH + 1 == PHASE2_PAIR_CAP &&
                          PackedEntries<NibbleDepth>::UNREACHED == PHASE2_PAIR_CAP);
            // An unreached entry thus reads as MAX_DEPTH + 1, which is a lower bound on its
            // distance and not always the exact value.
            fill_table<NibbleDepth>(std::span(out, PHASE2_PAIR_BYTES), Phase2Space(t, sym),
                                    SLICE_ENTRIES, workers, count);
            return;
    }
}

}  // namespace kelvaro

namespace kelvaro {

// Works as generate_accel_table does, with the same demand on the size of out.
void generate_optimal_table(OptimalTable which, const SolverTables& t, const SymmetryTables& sym,
                            uint8_t* out, TableWorkers& workers, AccelProgress& progress) {
    const SearchTables& st = search_tables();
    const auto count = [&](std::size_t reached) { progress.add(reached); };
    switch (which) {
        case OptimalTable::Phase1:
            // Same space and entry numbering as the Mod3Depth phase one table, so an index
            // computed for one fits the other; only the stored form of the depth differs.
            fill_table<NibbleDepth>(std::span(out, PHASE1_NIBBLE_BYTES), phase1_space(st, sym),
                                    SLICE_ENTRIES, workers, count);
            return;
        case OptimalTable::Corners:
            fill_table<NibbleDepth>(std::span(out, CORNER_EXACT_BYTES), corner_space(t, st, sym),
                                    SLICE_ENTRIES, workers, count);
            return;
    }
}

}  // namespace kelvaro

#include "accel_generate.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

#include "accel_tables.h"
#include "search_tables.h"
#include "table_workers.h"

namespace kelvaro {

namespace {

// ---- Breadth-first fill ----

// A table of `Bits`-bit entries whose all-ones value marks an entry not yet
// reached. Entries are read and written atomically byte by byte, so slices
// of a pass may run side by side: an entry is only ever changed from
// all-ones to the depth of the pass.
template <int Bits>
class Packed {
  public:
    static constexpr unsigned PER_BYTE = 8 / Bits;
    static constexpr unsigned UNSET = (1U << Bits) - 1;

    explicit Packed(uint8_t* data) : data_(data) {}

    [[nodiscard]] unsigned get(std::size_t i) const {
        const uint8_t byte =
            std::atomic_ref<uint8_t>(data_[i / PER_BYTE]).load(std::memory_order_relaxed);
        return (byte >> shift(i)) & UNSET;
    }
    // Sets an entry that holds UNSET (or already holds v); true when this
    // call changed it.
    bool set(std::size_t i, unsigned v) {
        const auto clear = static_cast<uint8_t>((UNSET ^ v) << shift(i));
        const uint8_t old = std::atomic_ref<uint8_t>(data_[i / PER_BYTE])
                                .fetch_and(static_cast<uint8_t>(~clear), std::memory_order_relaxed);
        return ((old >> shift(i)) & UNSET) == UNSET;
    }

  private:
    static unsigned shift(std::size_t i) { return static_cast<unsigned>(i % PER_BYTE) * Bits; }
    uint8_t* data_;
};

// Fills `table` with the distances from entry 0 (and the entries equivalent
// to it) up to `maxDepth`; in a 2-bit table each entry holds its distance
// mod 3. Pass d reaches depth d + 1 forwards (each entry at depth d sets its
// unreached neighbours) while many entries are left, backwards (each
// unreached entry with a neighbour at depth d is set) once fewer are left
// than were just reached. In the backwards pass a neighbour holding d mod 3
// is at depth d exactly: an unreached entry is at least d + 1 away, so its
// neighbours are at least d away, and those reached are at most d away.
// Neither the order of the slices nor the direction changes the result.
//
// Space: entries(); neighbors(i, f), calling f(j) for the entry after each
// move until f returns true; equivalents(j, f), calling f(k) for the other
// entries of the same position (a representative fixed by a symmetry).
template <int Bits, typename Space>
void fill(uint8_t* data, std::size_t bytes, const Space& space, unsigned maxDepth,
          TableWorkers& workers, AccelProgress& progress) {
    Packed<Bits> table(data);
    std::fill(data, data + bytes, uint8_t{0xFF});
    const auto code = [](unsigned d) { return Bits == 2 ? d % 3 : d; };
    const std::size_t entries = space.entries();
    std::size_t reached = 0;
    const auto mark = [&](std::size_t i, unsigned v) {
        std::size_t n = table.set(i, v) ? 1 : 0;
        space.equivalents(i, [&](std::size_t k) {
            if (table.get(k) == Packed<Bits>::UNSET && table.set(k, v)) ++n;
        });
        return n;
    };
    std::size_t frontier = mark(0, 0);
    reached = frontier;
    progress.add(frontier);
    constexpr std::size_t SLICE = std::size_t{1} << 16;  // a multiple of every PER_BYTE
    const std::size_t slices = (entries + SLICE - 1) / SLICE;
    for (unsigned d = 0; d < maxDepth && frontier > 0; ++d) {
        const bool backwards = entries - reached < frontier;
        const unsigned here = code(d);
        const unsigned next = code(d + 1);
        std::atomic<std::size_t> found{0};
        workers.parallel_for(slices, [&](std::size_t s) {
            const std::size_t end = std::min(entries, (s + 1) * SLICE);
            std::size_t n = 0;
            for (std::size_t i = s * SLICE; i < end; ++i) {
                const unsigned v = table.get(i);
                if (backwards) {
                    if (v != Packed<Bits>::UNSET) continue;
                    space.neighbors(i, [&](std::size_t j) {
                        if (table.get(j) != here) return false;
                        n += mark(i, next);
                        return true;
                    });
                } else {
                    if (v != here) continue;
                    space.neighbors(i, [&](std::size_t j) {
                        if (table.get(j) == Packed<Bits>::UNSET) n += mark(j, next);
                        return false;
                    });
                }
            }
            found.fetch_add(n, std::memory_order_relaxed);
        });
        frontier = found.load();
        reached += frontier;
        progress.add(frontier);
    }
}

void for_each_bit(uint16_t mask, const auto& f) {
    for (unsigned rest = mask & ~1U; rest != 0; rest &= rest - 1) f(__builtin_ctz(rest));
}

struct TwistFlipSpace {
    const SearchTables& t;
    [[nodiscard]] std::size_t entries() const { return N_TWIST_FLIP; }
    template <typename F>
    void neighbors(std::size_t i, F&& f) const {
        const std::size_t twist = i / N_FLIP;
        const std::size_t flip = i % N_FLIP;
        for (std::size_t m = 0; m < N_MOVE; ++m)
            if (f(std::size_t{t.twistMove[twist * N_MOVE + m]} * N_FLIP +
                  t.flipMove[flip * N_MOVE + m]))
                return;
    }
    template <typename F>
    void equivalents(std::size_t, F&&) const {}
};

struct Phase1Space {
    const SearchTables& t;
    const SymmetryTables& sym;
    std::vector<ClassSym> classMove;  // [class * 18 + m]: where the representative goes

    Phase1Space(const SearchTables& tables, const SymmetryTables& s) : t(tables), sym(s) {
        classMove.resize(std::size_t{N_FLIPSLICE_CLASS} * N_MOVE);
        for (std::size_t c = 0; c < N_FLIPSLICE_CLASS; ++c) {
            const uint32_t rep = sym.flipSliceRep[c];
            const uint32_t slice = rep / N_FLIP;
            const uint32_t flip = rep % N_FLIP;
            for (std::size_t m = 0; m < N_MOVE; ++m)
                classMove[c * N_MOVE + m] =
                    sym.flipSliceClass[uint32_t{t.sliceMove[slice * N_MOVE + m]} * N_FLIP +
                                       t.flipMove[flip * N_MOVE + m]];
        }
    }
    [[nodiscard]] std::size_t entries() const { return N_PHASE1_EXACT; }
    template <typename F>
    void neighbors(std::size_t i, F&& f) const {
        const std::size_t c = i / N_TWIST;
        const std::size_t twist = i % N_TWIST;
        for (std::size_t m = 0; m < N_MOVE; ++m) {
            const ClassSym n = classMove[c * N_MOVE + m];
            const std::size_t tw = t.twistMove[twist * N_MOVE + m];
            if (f(std::size_t{class_of(n)} * N_TWIST +
                  sym.twistConj[tw * N_SYM + static_cast<std::size_t>(sym_of(n))]))
                return;
        }
    }
    template <typename F>
    void equivalents(std::size_t i, F&& f) const {
        const std::size_t c = i / N_TWIST;
        const std::size_t twist = i % N_TWIST;
        for_each_bit(sym.flipSliceStabilizer[c], [&](int u) {
            f(c * N_TWIST + sym.twistConj[twist * N_SYM + static_cast<std::size_t>(u)]);
        });
    }
};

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
            for (int p = 0; p <= m % N_POWER; ++p)
                multiply(cube, moveCube[static_cast<std::size_t>(m / N_POWER)]);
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

void generate_accel_table(AccelTable which, const SolverTables& t, const SymmetryTables& sym,
                          uint8_t* out, TableWorkers& workers, AccelProgress& progress) {
    const SearchTables& st = search_tables();
    switch (which) {
        case AccelTable::TwistFlip:
            fill<4>(out, TWIST_FLIP_BYTES, TwistFlipSpace{st}, 14, workers, progress);
            return;
        case AccelTable::Phase1:
            fill<2>(out, PHASE1_EXACT_BYTES, Phase1Space(st, sym), 64, workers, progress);
            return;
        case AccelTable::Phase2:
            fill<4>(out, PHASE2_PAIR_BYTES, Phase2Space(t, sym), PHASE2_PAIR_CAP - 1, workers,
                    progress);
            return;
    }
}

}  // namespace kelvaro

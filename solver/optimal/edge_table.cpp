/*
 * Presents the edge table to InPlaceFill as a graph of entries and runs the fill from the solved
 * entry. EdgeSpace splits an entry number back into class, flip and twist, the reverse of
 * EdgeTable::entry, and takes the class representative as its edge value.
 */
#include "edge_table.h"

#include <span>

namespace kelvaro {

namespace {

// Bit 0, the identity, is dropped since it gives the entry itself: mask 0b1001 calls f(3) only.
void for_each_bit(uint16_t mask, const auto& f) {
    for (unsigned rest = mask & ~1U; rest != 0; rest &= rest - 1) f(__builtin_ctz(rest));
}

struct EdgeSpace {
    const EdgeTable& table;
    const SearchTables& st;

    [[nodiscard]] uint64_t entries() const { return edge_table_entries(table.edges->classes()); }
    template <typename F>
    void neighbors(uint64_t i, F&& f) const {
        const uint64_t twist = i % N_TWIST;
        const uint64_t flip = i / N_TWIST % N_FLIP;
        const uint32_t edge = table.edges->rep[i / N_TWIST / N_FLIP];
        for (std::size_t m = 0; m < N_MOVE; ++m)
            if (f(table.entry(table.edges->move[std::size_t{edge} * N_MOVE + m],
                              st.flipMove[flip * N_MOVE + m], st.twistMove[twist * N_MOVE + m])))
                return;
    }
    // A symmetry that keeps the representative may still change flip and twist, so one cube can
    // have several entries. entry() leads to just one of them; the fill must set the others too,
    // or they could stay unreached. Repeats do no harm, as set() counts an entry once.
    template <typename F>
    void equivalents(uint64_t i, F&& f) const {
        const uint64_t twist = i % N_TWIST;
        const uint64_t flip = i / N_TWIST % N_FLIP;
        const uint64_t c = i / N_TWIST / N_FLIP;
        const SymmetryTables& sym = *table.sym;
        const std::size_t slice = table.edges->slice[table.edges->rep[c]];
        for_each_bit(table.edges->stabilizer[c], [&](int u) {
            const auto s = static_cast<std::size_t>(u);
            const uint32_t fu = sym.flipPart[N_SYM * flip + s] ^ sym.sliceFlip[N_SYM * slice + s];
            f((c * N_FLIP + fu) * N_TWIST + sym.twistConj[N_SYM * twist + s]);
        });
    }
};

}  // namespace

void generate_edge_table(const EdgeCoordinate& edges, const SymmetryTables& sym,
                         const SearchTables& st, unsigned floor, uint8_t* out,
                         TableWorkers& workers, const std::function<void(uint64_t)>& on_reached) {
    const EdgeTable table{&edges, &sym, out, static_cast<uint8_t>(floor)};
    const EdgeSpace space{table, st};
    const std::span<uint8_t> bytes(out, edge_table_bytes(edges.classes()));
    // With floor 10 the last pass reaches depth 12, and entries left at code 3 mean 13 or more.
    InPlaceFill<BandCode, EdgeSpace>(bytes, space, BandCode{floor})
        .run(table.entry(edges.solved, 0, 0), workers, on_reached);
}

}  // namespace kelvaro

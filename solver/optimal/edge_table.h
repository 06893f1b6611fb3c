// The distance table of an edge coordinate (edge_coordinates.h) with the
// flip and the twist, reduced by the 16 symmetries of the U-D axis: one
// entry per class of the edge coordinate, flip and twist conjugated to the
// class representative, holding the distance (in_place_fill.h) to the cubes
// with no twist, no flip and the edge coordinate of the solved cube: the
// distance itself in a nibble, or the distance mod 3 in two bits. With
// distances mod 3 a cube's distance is known from that of a cube one move
// before it (a move made after it, not before), so the search follows it
// move by move from the distance of the cube it starts from, found by
// walking down the table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "edge_coordinates.h"
#include "in_place_fill.h"
#include "solver/search_tables.h"

namespace kelvaro {

class TableWorkers;

[[nodiscard]] constexpr uint64_t edge_table_entries(std::size_t classes) {
    return uint64_t{classes} * N_FLIP * N_TWIST;
}
[[nodiscard]] constexpr std::size_t edge_table_bytes(std::size_t classes, bool nibbles) {
    const unsigned perByte = nibbles ? 2 : 4;
    return static_cast<std::size_t>((edge_table_entries(classes) + perByte - 1) / perByte);
}

struct EdgeTable {
    const EdgeCoordinate* edges = nullptr;
    const SymmetryTables* sym = nullptr;
    const uint8_t* data = nullptr;
    bool nibbles = false;  // distances themselves, else mod 3

    // The entry of the cube with these coordinates.
    [[nodiscard]] uint64_t entry(uint32_t edge, uint32_t flip, uint32_t twist) const {
        const ClassSym c = edges->classOf[edge];
        const auto s = static_cast<std::size_t>(sym_of(c));
        const uint32_t f = sym->flipPart[N_SYM * flip + s] ^
                           sym->sliceFlip[N_SYM * std::size_t{edges->slice[edge]} + s];
        const uint32_t t = sym->twistConj[N_SYM * twist + s];
        return (uint64_t{class_of(c)} * N_FLIP + f) * N_TWIST + t;
    }
    [[nodiscard]] unsigned code(uint64_t i) const {
        return nibbles ? table_code<NibbleCode>(data, i) : table_code<Mod3Code>(data, i);
    }
    [[nodiscard]] unsigned code(uint32_t edge, uint32_t flip, uint32_t twist) const {
        return code(entry(edge, flip, twist));
    }
    // The distance itself; from a table mod 3, walked down code by code to a
    // cube of distance 0.
    [[nodiscard]] int distance(uint32_t edge, uint32_t flip, uint32_t twist,
                               const SearchTables& st) const;
};

// Fills `out` (edge_table_bytes(edges.classes(), nibbles) bytes) on
// `workers`, calling on_reached(n) as entries are reached.
void generate_edge_table(const EdgeCoordinate& edges, const SymmetryTables& sym,
                         const SearchTables& st, bool nibbles, uint8_t* out, TableWorkers& workers,
                         const std::function<void(uint64_t)>& on_reached);

}  // namespace kelvaro

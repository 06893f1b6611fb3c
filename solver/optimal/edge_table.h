// The distance table of an edge coordinate (edge_coordinates.h) with the
// flip and the twist, reduced by the 16 symmetries of the U-D axis: one
// entry per class of the edge coordinate, flip and twist conjugated to the
// class representative, holding in two bits the band of the distance
// (in_place_fill.h) to the cubes with no twist, no flip and the edge
// coordinate of the solved cube: "at most `floor` moves", floor + 1,
// floor + 2 and "floor + 3 or more". With the floor set below the distances
// most entries have, the bands bound any cube, and any inverse, from below
// as closely as whole distances wherever a search can be cut off at floor
// to floor + 2 moves left, in half the memory of nibbles; unlike distances
// mod 3, they need no distance of a cube one move before.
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
[[nodiscard]] constexpr std::size_t edge_table_bytes(std::size_t classes) {
    return static_cast<std::size_t>((edge_table_entries(classes) + 3) / 4);
}

struct EdgeTable {
    const EdgeCoordinate* edges = nullptr;
    const SymmetryTables* sym = nullptr;
    const uint8_t* data = nullptr;
    uint8_t floor = 0;

    // The distance that band `code` bounds from below.
    [[nodiscard]] int band_bound(unsigned code) const {
        return code == 0 ? 0 : floor + static_cast<int>(code);
    }

    // The entry of the cube with these coordinates.
    [[nodiscard]] uint64_t entry(uint32_t edge, uint32_t flip, uint32_t twist) const {
        const ClassSym c = edges->classOf[edge];
        const auto s = static_cast<std::size_t>(sym_of(c));
        const uint32_t f = sym->flipPart[N_SYM * flip + s] ^
                           sym->sliceFlip[N_SYM * std::size_t{edges->slice[edge]} + s];
        const uint32_t t = sym->twistConj[N_SYM * twist + s];
        return (uint64_t{class_of(c)} * N_FLIP + f) * N_TWIST + t;
    }
    [[nodiscard]] unsigned code(uint64_t i) const { return table_code<BandCode>(data, i); }
    [[nodiscard]] unsigned code(uint32_t edge, uint32_t flip, uint32_t twist) const {
        return code(entry(edge, flip, twist));
    }
};

// The band of distance `distance` above `floor` (see EdgeTable).
[[nodiscard]] constexpr unsigned band_of(unsigned distance, unsigned floor) {
    return distance <= floor ? 0 : distance - floor >= 3 ? 3 : distance - floor;
}

// Fills `out` (edge_table_bytes(edges.classes()) bytes) with the bands
// above `floor` on `workers`, calling on_reached(n) as entries are reached.
void generate_edge_table(const EdgeCoordinate& edges, const SymmetryTables& sym,
                         const SearchTables& st, unsigned floor, uint8_t* out,
                         TableWorkers& workers, const std::function<void(uint64_t)>& on_reached);

}  // namespace kelvaro

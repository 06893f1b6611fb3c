// Two coordinates of where the edges stand, finer than the phase-one slice
// coordinate, for the larger tables of the optimal search:
//
// - SortedSlice: the places of the four middle-layer edges, each edge told
//   apart (12 * 11 * 10 * 9 = 11880 values);
// - Layers: the places of the middle-layer edges and, among the other
//   eight places, those of the U-layer edges (495 * 70 = 34650 values);
// - Slice: the places of the middle-layer edges alone (the phase-one slice
//   coordinate, 495 values), whose table is the phase-one distance: small
//   enough to be made in moments, it checks the tables of the other two.
//
// Each comes with its move table, the slice coordinate of each value (which
// the conjugation of the flip needs), and its classes under the 16
// symmetries of the U-D axis. Both keep the cube solved under those
// symmetries, so a distance table of a coordinate with the twist and the
// flip can be reduced by them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cubies.h"
#include "solver/accel/symmetry.h"

namespace kelvaro {

class TableWorkers;

enum class EdgeCoordinateKind : uint8_t { SortedSlice, Layers, Slice };

inline constexpr uint32_t N_SORTED_SLICE = 11880;
inline constexpr uint32_t N_LAYERS = 34650;

// The coordinate of the edges `edge` (contents as in Cubies).
[[nodiscard]] uint32_t sorted_slice_of(const std::array<uint8_t, N_EDGE>& edge);
[[nodiscard]] uint32_t layers_of(const std::array<uint8_t, N_EDGE>& edge);

struct EdgeCoordinate {
    EdgeCoordinateKind kind = EdgeCoordinateKind::SortedSlice;
    uint32_t size = 0;
    uint16_t solved = 0;               // the value of the solved cube
    std::vector<uint16_t> move;        // [value * 18 + m]: after move m
    std::vector<uint16_t> slice;       // [value]: the slice coordinate
    std::vector<ClassSym> classOf;     // [value]
    std::vector<uint16_t> rep;         // [class]
    std::vector<uint16_t> stabilizer;  // [class], bit s: symmetry s keeps it

    [[nodiscard]] uint32_t value_of(const std::array<uint8_t, N_EDGE>& edge) const {
        return value_of(edge, edge_places(edge));
    }
    // The same, with the places `places` of those edges at hand.
    [[nodiscard]] uint32_t value_of(const std::array<uint8_t, N_EDGE>& edge,
                                    const EdgePlaces& places) const {
        switch (kind) {
            case EdgeCoordinateKind::SortedSlice:
                return sorted_slice_of(edge);
            case EdgeCoordinateKind::Layers:
                return layers_of(places);
            case EdgeCoordinateKind::Slice:
                break;
        }
        return static_cast<uint32_t>(slice_of(places));
    }
    [[nodiscard]] std::size_t classes() const { return rep.size(); }
};

// The tables of coordinate `kind`.
[[nodiscard]] EdgeCoordinate build_edge_coordinate(EdgeCoordinateKind kind, TableWorkers& workers);

}  // namespace kelvaro

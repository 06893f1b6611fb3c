/*
 * Numbers how chosen edges are placed and builds the tables over those numbers.
 * build_edge_coordinate first finds one sample cube for each value on the calling thread, then
 * reads the value's moves, slice and conjugates off that sample in parallel, and last hands the
 * conjugates to classify. One sample per value is enough, because the value after a move or a
 * symmetry depends only on the value before it, not on the rest of the cube.
 */
#include "edge_coordinates.h"

#include <bit>

#include "solver/accel/classify.h"
#include "solver/coordinates.h"

namespace kelvaro {

namespace {

constexpr unsigned N_MIDDLE = 4;

// Move m is m % N_POWER + 1 quarter turns of face m / N_POWER: m = 4 multiplies by moveCube[1]
// twice.
cubiecube_t after_move(const cubiecube_t& cube, std::size_t m) {
    cubiecube_t c = cube;
    for (std::size_t p = 0; p <= m % N_POWER; ++p) multiply(c, moveCube[m / N_POWER]);
    return c;
}

}  // namespace

uint32_t sorted_slice_of(const std::array<uint8_t, N_EDGE>& edge) {
    std::array<unsigned, N_MIDDLE> place{};
    for (std::size_t i = 0; i < N_EDGE; ++i) {
        const int e = edge[i] >> 1;
        if (e >= FR) place[static_cast<std::size_t>(e - FR)] = static_cast<unsigned>(i);
    }
    // Each edge's place among those the edges before it left free.
    uint32_t value = 0;
    unsigned taken = 0;
    for (std::size_t k = 0; k < N_MIDDLE; ++k) {
        // Subtracting the taken places below this one leaves a digit under 12, 11, 10, then 9, so
        // the mixed-radix value has no gaps. Solved, the places 8, 9, 10, 11 give the digits 8, 8,
        // 8, 8: 8, 96, 968, 8720.
        const unsigned free =
            place[k] - static_cast<unsigned>(std::popcount(taken & ((1U << place[k]) - 1)));
        value = value * (N_EDGE - static_cast<uint32_t>(k)) + free;
        taken |= 1U << place[k];
    }
    return value;
}

uint32_t layers_of(const std::array<uint8_t, N_EDGE>& edge) {
    return layers_of(edge_places(edge));
}

EdgeCoordinate build_edge_coordinate(EdgeCoordinateKind kind, TableWorkers& workers) {
    EdgeCoordinate c;
    // Set before the first value_of, which chooses the coordinate by it.
    c.kind = kind;
    c.size = kind == EdgeCoordinateKind::SortedSlice ? N_SORTED_SLICE
             : kind == EdgeCoordinateKind::Layers    ? N_LAYERS
                                                     : N_SLICE;
    // A cube for every value, found breadth first from the solved cube.
    std::vector<cubiecube_t> cube(c.size);
    std::vector<uint8_t> seen(c.size, 0);
    std::vector<uint32_t> order;
    order.reserve(c.size);
    const cubiecube_t solved = get_cubiecube();
    // The largest value, 34649 for Layers, still fits 16 bits.
    c.solved = static_cast<uint16_t>(c.value_of(cubies_of(solved).edge));
    cube[c.solved] = solved;
    seen[c.solved] = 1;
    order.push_back(c.solved);
    // The queue grows while it is walked, hence the index and the size read afresh.
    for (std::size_t at = 0; at < order.size(); ++at)
        for (std::size_t m = 0; m < N_MOVE; ++m) {
            const cubiecube_t next = after_move(cube[order[at]], m);
            const uint32_t v = c.value_of(cubies_of(next).edge);
            if (seen[v] != 0) continue;
            seen[v] = 1;
            cube[v] = next;
            order.push_back(v);
        }
    c.move.resize(std::size_t{c.size} * N_MOVE);
    c.slice.resize(c.size);
    std::vector<uint16_t> conj(std::size_t{c.size} * N_SYM);
    // Each v writes only its own rows and the samples are only read, so the workers need no locks.
    workers.parallel_for(c.size, [&](std::size_t v) {
        const Cubies q = cubies_of(cube[v]);
        c.slice[v] = static_cast<uint16_t>(coordinates_of(q).slice);
        for (std::size_t m = 0; m < N_MOVE; ++m)
            c.move[v * N_MOVE + m] =
                static_cast<uint16_t>(c.value_of(cubies_of(after_move(cube[v], m)).edge));
        for (int s = 0; s < N_SYM; ++s)
            conj[v * N_SYM + static_cast<std::size_t>(s)] =
                static_cast<uint16_t>(c.value_of(cubies_of(conjugate(cube[v], s)).edge));
    });
    classify(
        static_cast<int>(c.size),
        [&](int v, int s) {
            return uint32_t{
                conj[static_cast<std::size_t>(v) * N_SYM + static_cast<std::size_t>(s)]};
        },
        c.classOf, c.rep, c.stabilizer, workers);
    return c;
}

}  // namespace kelvaro

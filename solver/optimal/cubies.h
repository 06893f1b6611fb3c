// A cube as the optimal search carries it: each place's content as one
// small number, so that a move made before the cube (the product
// move * cube) is one table lookup per place, and the coordinates the
// search's tables are indexed by, read off those contents.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "solver/coordinates.h"
#include "solver/cube_defs.h"
#include "solver/cubiecube.h"

namespace kelvaro {

// cubie * 3 + twist for the corners, cubie * 2 + flip for the edges.
struct Cubies {
    std::array<uint8_t, N_CORNER> corner{};
    std::array<uint8_t, N_EDGE> edge{};
    friend bool operator==(const Cubies&, const Cubies&) = default;
};

[[nodiscard]] inline Cubies cubies_of(const cubiecube_t& c) {
    Cubies q;
    for (std::size_t i = 0; i < N_CORNER; ++i)
        q.corner[i] = static_cast<uint8_t>(c.cp[i] * 3 + c.co[i]);
    for (std::size_t i = 0; i < N_EDGE; ++i)
        q.edge[i] = static_cast<uint8_t>(c.ep[i] * 2 + c.eo[i]);
    return q;
}

namespace cubies_detail {
// Cnk(n, k) for n <= 12, k <= 4.
inline constexpr auto CHOOSE = [] {
    std::array<std::array<uint16_t, 5>, N_EDGE + 1> c{};
    for (int n = 0; n <= N_EDGE; ++n)
        for (int k = 0; k < 5; ++k)
            c[static_cast<std::size_t>(n)][static_cast<std::size_t>(k)] =
                static_cast<uint16_t>(Cnk(n, k));
    return c;
}();
}  // namespace cubies_detail

// The phase-one coordinates (those of getTwist, getFlip and getFRtoBR / 24).
struct PhaseOneCoordinates {
    int flip = 0;
    int twist = 0;
    int slice = 0;
};

// The slice coordinate of the places whose bit is set in `places` (bit j:
// edge place j), for four places.
[[nodiscard]] inline int slice_of_places(unsigned places) {
    int slice = 0;
    int found = 0;
    for (int j = N_EDGE - 1; j >= 0; --j)
        if ((places >> j) & 1U)
            slice += cubies_detail::CHOOSE[static_cast<std::size_t>(N_EDGE - 1 - j)]
                                          [static_cast<std::size_t>(++found)];
    return slice;
}

[[nodiscard]] inline PhaseOneCoordinates coordinates_of(const Cubies& q) {
    PhaseOneCoordinates c;
    for (std::size_t i = 0; i + 1 < N_CORNER; ++i) c.twist = 3 * c.twist + q.corner[i] % 3;
    unsigned middle = 0;
    for (std::size_t i = 0; i < N_EDGE; ++i) {
        if (i + 1 < N_EDGE) c.flip = 2 * c.flip + (q.edge[i] & 1);
        if (q.edge[i] >> 1 >= FR) middle |= 1U << i;
    }
    c.slice = slice_of_places(middle);
    return c;
}

}  // namespace kelvaro

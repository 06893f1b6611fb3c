// A cube as the optimal search carries it: each place's content as one
// small number, so that a move made before the cube (the product
// move * cube) is one table lookup per place, and the coordinates the
// search's tables are indexed by, read off those contents.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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
    friend bool operator==(const PhaseOneCoordinates&, const PhaseOneCoordinates&) = default;
};

// The slice coordinate of the places whose bit is set in `places` (bit j:
// edge place j), for four places.
[[nodiscard]] constexpr int slice_of_places(unsigned places) {
    int slice = 0;
    int found = 0;
    for (int j = N_EDGE - 1; j >= 0; --j)
        if ((places >> j) & 1U)
            slice += cubies_detail::CHOOSE[static_cast<std::size_t>(N_EDGE - 1 - j)]
                                          [static_cast<std::size_t>(++found)];
    return slice;
}

// Where the edges stand, one bit a place (bit i: place i).
struct EdgePlaces {
    unsigned middle = 0;   // a middle-layer edge (FR, FL, BL, BR)
    unsigned up = 0;       // a U-layer edge (UR, UF, UL, UB)
    unsigned flipped = 0;  // a flipped edge
};

namespace cubies_detail {
// Gathers the lowest bit of each byte of x into bits 0 to 7: every byte's
// bit lands on its own place of the top byte, and no two partial products
// share a bit, so nothing carries.
[[nodiscard]] constexpr unsigned byte_bits(uint64_t x) {
    return static_cast<unsigned>(((x & 0x0101010101010101ULL) * 0x0102040810204080ULL) >> 56);
}
// The contents are edge * 2 + flip, below 24: the middle-layer edges are
// 16 and up (bit 4), the U-layer edges below 8 (bits 3 and 4 clear).
[[nodiscard]] constexpr EdgePlaces places_of_bytes(uint64_t x) {
    return {byte_bits(x >> 4), byte_bits(~((x >> 3) | (x >> 4))), byte_bits(x)};
}

// SLICE_OF_PLACES[places]: slice_of_places for every set of four places.
inline constexpr auto SLICE_OF_PLACES = [] {
    std::array<uint16_t, 1U << N_EDGE> t{};
    for (unsigned p = 0; p < t.size(); ++p)
        if (std::popcount(p) == 4) t[p] = static_cast<uint16_t>(slice_of_places(p));
    return t;
}();
// BITS_OF_NIBBLE[n]: the bits set in n (below 16), without the library
// call that std::popcount becomes on processors of the base instruction set.
inline constexpr std::array<uint8_t, 16> BITS_OF_NIBBLE{0, 1, 1, 2, 1, 2, 2, 3,
                                                        1, 2, 2, 3, 2, 3, 3, 4};
// FLIP_OF_FLIPPED[flipped & 0x7FF]: the flip coordinate, edge 0 its
// highest digit (the last edge's follows from the others).
inline constexpr auto FLIP_OF_FLIPPED = [] {
    std::array<uint16_t, 1U << (N_EDGE - 1)> t{};
    for (unsigned f = 0; f < t.size(); ++f)
        for (unsigned i = 0; i + 1 < N_EDGE; ++i)
            if ((f >> i) & 1U) t[f] |= static_cast<uint16_t>(1U << (N_EDGE - 2 - i));
    return t;
}();
// SQUEEZE[others][bits]: the bits of `bits` at the places set in
// `others`, moved together, for four places.
inline constexpr auto SQUEEZE = [] {
    std::array<std::array<uint8_t, 16>, 16> t{};
    for (unsigned o = 0; o < 16; ++o)
        for (unsigned b = 0; b < 16; ++b) {
            unsigned out = 0;
            unsigned k = 0;
            for (unsigned i = 0; i < 4; ++i)
                if ((o >> i) & 1U) out |= ((b >> i) & 1U) << k++;
            t[o][b] = static_cast<uint8_t>(out);
        }
    return t;
}();
// RANK_OF_FOUR[bits]: the rank of four places among eight (0 to 69), the
// highest place first.
inline constexpr auto RANK_OF_FOUR = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned rank = 0;
        int found = 0;
        for (int j = 7; j >= 0; --j)
            if ((b >> j) & 1U) rank += static_cast<unsigned>(Cnk(7 - j, ++found));
        t[b] = static_cast<uint8_t>(rank);
    }
    return t;
}();
}  // namespace cubies_detail

[[nodiscard]] inline EdgePlaces edge_places(const std::array<uint8_t, N_EDGE>& edge) {
    uint64_t low = 0;
    uint32_t high = 0;
    std::memcpy(&low, edge.data(), sizeof low);
    std::memcpy(&high, edge.data() + sizeof low, sizeof high);
    const EdgePlaces a = cubies_detail::places_of_bytes(low);
    const EdgePlaces b = cubies_detail::places_of_bytes(high);
    constexpr unsigned HIGH = 0xFU;  // the four places of `high`
    return {a.middle | (b.middle & HIGH) << 8, a.up | (b.up & HIGH) << 8,
            a.flipped | (b.flipped & HIGH) << 8};
}

[[nodiscard]] inline int slice_of(const EdgePlaces& p) {
    return cubies_detail::SLICE_OF_PLACES[p.middle];
}
[[nodiscard]] inline int flip_of(const EdgePlaces& p) {
    return cubies_detail::FLIP_OF_FLIPPED[p.flipped & ((1U << (N_EDGE - 1)) - 1)];
}
// The places of the middle-layer edges and, numbered among the eight
// others, those of the U-layer edges: slice * 70 + their rank.
[[nodiscard]] inline uint32_t layers_of(const EdgePlaces& p) {
    using cubies_detail::SQUEEZE;
    const unsigned others = ~p.middle;
    unsigned among = 0;
    unsigned k = 0;
    for (unsigned nibble = 0; nibble < 3; ++nibble) {
        const unsigned o = (others >> (4 * nibble)) & 0xFU;
        among |= unsigned{SQUEEZE[o][(p.up >> (4 * nibble)) & 0xFU]} << k;
        k += cubies_detail::BITS_OF_NIBBLE[o];
    }
    return static_cast<uint32_t>(slice_of(p)) * 70 + cubies_detail::RANK_OF_FOUR[among & 0xFFU];
}

[[nodiscard]] inline int twist_of(const std::array<uint8_t, N_CORNER>& corner) {
    int twist = 0;
    for (std::size_t i = 0; i + 1 < N_CORNER; ++i) twist = 3 * twist + corner[i] % 3;
    return twist;
}

[[nodiscard]] inline PhaseOneCoordinates coordinates_of(const Cubies& q) {
    const EdgePlaces p = edge_places(q.edge);
    return {flip_of(p), twist_of(q.corner), slice_of(p)};
}

}  // namespace kelvaro

/*
 * Draws uniform cubes: uniform_below turns generator words into unbiased numbers, and random_cube
 * spends them on corners, edges, twist and flip in that order, which decides the cube a seed
 * gives.
 */
#include "random_cube.h"

#include "coordinates.h"
#include "cubiecube.h"
#include "facecube.h"

namespace kelvaro {

uint64_t uniform_below(std::mt19937_64& g, uint64_t n) {
    // 2^64 mod n in 64-bit arithmetic; values below it would favour small results.
    const uint64_t reject_below = (0 - n) % n;
    uint64_t x = g();
    while (x < reject_below) x = g();
    return x % n;
}

std::string random_cube(std::mt19937_64& g) {
    cubiecube_t cube = get_cubiecube();
    // On a mismatch both are redrawn; half of the pairs match in parity.
    do {
        const auto corners = static_cast<int32_t>(uniform_below(g, N_URFtoDLB));
        const auto edges = static_cast<int32_t>(uniform_below(g, N_URtoBR));
        setURFtoDLB(cube, corners);
        setURtoBR(cube, edges);
    } while (cornerParity(cube) != edgeParity(cube));
    setTwist(cube, static_cast<int16_t>(uniform_below(g, N_TWIST)));
    setFlip(cube, static_cast<int16_t>(uniform_below(g, N_FLIP)));
    return to_String(toFaceCube(cube));
}

}  // namespace kelvaro

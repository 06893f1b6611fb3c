/*
 * Composes, inverts and validates cubes held as permutation and orientation arrays. Products
 * overwrite their first operand, and the corner and edge halves touch separate arrays, so either
 * can be used alone. The parity and permutation helpers serve the validity test, which compares
 * parities only after both arrays have proved to be permutations. No function here keeps state
 * between calls.
 */
#include "cubiecube.h"

namespace kelvaro {

namespace {

constexpr int kCornerTwists = 3;
constexpr int kEdgeFlips = 2;

// Number of inversions of p, mod 2.
template <std::size_t N>
int permutationParity(const std::array<int32_t, N>& p) {
    // A U turn puts corners 3, 0, 1, 2 first, which makes three inversions and so parity 1.
    int s = 0;
    for (std::size_t i = N - 1; i > 0; --i)
        for (std::size_t j = 0; j < i; ++j)
            if (p[j] > p[i]) ++s;
    return s % 2;
}

// True when every value 0..N-1 occurs exactly once in p.
template <std::size_t N>
bool isPermutation(const std::array<int32_t, N>& p) {
    std::array<int, N> count{};
    for (const int32_t v : p) {
        // The range test must come first because v is used as an index just below.
        if (v < 0 || v >= static_cast<int32_t>(N)) return false;
        ++count[v];
    }
    for (const int c : count)
        if (c != 1) return false;
    return true;
}

}  // namespace

cubiecube_t get_cubiecube() {
    return cubiecube_t{cp, co, ep, eo};
}

const std::array<cubiecube_t, N_FACE>& get_moveCube() {
    return moveCube;
}

void cornerMultiply(cubiecube_t& a, const cubiecube_t& b) {
    // Results are gathered in locals because a is still being read at other positions; this also
    // lets a and b be the same cube.
    std::array<int32_t, N_CORNER> perm;
    std::array<int8_t, N_CORNER> ori;
    for (int i = 0; i < N_CORNER; ++i) {
        const int32_t j = b.cp[i];
        perm[i] = a.cp[j];
        int o = a.co[j] + b.co[i];
        // Two orientations of 0..2 add up to at most 4, so one subtraction is enough: 2 + 2 gives
        // 1.
        if (o >= kCornerTwists) o -= kCornerTwists;
        ori[i] = static_cast<int8_t>(o);
    }
    a.cp = perm;
    a.co = ori;
}

void edgeMultiply(cubiecube_t& a, const cubiecube_t& b) {
    std::array<int32_t, N_EDGE> perm;
    std::array<int8_t, N_EDGE> ori;
    for (int i = 0; i < N_EDGE; ++i) {
        const int32_t j = b.ep[i];
        perm[i] = a.ep[j];
        ori[i] = static_cast<int8_t>((a.eo[j] + b.eo[i]) % kEdgeFlips);
    }
    a.ep = perm;
    a.eo = ori;
}

void multiply(cubiecube_t& a, const cubiecube_t& b) {
    cornerMultiply(a, b);
    edgeMultiply(a, b);
}

// src and dst must be different objects, since dst is written while src is still being read. Each
// permutation is inverted before the orientations, which look up their source position through it.
void invCubieCube(const cubiecube_t& src, cubiecube_t& dst) {
    for (int i = 0; i < N_EDGE; ++i) dst.ep[src.ep[i]] = i;
    for (int i = 0; i < N_EDGE; ++i) dst.eo[i] = src.eo[dst.ep[i]];
    for (int i = 0; i < N_CORNER; ++i) dst.cp[src.cp[i]] = i;
    for (int i = 0; i < N_CORNER; ++i) {
        const int o = src.co[dst.cp[i]];
        // A twist is undone by its complement, 1 by 2; the outer modulo keeps 0 from becoming 3.
        dst.co[i] = static_cast<int8_t>((kCornerTwists - o) % kCornerTwists);
    }
}

int cornerParity(const cubiecube_t& x) {
    return permutationParity(x.cp);
}

int edgeParity(const cubiecube_t& x) {
    return permutationParity(x.ep);
}

int verify(const cubiecube_t& x) {
    if (!isPermutation(x.ep)) return VERIFY_EDGE_COUNT;
    int flips = 0;
    for (const int8_t o : x.eo) flips += o;
    if (flips % kEdgeFlips != 0) return VERIFY_EDGE_FLIP;
    if (!isPermutation(x.cp)) return VERIFY_CORNER_COUNT;
    int twists = 0;
    for (const int8_t o : x.co) twists += o;
    if (twists % kCornerTwists != 0) return VERIFY_CORNER_TWIST;
    // A quarter turn cycles four corners and four edges, flipping both parities together, so
    // reachable cubes have equal ones.
    if (edgeParity(x) != cornerParity(x)) return VERIFY_PARITY;
    return VERIFY_OK;
}

}  // namespace kelvaro

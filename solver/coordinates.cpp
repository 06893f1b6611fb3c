// Coordinates of a cubie cube: orientation numbers and permutation numbers of
// fixed sets of cubies. A permutation coordinate is m! * a + b, where a ranks
// which positions the m tracked cubies occupy and b ranks their order there.
#include <array>

#include "coordinates.h"
#include "cubiecube.h"

namespace kelvaro {

namespace {

constexpr int32_t kCornerTwists = 3;
constexpr int32_t kEdgeFlips = 2;

constexpr int32_t factorial(int32_t n) {
    return n <= 1 ? 1 : n * factorial(n - 1);
}

// The order part b of a permutation coordinate. `list` holds the m tracked
// cubies in ascending order of their positions; the tracked cubie of natural
// index j is first + j. Rotates `list` into natural order on the way.
template <int M>
int32_t orderRank(std::array<int32_t, M>& list, int32_t first) {
    int32_t b = 0;
    for (int32_t j = M - 1; j > 0; --j) {
        int32_t k = 0;
        while (list[j] != first + j) {
            rotateLeft_edge(list.data(), 0, j);
            ++k;
        }
        b = (j + 1) * b + k;
    }
    return b;
}

// Inverse of orderRank: the m tracked cubies first .. first + m - 1, in the
// order that `b` stands for.
template <int M>
std::array<int32_t, M> orderUnrank(int32_t b, int32_t first) {
    std::array<int32_t, M> list;
    for (int32_t j = 0; j < M; ++j) list[j] = first + j;
    for (int32_t j = 1; j < M; ++j) {
        int32_t k = b % (j + 1);
        b /= j + 1;
        while (k-- > 0) rotateRight_edge(list.data(), 0, j);
    }
    return list;
}

// Getter for the coordinates whose positions are ranked scanning upwards:
// tracked cubies first .. first + M - 1 of array `arr`.
template <int M, std::size_t N>
int32_t getUpward(const std::array<int32_t, N>& arr, int32_t first) {
    std::array<int32_t, M> list{};
    int32_t a = 0;
    int32_t x = 0;
    for (int32_t j = 0; j < static_cast<int32_t>(N) && x < M; ++j) {
        const int32_t c = arr[j];
        if (c >= first && c < first + M) {
            a += Cnk(j, x + 1);
            list[x++] = c;
        }
    }
    return factorial(M) * a + orderRank<M>(list, first);
}

// Setter matching getUpward. Untracked positions get `filler`, and then, in
// ascending order, the cubies of `rest` (none when rest is empty).
template <int M, std::size_t N, std::size_t R>
void setUpward(std::array<int32_t, N>& arr, int32_t value, int32_t first, int32_t filler,
               const std::array<int32_t, R>& rest) {
    int32_t a = value / factorial(M);
    const std::array<int32_t, M> list = orderUnrank<M>(value % factorial(M), first);
    arr.fill(filler);
    int32_t x = M - 1;
    for (int32_t j = static_cast<int32_t>(N) - 1; j >= 0 && x >= 0; --j) {
        const int32_t c = Cnk(j, x + 1);
        if (c <= a) {
            arr[j] = list[x];
            a -= c;
            --x;
        }
    }
    std::size_t r = 0;
    for (std::size_t j = 0; j < N && r < R; ++j)
        if (arr[j] == filler) arr[j] = rest[r++];
}

// The full permutation rank of `arr` (0 .. N! - 1).
template <std::size_t N>
int32_t getPermutation(const std::array<int32_t, N>& arr) {
    std::array<int32_t, N> list = arr;
    int32_t b = 0;
    for (int32_t j = static_cast<int32_t>(N) - 1; j > 0; --j) {
        int32_t k = 0;
        while (list[j] != j) {
            rotateLeft_edge(list.data(), 0, j);
            ++k;
        }
        b = (j + 1) * b + k;
    }
    return b;
}

template <std::size_t N>
void setPermutation(std::array<int32_t, N>& arr, int32_t value) {
    for (int32_t j = 0; j < static_cast<int32_t>(N); ++j) arr[j] = j;
    for (int32_t j = 1; j < static_cast<int32_t>(N); ++j) {
        int32_t k = value % (j + 1);
        value /= j + 1;
        while (k-- > 0) rotateRight_edge(arr.data(), 0, j);
    }
}

constexpr int kSliceEdges = 4;     // FR, FL, BL, BR
constexpr int kSixCubies = 6;      // URFtoDLF, URtoDF
constexpr int kThreeEdges = 3;     // URtoUL, UBtoDF
constexpr int32_t kLastEdge = BR;  // highest edge position

constexpr std::array<int32_t, 0> kNoRest{};
constexpr std::array<int32_t, 2> kURFtoDLFRest{DBL, DRB};
constexpr std::array<int32_t, 6> kURtoDFRest{DL, DB, FR, FL, BL, BR};
constexpr std::array<int32_t, 8> kFRtoBRRest{UR, UF, UL, UB, DR, DF, DL, DB};

}  // namespace

// ---- Rotations of arr[l..r] (l < r) ----

void rotateLeft_corner(int32_t* arr, int32_t l, int32_t r) {
    const int32_t temp = arr[l];
    for (int32_t i = l; i < r; ++i) arr[i] = arr[i + 1];
    arr[r] = temp;
}

void rotateRight_corner(int32_t* arr, int32_t l, int32_t r) {
    const int32_t temp = arr[r];
    for (int32_t i = r; i > l; --i) arr[i] = arr[i - 1];
    arr[l] = temp;
}

void rotateLeft_edge(int32_t* arr, int32_t l, int32_t r) {
    rotateLeft_corner(arr, l, r);
}

void rotateRight_edge(int32_t* arr, int32_t l, int32_t r) {
    rotateRight_corner(arr, l, r);
}

// ---- Orientations ----

int16_t getTwist(const cubiecube_t& cube) {
    int32_t t = 0;
    for (int i = URF; i < DRB; ++i) t = kCornerTwists * t + cube.co[i];
    return static_cast<int16_t>(t);
}

void setTwist(cubiecube_t& cube, int16_t twist) {
    int32_t t = twist;
    int32_t s = 0;
    for (int i = DRB - 1; i >= URF; --i) {
        cube.co[i] = static_cast<int8_t>(t % kCornerTwists);
        s += cube.co[i];
        t /= kCornerTwists;
    }
    cube.co[DRB] = static_cast<int8_t>((kCornerTwists - s % kCornerTwists) % kCornerTwists);
}

int16_t getFlip(const cubiecube_t& cube) {
    int32_t f = 0;
    for (int i = UR; i < BR; ++i) f = kEdgeFlips * f + cube.eo[i];
    return static_cast<int16_t>(f);
}

void setFlip(cubiecube_t& cube, int16_t flip) {
    int32_t f = flip;
    int32_t s = 0;
    for (int i = BR - 1; i >= UR; --i) {
        cube.eo[i] = static_cast<int8_t>(f % kEdgeFlips);
        s += cube.eo[i];
        f /= kEdgeFlips;
    }
    cube.eo[BR] = static_cast<int8_t>(s % kEdgeFlips);
}

// ---- Middle-layer edges FR, FL, BL, BR: positions ranked from BR downwards ----

int16_t getFRtoBR(const cubiecube_t& cube) {
    std::array<int32_t, kSliceEdges> list{};
    int32_t a = 0;
    int32_t x = 0;
    for (int32_t j = kLastEdge; j >= 0 && x < kSliceEdges; --j) {
        const int32_t c = cube.ep[j];
        if (c >= FR) {
            a += Cnk(kLastEdge - j, x + 1);
            list[kSliceEdges - 1 - x] = c;
            ++x;
        }
    }
    return static_cast<int16_t>(N_SLICE_ORDER * a + orderRank<kSliceEdges>(list, FR));
}

void setFRtoBR(cubiecube_t& cube, int16_t idx) {
    int32_t a = idx / N_SLICE_ORDER;
    const auto list = orderUnrank<kSliceEdges>(idx % N_SLICE_ORDER, FR);
    cube.ep.fill(DB);
    int32_t x = kSliceEdges - 1;
    for (int32_t j = 0; j <= kLastEdge && x >= 0; ++j) {
        const int32_t c = Cnk(kLastEdge - j, x + 1);
        if (c <= a) {
            cube.ep[j] = list[kSliceEdges - 1 - x];
            a -= c;
            --x;
        }
    }
    std::size_t r = 0;
    for (int32_t j = 0; j <= kLastEdge && r < kFRtoBRRest.size(); ++j)
        if (cube.ep[j] == DB) cube.ep[j] = kFRtoBRRest[r++];
}

// ---- Corners URF .. DLF, edges UR .. DF, UR .. UL and UB .. DF ----

int16_t getURFtoDLF(const cubiecube_t& cube) {
    return static_cast<int16_t>(getUpward<kSixCubies>(cube.cp, URF));
}

void setURFtoDLF(cubiecube_t& cube, int16_t idx) {
    setUpward<kSixCubies>(cube.cp, idx, URF, DRB, kURFtoDLFRest);
}

int32_t getURtoDF(const cubiecube_t& cube) {
    return getUpward<kSixCubies>(cube.ep, UR);
}

void setURtoDF(cubiecube_t& cube, int32_t idx) {
    setUpward<kSixCubies>(cube.ep, idx, UR, BR, kURtoDFRest);
}

int16_t getURtoUL(const cubiecube_t& cube) {
    return static_cast<int16_t>(getUpward<kThreeEdges>(cube.ep, UR));
}

void setURtoUL(cubiecube_t& cube, int16_t idx) {
    setUpward<kThreeEdges>(cube.ep, idx, UR, BR, kNoRest);
}

int16_t getUBtoDF(const cubiecube_t& cube) {
    return static_cast<int16_t>(getUpward<kThreeEdges>(cube.ep, UB));
}

void setUBtoDF(cubiecube_t& cube, int16_t idx) {
    setUpward<kThreeEdges>(cube.ep, idx, UB, BR, kNoRest);
}

// ---- Full permutations ----

int32_t getURFtoDLB(const cubiecube_t& cube) {
    return getPermutation(cube.cp);
}

void setURFtoDLB(cubiecube_t& cube, int32_t idx) {
    setPermutation(cube.cp, idx);
}

int32_t getURtoBR(const cubiecube_t& cube) {
    return getPermutation(cube.ep);
}

void setURtoBR(cubiecube_t& cube, int32_t idx) {
    setPermutation(cube.ep, idx);
}

// Merges the positions of UR, UF, UL (from URtoUL) with those of UB, DR, DF
// (from UBtoDF) in the U and D layers into one cube and reads its URtoDF.
// Returns -1 when both sets claim a common position.
int32_t getURtoDF_standalone(int16_t URtoUL, int16_t UBtoDF) {
    cubiecube_t a = get_cubiecube();
    cubiecube_t b = get_cubiecube();
    setURtoUL(a, URtoUL);
    setUBtoDF(b, UBtoDF);
    for (int j = UR; j <= DB; ++j) {
        if (a.ep[j] == BR) continue;
        if (b.ep[j] != BR) return -1;
        b.ep[j] = a.ep[j];
    }
    return getURtoDF(b);
}

}  // namespace kelvaro

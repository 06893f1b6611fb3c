// The integer coordinates of a cube that the solver works on: the corner
// twist, the edge flip, the positions and orders of groups of cubies, each
// read from a cubie cube and set into one, and the helpers they are built
// from.
#pragma once

#include <cstdint>

#include "cubiecube.h"

namespace kelvaro {

[[nodiscard]] constexpr int32_t Cnk(int32_t n, int32_t k) {
    if (n < k) return 0;
    int32_t s = k;
    int32_t l = n - k;
    if (k > n / 2) {
        s = n - k;
        l = k;
    }
    if (s == 0) return 1;
    int32_t r = 1;
    for (int32_t i = n; i > l; --i) r = r * i / (n - i + 1);
    return r;
}

void rotateLeft_corner(int32_t* arr, int32_t l, int32_t r);
void rotateRight_corner(int32_t* arr, int32_t l, int32_t r);
void rotateLeft_edge(int32_t* arr, int32_t l, int32_t r);
void rotateRight_edge(int32_t* arr, int32_t l, int32_t r);

[[nodiscard]] int16_t getTwist(const cubiecube_t& cube);
void setTwist(cubiecube_t& cube, int16_t twist);
[[nodiscard]] int16_t getFlip(const cubiecube_t& cube);
void setFlip(cubiecube_t& cube, int16_t flip);
[[nodiscard]] int16_t getFRtoBR(const cubiecube_t& cube);
void setFRtoBR(cubiecube_t& cube, int16_t idx);
[[nodiscard]] int16_t getURFtoDLF(const cubiecube_t& cube);
void setURFtoDLF(cubiecube_t& cube, int16_t idx);
[[nodiscard]] int32_t getURtoDF(const cubiecube_t& cube);
void setURtoDF(cubiecube_t& cube, int32_t idx);
[[nodiscard]] int16_t getURtoUL(const cubiecube_t& cube);
void setURtoUL(cubiecube_t& cube, int16_t idx);
[[nodiscard]] int16_t getUBtoDF(const cubiecube_t& cube);
void setUBtoDF(cubiecube_t& cube, int16_t idx);
[[nodiscard]] int32_t getURFtoDLB(const cubiecube_t& cube);
void setURFtoDLB(cubiecube_t& cube, int32_t idx);
[[nodiscard]] int32_t getURtoBR(const cubiecube_t& cube);
void setURtoBR(cubiecube_t& cube, int32_t idx);

// URtoDF of a cube whose UR, UF, UL stand as `URtoUL` says and whose UB, DR,
// DF stand as `UBtoDF` says (both 0..335), or -1 when they need a common
// position.
[[nodiscard]] int32_t getURtoDF_standalone(int16_t URtoUL, int16_t UBtoDF);

}  // namespace kelvaro

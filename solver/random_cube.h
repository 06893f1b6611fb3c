// Uniformly random reachable cubes as facelet strings, drawn the same way on
// every platform, so that a set of test cubes is named by its seed.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace kelvaro {

// A uniform draw from 0..n-1 (n >= 1): draws g() until the value is at least
// 2^64 mod n and returns it mod n.
[[nodiscard]] uint64_t uniform_below(std::mt19937_64& g, uint64_t n);

// A uniformly random cube reachable by face turns: a random corner and edge
// permutation of equal parity, then a random twist and flip.
[[nodiscard]] std::string random_cube(std::mt19937_64& g);

}  // namespace kelvaro

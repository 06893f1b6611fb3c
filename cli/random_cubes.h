// The random cubes of the command line: those of the solver library, so that
// `random`, `bench` and the benchmarks name the same cubes by a seed.
#pragma once

#include "solver/random_cube.h"

namespace kelvaro::cli {

using kelvaro::random_cube;
using kelvaro::uniform_below;

}  // namespace kelvaro::cli

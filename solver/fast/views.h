// The six views of a cube that the fast search looks at: the cube seen along
// each of its three axes, and its inverse seen along each. A view is the
// cube conjugated by a whole-cube rotation (and, for the last three, the
// inverse cube so conjugated); a solution of a view is carried back to the
// cube by conjugating each move back and, for an inverse view, inverting
// the sequence.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "solver/cube_defs.h"
#include "solver/cubiecube.h"

namespace kelvaro::fast {

inline constexpr int N_VIEWS = 6;
// Views 0, 1, 2 are the cube conjugated by 0, 1 and 2 thirds of a turn
// about its URF-DBL diagonal, and views 3, 4, 5 its inverse conjugated alike:
// a move U of view 1 is a move R of the cube, and one of view 2 a move F, so
// the phase-one subgroup of views 1 and 2 keeps the cube's R-L and F-B axis.
[[nodiscard]] constexpr bool is_inverse_view(int view) {
    return view >= N_VIEWS / 2;
}

// The cube of view `view` of `cube`.
[[nodiscard]] cubiecube_t view_cube(const cubiecube_t& cube, int view);

// The moves (indices 0..17) that solve the cube, from `moves` that solve its
// view `view`.
[[nodiscard]] std::vector<int> moves_from_view(const std::vector<int>& moves, int view);

}  // namespace kelvaro::fast

#include "views.h"

#include <algorithm>

#include "solver/accel/symmetry.h"
#include "solver/moves.h"

namespace kelvaro::fast {

namespace {

constexpr int N_TURNS = N_VIEWS / 2;

// The rotations of the views, as facelet motions, with their inverses, and
// for each rotation the move of the cube that each move of the view is.
struct Rotations {
    std::array<FaceletArrangement, N_TURNS> motion{};
    std::array<FaceletArrangement, N_TURNS> inverse{};
    std::array<std::array<int, N_MOVE>, N_TURNS> cubeMove{};
};

const Rotations& rotations() {
    static const Rotations r = [] {
        Rotations out;
        const FaceletArrangement& turn = diagonal_turn_arrangement();
        out.motion = {arrangement_product(turn, inverse_arrangement(turn)), turn,
                      arrangement_product(turn, turn)};
        for (std::size_t k = 0; k < N_TURNS; ++k)
            out.inverse[k] = inverse_arrangement(out.motion[k]);
        // A view V = S C S^-1 solved by m1 m2 ... gives C solved by
        // (S^-1 m1 S) (S^-1 m2 S) ..., and each S^-1 m S is a move.
        std::array<cubiecube_t, N_MOVE> moveCubes{};
        for (int m = 0; m < N_MOVE; ++m)
            moveCubes[static_cast<std::size_t>(m)] = apply_moves(std::array{m});
        for (std::size_t k = 0; k < N_TURNS; ++k)
            for (std::size_t m = 0; m < N_MOVE; ++m) {
                const cubiecube_t back =
                    conjugate_by_motion(moveCubes[m], out.inverse[k], out.motion[k]);
                out.cubeMove[k][m] = static_cast<int>(
                    std::find(moveCubes.begin(), moveCubes.end(), back) - moveCubes.begin());
            }
        return out;
    }();
    return r;
}

}  // namespace

cubiecube_t view_cube(const cubiecube_t& cube, int view) {
    const Rotations& r = rotations();
    const auto k = static_cast<std::size_t>(view % N_TURNS);
    cubiecube_t seen = cube;
    if (is_inverse_view(view)) invCubieCube(cube, seen);
    return k == 0 ? seen : conjugate_by_motion(seen, r.motion[k], r.inverse[k]);
}

std::vector<int> moves_from_view(const std::vector<int>& moves, int view) {
    const std::array<int, N_MOVE>& cubeMove =
        rotations().cubeMove[static_cast<std::size_t>(view % N_TURNS)];
    std::vector<int> out;
    out.reserve(moves.size());
    for (const int m : moves) out.push_back(cubeMove[static_cast<std::size_t>(m)]);
    if (is_inverse_view(view)) {
        std::reverse(out.begin(), out.end());
        for (int& m : out) m = inverse_move(m);
    }
    return out;
}

}  // namespace kelvaro::fast

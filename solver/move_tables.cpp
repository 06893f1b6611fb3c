#include "move_tables.h"
#include "coordinates.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace kelvaro {

namespace {

// Rows of a move table built by one slice.
constexpr int kRowsPerSlice = 64;
// Rows of the merge table built by one slice.
constexpr int kMergeRowsPerSlice = 4;

// One coordinate as the move-table generation sees it: its setter, its
// getter and the half of the product (corners or edges) that moves it.
struct MoveCoordinate {
    void (*set)(cubiecube_t&, int32_t);
    int32_t (*get)(const cubiecube_t&);
    void (*multiply)(cubiecube_t&, const cubiecube_t&);
};

// The move-table view of a coordinate with the given setter and getter.
template <typename Value, void (*Set)(cubiecube_t&, Value), Value (*Get)(const cubiecube_t&)>
MoveCoordinate coordinate(void (*multiply)(cubiecube_t&, const cubiecube_t&)) {
    return {[](cubiecube_t& c, int32_t v) { Set(c, static_cast<Value>(v)); },
            [](const cubiecube_t& c) -> int32_t { return Get(c); }, multiply};
}

using RowFill = std::function<void(int first, int last)>;

// A build whose steps each call their fill on slices of rows; step k + 1
// starts once every slice of step k has run.
TableBuild row_steps(int rows, int rowsPerSlice, std::vector<RowFill> steps) {
    auto next = std::make_shared<std::size_t>(0);
    auto fills = std::make_shared<std::vector<RowFill>>(std::move(steps));
    const int slices = (rows + rowsPerSlice - 1) / rowsPerSlice;
    return {[next, fills, slices]() -> std::size_t {
                if (*next == fills->size()) return 0;
                ++*next;
                return static_cast<std::size_t>(slices);
            },
            [next, fills, rows, rowsPerSlice](std::size_t slice) {
                const int first = static_cast<int>(slice) * rowsPerSlice;
                (*fills)[*next - 1](first, std::min(rows, first + rowsPerSlice));
            }};
}

// Fills table[x * 18 + m] for every row x and move m with the cube model.
// Each slice of rows uses one working cube: the setter rewrites the part of
// the cube that the coordinate lives in, and the fourth quarter turn of each
// axis brings the cube back to its state before that axis.
RowFill all_moves(std::span<int16_t> table, MoveCoordinate coord) {
    const std::array<cubiecube_t, N_FACE>* moves = &get_moveCube();
    return [table, coord, moves](int first, int last) {
        cubiecube_t cube = get_cubiecube();
        for (int x = first; x < last; ++x) {
            coord.set(cube, x);
            int16_t* row = table.data() + static_cast<std::ptrdiff_t>(x) * N_MOVE;
            for (int axis = 0; axis < N_FACE; ++axis) {
                for (int power = 0; power < N_POWER; ++power) {
                    coord.multiply(cube, (*moves)[axis]);
                    // URtoDF rows keep only the low 16 bits of values outside them.
                    row[N_POWER * axis + power] = static_cast<int16_t>(coord.get(cube));
                }
                coord.multiply(cube, (*moves)[axis]);
            }
        }
    };
}

// Fills the quarter-turn entries (power 1) with the cube model.
RowFill quarter_turns(std::span<int16_t> table, MoveCoordinate coord) {
    const std::array<cubiecube_t, N_FACE>* moves = &get_moveCube();
    return [table, coord, moves](int first, int last) {
        cubiecube_t cube = get_cubiecube();
        for (int x = first; x < last; ++x) {
            coord.set(cube, x);
            int16_t* row = table.data() + static_cast<std::ptrdiff_t>(x) * N_MOVE;
            for (int axis = 0; axis < N_FACE; ++axis) {
                cubiecube_t turned = cube;
                coord.multiply(turned, (*moves)[axis]);
                row[N_POWER * axis] = static_cast<int16_t>(coord.get(turned));
            }
        }
    };
}

// Fills powers 2 and 3 by following the quarter turns through the table,
// which holds for a coordinate whose every value is a row.
RowFill further_powers(std::span<int16_t> table) {
    return [table](int first, int last) {
        for (int x = first; x < last; ++x) {
            int16_t* row = table.data() + static_cast<std::ptrdiff_t>(x) * N_MOVE;
            for (int axis = 0; axis < N_FACE; ++axis) {
                const int m = N_POWER * axis;
                row[m + 1] = table[static_cast<std::size_t>(row[m] * N_MOVE + m)];
                row[m + 2] = table[static_cast<std::size_t>(row[m + 1] * N_MOVE + m)];
            }
        }
    };
}

// A move table whose entries are all rows of it: quarter turns from the cube
// model, then the other powers from the table.
TableBuild closed_move_table(std::span<int16_t> table, MoveCoordinate coord) {
    return row_steps(static_cast<int>(table.size() / N_MOVE), kRowsPerSlice,
                     {quarter_turns(table, coord), further_powers(table)});
}

}  // namespace

TableBuild build_twistMove(SolverTables& t) {
    return closed_move_table(t.twistMove, coordinate<int16_t, setTwist, getTwist>(cornerMultiply));
}

TableBuild build_flipMove(SolverTables& t) {
    return closed_move_table(t.flipMove, coordinate<int16_t, setFlip, getFlip>(edgeMultiply));
}

TableBuild build_FRtoBR_Move(SolverTables& t) {
    return closed_move_table(t.FRtoBR_Move,
                             coordinate<int16_t, setFRtoBR, getFRtoBR>(edgeMultiply));
}

TableBuild build_URFtoDLF_Move(SolverTables& t) {
    return closed_move_table(t.URFtoDLF_Move,
                             coordinate<int16_t, setURFtoDLF, getURFtoDLF>(cornerMultiply));
}

TableBuild build_URtoDF_Move(SolverTables& t) {
    // Moves outside the phase-two set lead out of the rows, so every entry
    // comes from the cube model.
    return row_steps(
        N_URtoDF, kRowsPerSlice,
        {all_moves(t.URtoDF_Move, coordinate<int32_t, setURtoDF, getURtoDF>(edgeMultiply))});
}

TableBuild build_URtoUL_Move(SolverTables& t) {
    return closed_move_table(t.URtoUL_Move,
                             coordinate<int16_t, setURtoUL, getURtoUL>(edgeMultiply));
}

TableBuild build_UBtoDF_Move(SolverTables& t) {
    return closed_move_table(t.UBtoDF_Move,
                             coordinate<int16_t, setUBtoDF, getUBtoDF>(edgeMultiply));
}

// Entry u * 336 + d is the URtoDF value that URtoUL = u and UBtoDF = d put
// together, or -1 when they claim a common position.
TableBuild build_MergeURtoULandUBtoDF(SolverTables& t) {
    int16_t* merge = t.MergeURtoULandUBtoDF.data();
    return row_steps(N_MERGE, kMergeRowsPerSlice, {[merge](int first, int last) {
                         for (int u = first; u < last; ++u)
                             for (int d = 0; d < N_MERGE; ++d)
                                 merge[u * N_MERGE + d] = static_cast<int16_t>(getURtoDF_standalone(
                                     static_cast<int16_t>(u), static_cast<int16_t>(d)));
                     }});
}

}  // namespace kelvaro

#include "move_tables.h"

#include <algorithm>
#include <memory>
#include <span>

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

// A build of one step whose slices call fill(first, last) on row ranges.
template <typename Fill>
TableBuild single_step(int rows, int rowsPerSlice, Fill fill) {
    auto stepped = std::make_shared<bool>(false);
    const int slices = (rows + rowsPerSlice - 1) / rowsPerSlice;
    return {[stepped, slices]() -> std::size_t {
                if (*stepped) return 0;
                *stepped = true;
                return static_cast<std::size_t>(slices);
            },
            [rows, rowsPerSlice, fill](std::size_t slice) {
                const int first = static_cast<int>(slice) * rowsPerSlice;
                fill(first, std::min(rows, first + rowsPerSlice));
            }};
}

// Fills table[x * 18 + m] for every row x and move m. Each slice of rows uses
// one working cube: the setter rewrites the part of the cube that the
// coordinate lives in, and the fourth quarter turn of each axis brings the
// cube back to its state before that axis.
TableBuild move_table_build(std::span<int16_t> table, MoveCoordinate coord) {
    const std::array<cubiecube_t, N_FACE>* moves = &get_moveCube();
    return single_step(
        static_cast<int>(table.size() / N_MOVE), kRowsPerSlice,
        [table, coord, moves](int first, int last) {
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
        });
}

}  // namespace

TableBuild build_twistMove(SolverTables& t) {
    return move_table_build(
        t.twistMove, {[](cubiecube_t& c, int32_t v) { setTwist(c, static_cast<int16_t>(v)); },
                      [](const cubiecube_t& c) -> int32_t { return getTwist(c); }, cornerMultiply});
}

TableBuild build_flipMove(SolverTables& t) {
    return move_table_build(
        t.flipMove, {[](cubiecube_t& c, int32_t v) { setFlip(c, static_cast<int16_t>(v)); },
                     [](const cubiecube_t& c) -> int32_t { return getFlip(c); }, edgeMultiply});
}

TableBuild build_FRtoBR_Move(SolverTables& t) {
    return move_table_build(
        t.FRtoBR_Move,
        {[](cubiecube_t& c, int32_t v) { setFRtoBR(c, static_cast<int16_t>(v)); },
         [](const cubiecube_t& c) -> int32_t { return getFRtoBR(c); }, edgeMultiply});
}

TableBuild build_URFtoDLF_Move(SolverTables& t) {
    return move_table_build(
        t.URFtoDLF_Move,
        {[](cubiecube_t& c, int32_t v) { setURFtoDLF(c, static_cast<int16_t>(v)); },
         [](const cubiecube_t& c) -> int32_t { return getURFtoDLF(c); }, cornerMultiply});
}

TableBuild build_URtoDF_Move(SolverTables& t) {
    return move_table_build(t.URtoDF_Move, {setURtoDF, getURtoDF, edgeMultiply});
}

TableBuild build_URtoUL_Move(SolverTables& t) {
    return move_table_build(
        t.URtoUL_Move,
        {[](cubiecube_t& c, int32_t v) { setURtoUL(c, static_cast<int16_t>(v)); },
         [](const cubiecube_t& c) -> int32_t { return getURtoUL(c); }, edgeMultiply});
}

TableBuild build_UBtoDF_Move(SolverTables& t) {
    return move_table_build(
        t.UBtoDF_Move,
        {[](cubiecube_t& c, int32_t v) { setUBtoDF(c, static_cast<int16_t>(v)); },
         [](const cubiecube_t& c) -> int32_t { return getUBtoDF(c); }, edgeMultiply});
}

// Entry u * 336 + d is the URtoDF value that URtoUL = u and UBtoDF = d put
// together, or -1 when they claim a common position.
TableBuild build_MergeURtoULandUBtoDF(SolverTables& t) {
    int16_t* merge = t.MergeURtoULandUBtoDF.data();
    return single_step(N_MERGE, kMergeRowsPerSlice, [merge](int first, int last) {
        for (int u = first; u < last; ++u)
            for (int d = 0; d < N_MERGE; ++d)
                merge[u * N_MERGE + d] = static_cast<int16_t>(
                    getURtoDF_standalone(static_cast<int16_t>(u), static_cast<int16_t>(d)));
    });
}

}  // namespace kelvaro

#include "move_tables.h"

#include <algorithm>
#include <span>

namespace kelvaro {

namespace {

// Rows of a move table built by one call of a worker.
constexpr int kRowsPerSlice = 64;

// One coordinate as the move-table generation sees it: its setter, its
// getter and the half of the product (corners or edges) that moves it.
struct MoveCoordinate {
    void (*set)(cubiecube_t&, int32_t);
    int32_t (*get)(const cubiecube_t&);
    void (*multiply)(cubiecube_t&, const cubiecube_t&);
};

// Fills table[x * 18 + m] for every row x and move m. Each slice of rows uses
// one working cube: the setter rewrites the part of the cube that the
// coordinate lives in, and the fourth quarter turn of each axis brings the
// cube back to its state before that axis.
void generate_move_table(std::span<int16_t> table, const MoveCoordinate& coord,
                         TableWorkers& workers) {
    const int rows = static_cast<int>(table.size() / N_MOVE);
    const int slices = (rows + kRowsPerSlice - 1) / kRowsPerSlice;
    const std::array<cubiecube_t, N_FACE>& moves = get_moveCube();
    workers.parallel_for(static_cast<std::size_t>(slices), [&](std::size_t slice) {
        const int first = static_cast<int>(slice) * kRowsPerSlice;
        const int last = std::min(rows, first + kRowsPerSlice);
        cubiecube_t cube = get_cubiecube();
        for (int x = first; x < last; ++x) {
            coord.set(cube, x);
            int16_t* row = table.data() + static_cast<std::ptrdiff_t>(x) * N_MOVE;
            for (int axis = 0; axis < N_FACE; ++axis) {
                for (int power = 0; power < N_POWER; ++power) {
                    coord.multiply(cube, moves[axis]);
                    // URtoDF rows keep only the low 16 bits of values outside them.
                    row[N_POWER * axis + power] = static_cast<int16_t>(coord.get(cube));
                }
                coord.multiply(cube, moves[axis]);
            }
        }
    });
}

}  // namespace

void generate_twistMove(SolverTables& t, TableWorkers& workers) {
    generate_move_table(
        t.twistMove,
        {[](cubiecube_t& c, int32_t v) { setTwist(c, static_cast<int16_t>(v)); },
         [](const cubiecube_t& c) -> int32_t { return getTwist(c); }, cornerMultiply},
        workers);
}

void generate_flipMove(SolverTables& t, TableWorkers& workers) {
    generate_move_table(t.flipMove,
                        {[](cubiecube_t& c, int32_t v) { setFlip(c, static_cast<int16_t>(v)); },
                         [](const cubiecube_t& c) -> int32_t { return getFlip(c); }, edgeMultiply},
                        workers);
}

void generate_FRtoBR_Move(SolverTables& t, TableWorkers& workers) {
    generate_move_table(
        t.FRtoBR_Move,
        {[](cubiecube_t& c, int32_t v) { setFRtoBR(c, static_cast<int16_t>(v)); },
         [](const cubiecube_t& c) -> int32_t { return getFRtoBR(c); }, edgeMultiply},
        workers);
}

void generate_URFtoDLF_Move(SolverTables& t, TableWorkers& workers) {
    generate_move_table(
        t.URFtoDLF_Move,
        {[](cubiecube_t& c, int32_t v) { setURFtoDLF(c, static_cast<int16_t>(v)); },
         [](const cubiecube_t& c) -> int32_t { return getURFtoDLF(c); }, cornerMultiply},
        workers);
}

void generate_URtoDF_Move(SolverTables& t, TableWorkers& workers) {
    generate_move_table(t.URtoDF_Move, {setURtoDF, getURtoDF, edgeMultiply}, workers);
}

void generate_URtoUL_Move(SolverTables& t, TableWorkers& workers) {
    generate_move_table(
        t.URtoUL_Move,
        {[](cubiecube_t& c, int32_t v) { setURtoUL(c, static_cast<int16_t>(v)); },
         [](const cubiecube_t& c) -> int32_t { return getURtoUL(c); }, edgeMultiply},
        workers);
}

void generate_UBtoDF_Move(SolverTables& t, TableWorkers& workers) {
    generate_move_table(
        t.UBtoDF_Move,
        {[](cubiecube_t& c, int32_t v) { setUBtoDF(c, static_cast<int16_t>(v)); },
         [](const cubiecube_t& c) -> int32_t { return getUBtoDF(c); }, edgeMultiply},
        workers);
}

// Entry u * 336 + d is the URtoDF value that URtoUL = u and UBtoDF = d put
// together, or -1 when they claim a common position.
void generate_MergeURtoULandUBtoDF(SolverTables& t, TableWorkers& workers) {
    workers.parallel_for(N_MERGE, [&](std::size_t u) {
        int16_t* row = t.MergeURtoULandUBtoDF.data() + u * N_MERGE;
        for (int d = 0; d < N_MERGE; ++d)
            row[d] = static_cast<int16_t>(
                getURtoDF_standalone(static_cast<int16_t>(u), static_cast<int16_t>(d)));
    });
}

}  // namespace kelvaro

// Phase two: from a cube in the subgroup <U, D, R2, F2, L2, B2>, the shortest
// continuation of at most ten moves of that subgroup that solves it.

#include <algorithm>

#include "accel/accel_tables.h"
#include "coordcube.h"
#include "search.h"
#include "search_internal.h"
#include "search_tables.h"

namespace kelvaro {

namespace {

// Depth-first search for a continuation of exactly the given number of moves
// or fewer, over the phase-two coordinates: corner = URFtoDLF, edge = URtoDF
// and sliceParity = 2 * FRtoBR + parity. Moves are tried in the order U, U2,
// U', R2, F2, D, D2, D', L2, B2 with the axis rule, and a cube is entered only
// while the moves left after it are at least its bound. The first solved cube
// reached ends the search, with its moves written into the record.
//
// Entering a cube can only matter if it is solved within the moves left.
// With one move left only the one cube that each move solves from can lead
// on, so the last two levels read no bound at all.
//
// With the acceleration tables a cube is also entered only while the moves
// left are at least its corner-and-edge distance: no cube left out can be
// solved in time, so the first solved cube reached stays the same.
class PhaseTwo {
  public:
    PhaseTwo(searchpath_t& path, const SearchTables& t, uint64_t& nodes,
             const AccelTables* accel = nullptr)
        : p_(path),
          t_(t),
          accel_(accel),
          nodes_(nodes),
          cornerTable_(t.cornerMod3.data()),
          edgeTable_(t.edgeMod3.data()) {}

    // Searches from level n with `left` moves to make at most; the cube there
    // has the exact distances `cornerDistance` in Slice_URFtoDLF_Parity_Prun
    // and `edgeDistance` in Slice_URtoDF_Parity_Prun.
    bool search(int32_t n, int corner, int edge, int sliceParity, int cornerDistance,
                int edgeDistance, int prev, int32_t left) {
        const MoveList<N_PHASE2_MOVE>& moves = PHASE2_MOVE_LISTS[static_cast<std::size_t>(prev)];
        if (left == 1) return last_move(n, corner, edge, sliceParity, moves);
        if (left == 2) return second_last_move(n, corner, edge, sliceParity, moves);

        // As in phase one: the corner table for every child, the edge table
        // for those that pass it, each round fetched ahead together.
        std::array<uint32_t, N_PHASE2_MOVE> cornerIndex;
        std::array<uint32_t, N_PHASE2_MOVE> edgeIndex;
        std::array<uint8_t, N_PHASE2_MOVE> cornerBound;
        std::array<uint8_t, N_PHASE2_MOVE> edgeBound;
        for (uint8_t i = 0; i < moves.count; ++i) {
            const int k = moves.items[i];
            const uint32_t sp = t_.sliceParityMove[slot(sliceParity, k)];
            cornerIndex[i] = N_SLICE_PARITY * uint32_t{t_.cornerMove[slot(corner, k)]} + sp;
            __builtin_prefetch(cornerTable_ + (cornerIndex[i] >> 2));
        }
        nodes_ += moves.count;
        const int32_t after = left - 1;
        uint32_t cornerFits = 0;
        for (uint8_t i = 0; i < moves.count; ++i) {
            const int c = next_distance(cornerDistance, mod3_entry(cornerTable_, cornerIndex[i]));
            cornerBound[i] = static_cast<uint8_t>(c);
            cornerFits |= static_cast<uint32_t>(c <= after) << i;
        }
        // The edge row is read only when some child needs it.
        for (uint32_t rest = cornerFits; rest != 0; rest &= rest - 1) {
            const auto i = static_cast<std::size_t>(__builtin_ctz(rest));
            edgeIndex[i] = N_SLICE_PARITY * uint32_t{t_.edgeMove[slot(edge, moves.items[i])]} +
                           cornerIndex[i] % N_SLICE_PARITY;
            __builtin_prefetch(edgeTable_ + (edgeIndex[i] >> 2));
        }
        uint32_t enter = 0;
        for (uint32_t rest = cornerFits; rest != 0; rest &= rest - 1) {
            const auto i = static_cast<std::size_t>(__builtin_ctz(rest));
            const int e = next_distance(edgeDistance, mod3_entry(edgeTable_, edgeIndex[i]));
            edgeBound[i] = static_cast<uint8_t>(e);
            enter |= static_cast<uint32_t>(e <= after) << i;
        }
        if (accel_ != nullptr) enter = accelerated_filter(cornerIndex, edgeIndex, enter, after);
        for (; enter != 0; enter &= enter - 1) {
            const auto i = static_cast<std::size_t>(__builtin_ctz(enter));
            const int boundCorner = cornerBound[i];
            const int boundEdge = edgeBound[i];
            const int k = moves.items[i];
            set_move(n, k);
            if (cornerIndex[i] == 0 && edgeIndex[i] == 0) return true;
            if (search(n + 1, static_cast<int>(cornerIndex[i] / N_SLICE_PARITY),
                       static_cast<int>(edgeIndex[i] / N_SLICE_PARITY),
                       static_cast<int>(cornerIndex[i] % N_SLICE_PARITY), boundCorner, boundEdge,
                       axis_of(k), after))
                return true;
        }
        return false;
    }

  private:
    // Of the children in `enter`, those whose corner-and-edge distance is at
    // most `after`.
    uint32_t accelerated_filter(const std::array<uint32_t, N_PHASE2_MOVE>& cornerIndex,
                                const std::array<uint32_t, N_PHASE2_MOVE>& edgeIndex,
                                uint32_t enter, int32_t after) const {
        const AccelTables& a = *accel_;
        const SymmetryTables& sym = *a.sym;
        std::array<uint32_t, N_PHASE2_MOVE> index;
        for (uint32_t rest = enter; rest != 0; rest &= rest - 1) {
            const auto i = static_cast<std::size_t>(__builtin_ctz(rest));
            const int corner = static_cast<int>(cornerIndex[i] / N_SLICE_PARITY);
            const int sp = static_cast<int>(cornerIndex[i] % N_SLICE_PARITY);
            const ClassSym c = sym.corner8Class[corner8_of(corner, sp % N_PARITY)];
            const uint32_t e = edge8_of(sym, static_cast<int>(edgeIndex[i] / N_SLICE_PARITY),
                                        sp / N_PARITY, sp % N_PARITY);
            index[i] = class_of(c) * uint32_t{N_EDGE8} +
                       sym.edge8Conj[N_SYM * e + static_cast<uint32_t>(sym_of(c))];
            __builtin_prefetch(a.phase2 + (index[i] >> 1));
        }
        uint32_t pass = 0;
        for (uint32_t rest = enter; rest != 0; rest &= rest - 1) {
            const auto i = static_cast<std::size_t>(__builtin_ctz(rest));
            pass |= static_cast<uint32_t>(getPruning(a.phase2, index[i]) <= after) << i;
        }
        return pass;
    }

    static constexpr std::size_t slot(int coord, int k) {
        return static_cast<std::size_t>(coord * N_PHASE2_MOVE + k);
    }
    static constexpr int axis_of(int k) {
        return PHASE2_MOVES[static_cast<std::size_t>(k)] / N_POWER;
    }

    void set_move(int32_t n, int k) {
        const int m = PHASE2_MOVES[static_cast<std::size_t>(k)];
        p_.axis[static_cast<std::size_t>(n)] = m / N_POWER;
        p_.power[static_cast<std::size_t>(n)] = m % N_POWER + 1;
    }

    // One move left: the first move that solves the cube.
    bool last_move(int32_t n, int corner, int edge, int sliceParity,
                   const MoveList<N_PHASE2_MOVE>& moves) {
        for (uint8_t i = 0; i < moves.count; ++i) {
            const int k = moves.items[i];
            const auto ki = static_cast<std::size_t>(k);
            ++nodes_;
            if (corner == t_.solveCorner[ki] && edge == t_.solveEdge[ki] &&
                sliceParity == t_.solveSliceParity[ki]) {
                set_move(n, k);
                return true;
            }
        }
        return false;
    }

    // Two moves left: a cube solved at once, or one that a move may solve.
    bool second_last_move(int32_t n, int corner, int edge, int sliceParity,
                          const MoveList<N_PHASE2_MOVE>& moves) {
        for (uint8_t i = 0; i < moves.count; ++i) {
            const int k = moves.items[i];
            ++nodes_;
            const int c = t_.cornerMove[slot(corner, k)];
            if (c != 0 && !t_.solveCornerAny[static_cast<std::size_t>(c)]) continue;
            const int e = t_.edgeMove[slot(edge, k)];
            const int sp = t_.sliceParityMove[slot(sliceParity, k)];
            if (c == 0 && e == 0 && sp == 0) {
                set_move(n, k);
                return true;
            }
            if (last_move(n + 1, c, e, sp,
                          PHASE2_MOVE_LISTS[static_cast<std::size_t>(axis_of(k))])) {
                set_move(n, k);
                return true;
            }
        }
        return false;
    }

    searchpath_t& p_;
    const SearchTables& t_;
    const AccelTables* accel_;
    uint64_t& nodes_;
    const uint8_t* cornerTable_;
    const uint8_t* edgeTable_;
};

}  // namespace

int32_t phase_two(searchpath_t& p, int32_t d, int32_t maxLength, const SearchTables& t,
                  uint64_t& nodes, Replayed& replayed, const AccelTables* accel, int32_t cap) {
    if (d < 0 || d > MAX_SEARCH_LEVEL) return -1;
    const SolverTables& tables = *t.source;
    // In 64 bits, and no lower than -1 (no room at all), so that the lowest
    // maxLength neither overflows nor wraps around.
    const auto limit = static_cast<int32_t>(std::max<int64_t>(
        -1, std::min<int64_t>({cap, int64_t{maxLength} - d, MAX_SEARCH_LEVEL - d})));
    const auto at = [](int32_t level) { return static_cast<std::size_t>(level); };
    const auto row = [](int32_t coord, int32_t m) {
        return static_cast<std::size_t>(coord * N_MOVE + m);
    };

    const auto move_at = [&](int32_t level) {
        return move_index(p.axis[at(level)], p.power[at(level)]);
    };
    // Step 1. Replay the phase-one moves on the corners and the middle
    // layer, from the first level whose coordinates are not known yet.
    replay_corners(p, d, tables, replayed);
    const int sliceParity = p.FRtoBR[at(d)] * N_PARITY + p.parity[at(d)];
    const int boundCorner =
        getPruning(tables.Slice_URFtoDLF_Parity_Prun.data(),
                   static_cast<uint32_t>(N_SLICE_PARITY * p.URFtoDLF[at(d)] + sliceParity));
    if (boundCorner > limit) return -1;

    // Step 2. The same on the U/D edges, which most calls never need, and
    // merge their two coordinates into URtoDF.
    for (int32_t i = std::clamp(replayed.edges, 0, d); i < d; ++i) {
        const int32_t m = move_at(i);
        p.URtoUL[at(i + 1)] = tables.URtoUL_Move[row(p.URtoUL[at(i)], m)];
        p.UBtoDF[at(i + 1)] = tables.UBtoDF_Move[row(p.UBtoDF[at(i)], m)];
    }
    replayed.edges = d;
    p.URtoDF[at(d)] = tables.MergeURtoULandUBtoDF[static_cast<std::size_t>(
        p.URtoUL[at(d)] * N_MERGE + p.UBtoDF[at(d)])];
    const int boundEdge =
        getPruning(tables.Slice_URtoDF_Parity_Prun.data(),
                   static_cast<uint32_t>(N_SLICE_PARITY * p.URtoDF[at(d)] + sliceParity));
    if (boundEdge > limit) return -1;
    const int bound = std::max(boundCorner, boundEdge);
    if (bound == 0) return d;
    // The corner-and-edge distance is a sharper bound still.
    const int pairBound = accel != nullptr ? accel->phase2_bound(p.URFtoDLF[at(d)], p.URtoDF[at(d)],
                                                                 p.FRtoBR[at(d)], p.parity[at(d)])
                                           : 0;
    if (pairBound > limit) return -1;

    // Step 3. Iterative deepening, shortest first. One search at the full
    // limit first tells whether any continuation exists; most calls end there.
    PhaseTwo search(p, t, nodes, accel);
    const auto run = [&](int32_t depth) {
        return search.search(d, p.URFtoDLF[at(d)], p.URtoDF[at(d)], sliceParity, boundCorner,
                             boundEdge, NO_AXIS, depth);
    };
    if (!run(limit)) return -1;
    // No continuation is shorter than the bound.
    for (int32_t depth = std::max({bound, pairBound, 1}); depth < limit; ++depth)
        if (run(depth)) return d + depth;
    (void)run(limit);
    return d + limit;
}

int32_t totalDepth(searchpath_t& path, int32_t phase1Length, int32_t maxLength) {
    uint64_t nodes = 0;
    Replayed replayed;
    return phase_two(path, phase1Length, maxLength, search_tables(), nodes, replayed);
}

}  // namespace kelvaro

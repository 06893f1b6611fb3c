// Phase two: from a cube in the subgroup <U, D, R2, F2, L2, B2>, the shortest
// continuation of at most ten moves of that subgroup that solves it.

#include <algorithm>

#include "coordcube.h"
#include "search.h"
#include "search_internal.h"

namespace kelvaro {

namespace {

constexpr int32_t move_index(int32_t axis, int32_t power) {
    return 3 * axis + power - 1;
}
constexpr bool turns_quarter(int32_t axis) {
    return axis == U || axis == D;
}
// R, F, L and B are turned only by half turns in phase two.
constexpr int32_t first_power(int32_t axis) {
    return turns_quarter(axis) ? 1 : 2;
}

}  // namespace

int32_t phase_two(searchpath_t& p, int32_t d, int32_t maxLength, const SolverTables& t,
                  uint64_t& nodes) {
    if (d < 0 || d > MAX_SEARCH_LEVEL) return -1;
    // In 64 bits, and no lower than -1 (no room at all), so that the lowest
    // maxLength neither overflows nor wraps around.
    const auto limit = static_cast<int32_t>(std::max<int64_t>(
        -1, std::min<int64_t>({MAX_PHASE2_LENGTH, int64_t{maxLength} - d, MAX_SEARCH_LEVEL - d})));
    const auto at = [](int32_t level) { return static_cast<std::size_t>(level); };
    const auto row = [](int32_t coord, int32_t m) {
        return static_cast<std::size_t>(coord * N_MOVE + m);
    };
    const auto boundA = [&](int32_t level) {
        return getPruning(t.Slice_URFtoDLF_Parity_Prun.data(),
                          static_cast<uint32_t>(
                              (N_SLICE_ORDER * p.URFtoDLF[at(level)] + p.FRtoBR[at(level)]) * 2 +
                              p.parity[at(level)]));
    };
    const auto boundB = [&](int32_t level) {
        return getPruning(
            t.Slice_URtoDF_Parity_Prun.data(),
            static_cast<uint32_t>((N_SLICE_ORDER * p.URtoDF[at(level)] + p.FRtoBR[at(level)]) * 2 +
                                  p.parity[at(level)]));
    };

    // Step 1. Replay the phase-one moves on the corner coordinates.
    for (int32_t i = 0; i < d; ++i) {
        const int32_t m = move_index(p.axis[at(i)], p.power[at(i)]);
        p.parity[at(i + 1)] = parityMove[row(p.parity[at(i)], m)];
        p.URFtoDLF[at(i + 1)] = t.URFtoDLF_Move[row(p.URFtoDLF[at(i)], m)];
        p.FRtoBR[at(i + 1)] = t.FRtoBR_Move[row(p.FRtoBR[at(i)], m)];
    }
    const int boundAtStartA = boundA(d);
    if (boundAtStartA > limit) return -1;

    // Step 2. Replay them on the edge coordinates and merge those.
    for (int32_t i = 0; i < d; ++i) {
        const int32_t m = move_index(p.axis[at(i)], p.power[at(i)]);
        p.URtoUL[at(i + 1)] = t.URtoUL_Move[row(p.URtoUL[at(i)], m)];
        p.UBtoDF[at(i + 1)] = t.UBtoDF_Move[row(p.UBtoDF[at(i)], m)];
    }
    p.URtoDF[at(d)] = t.MergeURtoULandUBtoDF[static_cast<std::size_t>(p.URtoUL[at(d)] * N_MERGE +
                                                                      p.UBtoDF[at(d)])];
    const int boundAtStartB = boundB(d);
    if (boundAtStartB > limit) return -1;
    p.phase2Bound[at(d)] = std::max(boundAtStartA, boundAtStartB);
    if (p.phase2Bound[at(d)] == 0) return d;

    // Step 3. Iterative deepening over the phase-two moves.
    enum class Step { Choose, Advance, UsedUp, Make };
    p.axis[at(d)] = 0;
    p.power[at(d)] = 0;
    p.phase2Bound[at(d + 1)] = 1;
    int32_t depth = 1;
    int32_t n = d;
    int32_t b = 1;
    bool backedUp = false;
    Step step = Step::Choose;
    for (;;) {
        switch (step) {
            case Step::Choose:
                if (!backedUp && d + depth - n > b) {
                    p.axis[at(n + 1)] = turns_quarter(p.axis[at(n)]) ? R : U;
                    p.power[at(n + 1)] = first_power(p.axis[at(n + 1)]);
                    ++n;
                    step = Step::Make;
                } else {
                    step = Step::Advance;
                }
                break;
            case Step::Advance:
                p.power[at(n)] += turns_quarter(p.axis[at(n)]) ? 1 : 2;
                step = Step::Make;
                if (p.power[at(n)] <= 3) break;
                if (++p.axis[at(n)] > B) {
                    step = Step::UsedUp;
                    break;
                }
                p.power[at(n)] = first_power(p.axis[at(n)]);
                if (n == d) break;
                while (p.axis[at(n)] == p.axis[at(n - 1)] ||
                       p.axis[at(n)] + 3 == p.axis[at(n - 1)]) {
                    if (++p.axis[at(n)] > B) {
                        step = Step::UsedUp;
                        break;
                    }
                    p.power[at(n)] = first_power(p.axis[at(n)]);
                }
                break;
            case Step::UsedUp:
                if (n > d) {
                    b = p.phase2Bound[at(n)];
                    --n;
                    backedUp = true;
                    step = Step::Choose;
                    break;
                }
                if (depth >= limit) return -1;
                ++depth;
                p.axis[at(d)] = 0;
                p.power[at(d)] = 1;
                step = Step::Make;
                break;
            case Step::Make: {
                const int32_t m = move_index(p.axis[at(n)], p.power[at(n)]);
                const int32_t c = n + 1;
                p.URFtoDLF[at(c)] = t.URFtoDLF_Move[row(p.URFtoDLF[at(n)], m)];
                p.FRtoBR[at(c)] = t.FRtoBR_Move[row(p.FRtoBR[at(n)], m)];
                p.parity[at(c)] = parityMove[row(p.parity[at(n)], m)];
                p.URtoDF[at(c)] = t.URtoDF_Move[row(p.URtoDF[at(n)], m)];
                ++nodes;
                b = std::max(boundB(c), boundA(c));
                p.phase2Bound[at(c)] = b;
                if (b == 0) return d + depth;
                backedUp = false;
                step = Step::Choose;
                break;
            }
        }
    }
}

int32_t totalDepth(searchpath_t& path, int32_t phase1Length, int32_t maxLength) {
    uint64_t nodes = 0;
    return phase_two(path, phase1Length, maxLength, tables(), nodes);
}

}  // namespace kelvaro

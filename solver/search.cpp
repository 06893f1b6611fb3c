// The solver entry and the phase-one search: iterative deepening over all 18
// moves until the cube lies in the subgroup <U, D, R2, F2, L2, B2>, handing
// every such sequence to phase two.

#include <algorithm>
#include <ctime>

#include "coordcube.h"
#include "cube_check.h"
#include "search.h"
#include "search_internal.h"

namespace kelvaro {

namespace {

constexpr int32_t move_index(int32_t axis, int32_t power) {
    return 3 * axis + power - 1;
}
constexpr bool on_ud_axis(int32_t axis) {
    return axis == U || axis == D;
}

// Phase one may deepen to `length` only if phase two behind it stays within
// the record.
constexpr bool phase1_fits(int32_t length, int32_t maxLength) {
    return std::min(length + MAX_PHASE2_LENGTH, maxLength) <= MAX_SEARCH_LEVEL;
}

int phase1_bound(const SolverTables& t, int32_t flip, int32_t twist, int32_t slice) {
    return std::max(
        getPruning(t.Slice_Flip_Prun.data(), static_cast<uint32_t>(N_SLICE * flip + slice)),
        getPruning(t.Slice_Twist_Prun.data(), static_cast<uint32_t>(N_SLICE * twist + slice)));
}

struct PhaseOneResult {
    SolveStatus status;
    int32_t phase1Length = 0;
    int32_t length = 0;
};

PhaseOneResult phase_one(searchpath_t& p, int32_t maxLength, int32_t timeLimit,
                         const SolverTables& t, SearchStats& stats) {
    const auto at = [](int32_t level) { return static_cast<std::size_t>(level); };
    const auto row = [](int32_t coord, int32_t m) {
        return static_cast<std::size_t>(coord * N_MOVE + m);
    };
    const std::time_t start = std::time(nullptr);

    enum class Step { Choose, Advance, UsedUp, Make };
    int32_t d1 = 1;
    int32_t n = 0;
    int32_t b = 1;
    Step step = Step::Make;  // level 0 starts with U (axis 0, power 1)
    p.axis[0] = 0;
    p.power[0] = 1;
    for (;;) {
        switch (step) {
            case Step::Choose:
                if (d1 - n > b) {
                    p.power[at(n + 1)] = 1;
                    p.axis[at(n + 1)] = on_ud_axis(p.axis[at(n)]) ? R : U;
                    ++n;
                    step = Step::Make;
                } else {
                    step = Step::Advance;
                }
                break;
            case Step::Advance:
                step = Step::Make;
                if (++p.power[at(n)] <= 3) break;
                if (++p.axis[at(n)] > B) {
                    step = Step::UsedUp;
                    break;
                }
                p.power[at(n)] = 1;
                if (n == 0) break;
                while (p.axis[at(n)] == p.axis[at(n - 1)] ||
                       p.axis[at(n)] + 3 == p.axis[at(n - 1)]) {
                    if (++p.axis[at(n)] > B) {
                        step = Step::UsedUp;
                        break;
                    }
                }
                break;
            case Step::UsedUp:
                if (std::time(nullptr) - start > timeLimit) return {SolveStatus::TimeLimit};
                if (n > 0) {
                    --n;
                    step = Step::Advance;
                    break;
                }
                if (d1 >= maxLength) return {SolveStatus::LengthLimit};
                if (!phase1_fits(d1 + 1, maxLength)) return {SolveStatus::DepthLimit};
                ++d1;
                p.axis[0] = 0;
                p.power[0] = 1;
                step = Step::Make;
                break;
            case Step::Make: {
                const int32_t m = move_index(p.axis[at(n)], p.power[at(n)]);
                const int32_t c = n + 1;
                p.flip[at(c)] = t.flipMove[row(p.flip[at(n)], m)];
                p.twist[at(c)] = t.twistMove[row(p.twist[at(n)], m)];
                p.slice[at(c)] =
                    t.FRtoBR_Move[row(N_SLICE_ORDER * p.slice[at(n)], m)] / N_SLICE_ORDER;
                ++stats.phase1Nodes;
                b = phase1_bound(t, p.flip[at(c)], p.twist[at(c)], p.slice[at(c)]);
                p.phase1Bound[at(c)] = b;
                step = Step::Choose;
                if (b > 0 || n < d1 - PHASE1_SUBGROUP_WINDOW) break;
                // A subgroup cube within the last levels: never searched below.
                b = PHASE1_SUBGROUP_BOUND;
                p.phase1Bound[at(c)] = b;
                if (n != d1 - 1) break;
                ++stats.phase2Calls;
                const int32_t s = phase_two(p, d1, maxLength, t, stats.phase2Nodes);
                if (s >= 0 && (s == d1 || (p.axis[at(d1 - 1)] != p.axis[at(d1)] &&
                                           p.axis[at(d1 - 1)] != p.axis[at(d1)] + 3)))
                    return {SolveStatus::Solved, d1, s};
                break;
            }
        }
    }
}

}  // namespace

SolveOutcome solve_cube(std::string_view cubeString, int32_t maxLength, int32_t timeLimit,
                        int32_t markPhases, std::string_view tableDir) {
    const SolverTables& t = prepare_tables(tableDir);
    SolveOutcome outcome;
    const CubeCheck check = check_cube_string(cubeString);
    if (check.rejection) {
        outcome.status = *check.rejection;
        outcome.verifyCode = check.verifyCode;
        return outcome;
    }

    searchpath_t path{};
    const coordcube_t start = get_coordcube(check.cube);
    path.flip[0] = start.flip;
    path.twist[0] = start.twist;
    path.parity[0] = start.parity;
    path.FRtoBR[0] = start.FRtoBR;
    path.slice[0] = start.FRtoBR / N_SLICE_ORDER;
    path.URFtoDLF[0] = start.URFtoDLF;
    path.URtoUL[0] = start.URtoUL;
    path.UBtoDF[0] = start.UBtoDF;
    path.phase1Bound[1] = 1;

    const PhaseOneResult result = phase_one(path, maxLength, timeLimit, t, outcome.stats);
    outcome.status = result.status;
    if (result.status == SolveStatus::Solved) {
        outcome.length = result.length;
        outcome.phase1Length = result.phase1Length;
        outcome.text =
            solutionToString(path, result.length, markPhases != 0 ? result.phase1Length : -1);
    }
    return outcome;
}

std::optional<std::string> solution(std::string_view cubeString, int32_t maxLength,
                                    int32_t timeLimit, int32_t markPhases,
                                    std::string_view tableDir) {
    SolveOutcome outcome = solve_cube(cubeString, maxLength, timeLimit, markPhases, tableDir);
    if (!outcome.solved()) return std::nullopt;
    return std::move(outcome.text);
}

}  // namespace kelvaro

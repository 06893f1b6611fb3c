// The solver entry and the phase-one search: iterative deepening over all 18
// moves until the cube lies in the subgroup <U, D, R2, F2, L2, B2>, handing
// every such sequence to phase two.

#include <algorithm>
#include <bit>
#include <chrono>
#include <ctime>

#include "accel/accel_tables.h"
#include "coordcube.h"
#include "cube_check.h"
#include "rejection.h"
#include "search.h"
#include "search_internal.h"
#include "search_tables.h"
#include "solution_text.h"
#include "table_preparation.h"

namespace kelvaro {

namespace {

// One phase-one length d1: every sequence of d1 moves that obeys the axis
// rule and ends in the subgroup (without passing through it within its last
// five levels) is offered to phase two, in move order, until one is accepted.
//
// A level is entered only while the moves left after it are at least the
// bound of the cube there. Two shortcuts leave the result unchanged: at the
// last level only the quarter turns of R, F, L and B can reach the subgroup
// (the cube there is never in it), and they do so exactly from one known
// cube each, so no bound is read; one level before, a cube is entered only
// if such a turn may follow it, since nothing else there can be offered.
//
// With the acceleration tables a cube is entered only while the moves left
// are also at least its exact distance to the subgroup: what that leaves out
// holds no sequence that ends in the subgroup in time, so the sequences
// offered, and their order, stay the same.
class PhaseOne {
  public:
    using Stop = PhaseOneStop;

    PhaseOne(searchpath_t& path, const SearchTables& t, int32_t maxLength, int32_t timeLimit,
             std::time_t start, SearchStats& stats, PhaseOnePart* part = nullptr,
             const AccelTables* accel = nullptr, const std::atomic<bool>* cancel = nullptr)
        : p_(path),
          t_(t),
          accel_(accel),
          maxLength_(maxLength),
          timeLimit_(timeLimit),
          start_(start),
          stats_(stats),
          part_(part),
          cancel_(cancel),
          cornersAhead_(accel != nullptr) {}

    // The cube at level 0, its distances in the two pruning tables and, with
    // the acceleration tables, its exact distance to the subgroup.
    Stop search(int32_t length, int flip, int twist, int slice, int flipDistance, int twistDistance,
                int exactDistance = 0) {
        d1_ = length;
        return level(0, {flip, twist, slice, flipDistance, twistDistance, exactDistance}, NO_AXIS);
    }

    [[nodiscard]] int32_t total() const { return total_; }

  private:
    static constexpr uint32_t CLOCK_INTERVAL = 64;
    // Near the end of phase one the acceleration tables, whose lookups miss
    // the caches, rule out few children that the two pruning tables let in,
    // and the subtrees they rule out are small: with the moves left after the
    // child at most EXACT_MIN_LEFT, the exact distance is not read (of the
    // children it would be read for, it rules out none at two moves left,
    // 0.3 % at three, 2.6 % at four, 12 % at five and half at six, yet the
    // search is faster without it at six), and at most TWIST_FLIP_MIN_LEFT
    // neither is the (twist, flip) bound. The cubes below such a child are
    // then never told their exact distance, and need none.
    static constexpr int32_t EXACT_MIN_LEFT = 6;
    static constexpr int32_t TWIST_FLIP_MIN_LEFT = 4;
    // With this many moves left or fewer, the corners of each cube entered
    // are worked out at once (see advance_corners()), in the accelerated
    // search only: without the acceleration tables far more cubes are
    // entered there than phase two is called for.
    static constexpr int32_t CORNERS_AHEAD_LEFT = 6;

    static constexpr std::size_t row(int coord, int m) {
        return static_cast<std::size_t>(coord * N_MOVE + m);
    }

    // A cube of the search: its coordinates, its exact distances in
    // Slice_Flip_Prun and Slice_Twist_Prun (their larger is its bound) and,
    // with the acceleration tables, its exact distance to the subgroup.
    struct Node {
        int flip, twist, slice;
        int flipDistance, twistDistance;
        int exactDistance = 0;
    };

    // The moves from level n; `prev` is the axis of the move that led there.
    Stop level(int32_t n, const Node& node, int prev) {
        const int flip = node.flip;
        const int twist = node.twist;
        const int slice = node.slice;
        if (part_ != nullptr && n == part_->collectLevel) {
            part_->collect(part_->context, p_,
                           std::max({node.flipDistance, node.twistDistance, node.exactDistance}));
            return Stop::None;
        }
        const MoveList<N_MOVE>& moves = part_ != nullptr && n < part_->fixedLevels
                                            ? part_->fixed[static_cast<std::size_t>(n)]
                                            : PHASE1_MOVE_LISTS[static_cast<std::size_t>(prev)];
        const int32_t left = d1_ - n - 1;  // moves left after the child
        if (left == 0) {
            if (last_level(n, flip, twist, slice, moves)) return Stop::Accepted;
        } else if (left == 1) {
            // Only a move that takes the slice to one a quarter turn takes
            // into the subgroup can be followed by a sequence to offer. The
            // moves are counted as if each were tried up to the one whose
            // subtree ends the search.
            stats_.phase1_nodes += moves.count;
            uint32_t listed = 0;
            for (uint8_t k = 0; k < moves.count; ++k) listed |= uint32_t{1} << moves.items[k];
            for (uint32_t rest = listed & t_.towardsIntoSlice[static_cast<std::size_t>(slice)];
                 rest != 0; rest &= rest - 1) {
                const int m = __builtin_ctz(rest);
                const int s = t_.sliceMove[row(slice, m)];
                const int f = t_.flipMove[row(flip, m)];
                const int w = t_.twistMove[row(twist, m)];
                if (!leads_into_subgroup(f, w, s, m / N_POWER)) continue;
                set_move(n, m);
                if (cornersAhead_) advance_corners(n);
                // Only the last level follows, which reads no distances.
                if (const Stop stop = level(n + 1, {f, w, s, 0, 0, 0}, m / N_POWER);
                    stop != Stop::None) {
                    stats_.phase1_nodes -=
                        static_cast<uint64_t>(std::popcount(listed & ~((uint32_t{2} << m) - 1)));
                    return stop;
                }
            }
        } else {
            if (const Stop stop = inner_level(n, node, moves, left); stop != Stop::None)
                return stop;
        }
        // The moves of this level are used up. The clock (in seconds) is read
        // once every few levels: in WebAssembly each reading is a call out
        // to JavaScript, which read at every level took a tenth of a solve.
        if (--clockCountdown_ == 0) {
            clockCountdown_ = CLOCK_INTERVAL;
            if (std::time(nullptr) - start_ > timeLimit_) return Stop::Timeout;
        }
        if (part_ != nullptr && part_->stop(part_->context)) return Stop::Cancelled;
        if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) return Stop::Cancelled;
        return Stop::None;
    }

    // A level with at least two moves left after the child. Most children
    // are ruled out by their Slice_Flip_Prun distance alone, so that table is
    // read for all of them first and Slice_Twist_Prun only for the rest; the
    // lookups of each round are fetched ahead together, and which children
    // pass is decided without branches.
    Stop inner_level(int32_t n, const Node& node, const MoveList<N_MOVE>& moves, int32_t left) {
        std::array<uint32_t, N_MOVE> flipIndex;
        std::array<uint32_t, N_MOVE> twistIndex;
        std::array<uint8_t, N_MOVE> flipDistance;
        std::array<uint8_t, N_MOVE> twistDistance;
        const uint8_t* flipTable = t_.flipSliceMod3.data();
        const uint8_t* twistTable = t_.twistSliceMod3.data();
        for (uint8_t k = 0; k < moves.count; ++k) {
            const int m = moves.items[k];
            const uint32_t s = t_.sliceMove[row(node.slice, m)];
            flipIndex[k] = N_SLICE * uint32_t{t_.flipMove[row(node.flip, m)]} + s;
            twistIndex[k] = N_SLICE * uint32_t{t_.twistMove[row(node.twist, m)]} + s;
            __builtin_prefetch(flipTable + (flipIndex[k] >> 2));
        }
        stats_.phase1_nodes += moves.count;
        uint32_t flipFits = 0;
        for (uint8_t k = 0; k < moves.count; ++k) {
            const int f = next_distance(node.flipDistance, mod3_entry(flipTable, flipIndex[k]));
            flipDistance[k] = static_cast<uint8_t>(f);
            flipFits |= static_cast<uint32_t>(f <= left) << k;
        }
        for (uint32_t rest = flipFits; rest != 0; rest &= rest - 1)
            __builtin_prefetch(twistTable + (twistIndex[__builtin_ctz(rest)] >> 2));
        // A subgroup cube within the last levels is never searched below.
        const bool inWindow = n >= d1_ - PHASE1_SUBGROUP_WINDOW;
        uint32_t enter = 0;
        for (uint32_t rest = flipFits; rest != 0; rest &= rest - 1) {
            const auto k = static_cast<std::size_t>(__builtin_ctz(rest));
            const int w = next_distance(node.twistDistance, mod3_entry(twistTable, twistIndex[k]));
            twistDistance[k] = static_cast<uint8_t>(w);
            const bool subgroup = (flipDistance[k] | w) == 0;
            enter |= static_cast<uint32_t>((w <= left) & !(subgroup & inWindow)) << k;
        }
        std::array<uint8_t, N_MOVE> exactDistance{};
        if (accel_ != nullptr && left > TWIST_FLIP_MIN_LEFT)
            enter = accelerated_filter(node, left, flipIndex, twistIndex, enter, exactDistance);
        for (; enter != 0; enter &= enter - 1) {
            const auto k = static_cast<std::size_t>(__builtin_ctz(enter));
            const int boundFlip = flipDistance[k];
            const int boundTwist = twistDistance[k];
            const int m = moves.items[k];
            set_move(n, m);
            if (cornersAhead_ && left <= CORNERS_AHEAD_LEFT) advance_corners(n);
            const Node child{static_cast<int>(flipIndex[k] / N_SLICE),
                             static_cast<int>(twistIndex[k] / N_SLICE),
                             static_cast<int>(flipIndex[k] % N_SLICE),
                             boundFlip,
                             boundTwist,
                             exactDistance[k]};
            const Stop stop = level(n + 1, child, m / N_POWER);
            if (stop != Stop::None) return stop;
        }
        return Stop::None;
    }

    // Of the children in `enter`, those whose (twist, flip) bound and then
    // whose exact distance (written to `exact`, with more than EXACT_MIN_LEFT
    // moves left) are at most `left`.
    uint32_t accelerated_filter(const Node& node, int32_t left,
                                const std::array<uint32_t, N_MOVE>& flipIndex,
                                const std::array<uint32_t, N_MOVE>& twistIndex, uint32_t enter,
                                std::array<uint8_t, N_MOVE>& exact) const {
        const AccelTables& a = *accel_;
        const SymmetryTables& sym = *a.sym;
        // The (twist, flip) entry and the flip-slice class of each child are
        // fetched ahead together: both miss the caches.
        std::array<std::size_t, N_MOVE> index;
        // Far from the end the (twist, flip) bound hardly ever exceeds the
        // moves left, so it is not read there.
        const bool readTwistFlip = left < 8;
        const bool readExact = left > EXACT_MIN_LEFT;
        for (uint32_t rest = enter; rest != 0; rest &= rest - 1) {
            const auto k = static_cast<std::size_t>(__builtin_ctz(rest));
            const uint32_t f = flipIndex[k] / N_SLICE;
            index[k] = std::size_t{twistIndex[k] / N_SLICE} * N_FLIP + f;
            if (readTwistFlip) __builtin_prefetch(a.twistFlip + (index[k] >> 1));
            if (readExact)
                __builtin_prefetch(&sym.flipSliceClass[(flipIndex[k] % N_SLICE) * N_FLIP + f]);
        }
        uint32_t near = enter;
        if (readTwistFlip) {
            near = 0;
            for (uint32_t rest = enter; rest != 0; rest &= rest - 1) {
                const auto k = static_cast<std::size_t>(__builtin_ctz(rest));
                const auto tf = static_cast<uint32_t>(index[k]);
                near |= static_cast<uint32_t>(getPruning(a.twistFlip, tf) <= left) << k;
            }
        }
        if (!readExact) return near;
        for (uint32_t rest = near; rest != 0; rest &= rest - 1) {
            const auto k = static_cast<std::size_t>(__builtin_ctz(rest));
            const uint32_t f = flipIndex[k] / N_SLICE;
            const uint32_t w = twistIndex[k] / N_SLICE;
            const uint32_t s = flipIndex[k] % N_SLICE;
            const ClassSym c = sym.flipSliceClass[s * N_FLIP + f];
            index[k] = std::size_t{class_of(c)} * N_TWIST +
                       sym.twistConj[N_SYM * w + static_cast<uint32_t>(sym_of(c))];
            __builtin_prefetch(a.phase1 + (index[k] >> 2));
        }
        uint32_t pass = 0;
        for (uint32_t rest = near; rest != 0; rest &= rest - 1) {
            const auto k = static_cast<std::size_t>(__builtin_ctz(rest));
            const auto i = static_cast<uint32_t>(index[k] & 3U);
            const int e =
                next_distance(node.exactDistance, (a.phase1[index[k] >> 2] >> (i << 1)) & 3);
            exact[k] = static_cast<uint8_t>(e);
            pass |= static_cast<uint32_t>(e <= left) << k;
        }
        return pass;
    }

    // The last phase-one level: offers each move into the subgroup to phase two.
    bool last_level(int32_t n, int flip, int twist, int slice, const MoveList<N_MOVE>& moves) {
        for (uint8_t k = 0; k < moves.count; ++k) {
            const int m = moves.items[k];
            ++stats_.phase1_nodes;
            const auto mi = static_cast<std::size_t>(m);
            // Only the start cube can lie in the subgroup itself; from there
            // the subgroup moves stay inside it.
            const bool into = n == 0 ? t_.flipMove[row(flip, m)] == 0 &&
                                           t_.twistMove[row(twist, m)] == 0 &&
                                           t_.sliceMove[row(slice, m)] == 0
                                     : flip == t_.intoFlip[mi] && twist == t_.intoTwist[mi] &&
                                           slice == t_.intoSlice[mi];
            if (!into) continue;
            set_move(n, m);
            ++stats_.phase2_calls;
            const int32_t s =
                phase_two(p_, d1_, maxLength_, t_, stats_.phase2_nodes, replayed_, accel_,
                          part_ != nullptr ? part_->phase2Cap : MAX_PHASE2_LENGTH);
            const auto last = static_cast<std::size_t>(d1_ - 1);
            // Accepted when phase two added no move, or its first move may
            // follow the last phase-one move.
            if (s >= 0 && (s == d1_ || axis_rule_allows(p_.axis[last], p_.axis[last + 1]))) {
                total_ = s;
                return true;
            }
        }
        return false;
    }

    // Whether a quarter turn allowed after a move on `prevAxis` takes the
    // cube (flip, twist, slice) into the subgroup.
    [[nodiscard]] bool leads_into_subgroup(int flip, int twist, int slice, int prevAxis) const {
        for (int m = 0; m < N_MOVE; ++m) {
            const auto mi = static_cast<std::size_t>(m);
            if (slice == t_.intoSlice[mi] && flip == t_.intoFlip[mi] && twist == t_.intoTwist[mi] &&
                axis_rule_allows(prevAxis, m / N_POWER))
                return true;
        }
        return false;
    }

    // After the move at level n is set: the corners and the middle layer of
    // the cube at level n + 1, with the rows of their move tables fetched
    // ahead for the moves from there. Near the end of phase one these are
    // worked out as each cube is entered, while the search goes on, rather
    // than move by move in phase two, where each step waits for the one
    // before it.
    void advance_corners(int32_t n) {
        const SolverTables& tables = *t_.source;
        replay_corners(p_, n + 1, tables, replayed_);
        const auto at = static_cast<std::size_t>(n + 1);
        const int16_t* corner = &tables.URFtoDLF_Move[row(p_.URFtoDLF[at], 0)];
        const int16_t* middle = &tables.FRtoBR_Move[row(p_.FRtoBR[at], 0)];
        __builtin_prefetch(corner);
        __builtin_prefetch(corner + N_MOVE - 1);
        __builtin_prefetch(middle);
        __builtin_prefetch(middle + N_MOVE - 1);
    }

    void set_move(int32_t n, int m) {
        replayed_.forget_from(n);
        p_.axis[static_cast<std::size_t>(n)] = m / N_POWER;
        p_.power[static_cast<std::size_t>(n)] = m % N_POWER + 1;
    }

    searchpath_t& p_;
    const SearchTables& t_;
    const AccelTables* accel_;
    const int32_t maxLength_;
    const int32_t timeLimit_;
    const std::time_t start_;
    SearchStats& stats_;
    PhaseOnePart* const part_;
    const std::atomic<bool>* const cancel_;
    const bool cornersAhead_;
    int32_t d1_ = 1;
    int32_t total_ = 0;
    uint32_t clockCountdown_ = 1;
    // The phase-two coordinates of the record known from the last calls of
    // phase two.
    Replayed replayed_;
};

struct PhaseOneResult {
    SolveStatus status;
    int32_t phase1_length = 0;
    int32_t length = 0;
};

PhaseOneResult phase_one(searchpath_t& p, int32_t maxLength, int32_t timeLimit,
                         const SearchTables& t, SearchStats& stats, const AccelTables* accel,
                         const std::atomic<bool>* cancel) {
    const std::time_t start = std::time(nullptr);
    PhaseOne search(p, t, maxLength, timeLimit, start, stats, nullptr, accel, cancel);
    const SolverTables& prun = *t.source;
    const int flipDistance = getPruning(prun.Slice_Flip_Prun.data(),
                                        static_cast<uint32_t>(N_SLICE * p.flip[0] + p.slice[0]));
    const int twistDistance = getPruning(prun.Slice_Twist_Prun.data(),
                                         static_cast<uint32_t>(N_SLICE * p.twist[0] + p.slice[0]));
    const int exactDistance =
        accel != nullptr ? phase1_distance(*accel, t, p.flip[0], p.twist[0], p.slice[0]) : 0;
    for (int32_t d1 = 1;; ++d1) {
        switch (search.search(d1, p.flip[0], p.twist[0], p.slice[0], flipDistance, twistDistance,
                              exactDistance)) {
            case PhaseOne::Stop::Accepted:
                return {SolveStatus::Solved, d1, search.total()};
            case PhaseOne::Stop::Timeout:
                return {SolveStatus::TimeLimit};
            case PhaseOne::Stop::Cancelled:
                return {SolveStatus::Cancelled};
            case PhaseOne::Stop::None:
                break;
        }
        if (d1 >= maxLength) return {SolveStatus::LengthLimit};
        if (!phase1_fits(d1 + 1, maxLength)) return {SolveStatus::DepthLimit};
    }
}

}  // namespace

PhaseOneRoot phase_one_root(const searchpath_t& path, const SearchTables& t,
                            const AccelTables* accel) {
    const SolverTables& prun = *t.source;
    PhaseOneRoot root;
    root.flipDistance = getPruning(prun.Slice_Flip_Prun.data(),
                                   static_cast<uint32_t>(N_SLICE * path.flip[0] + path.slice[0]));
    root.twistDistance = getPruning(prun.Slice_Twist_Prun.data(),
                                    static_cast<uint32_t>(N_SLICE * path.twist[0] + path.slice[0]));
    if (accel != nullptr)
        root.exactDistance = phase1_distance(*accel, t, path.flip[0], path.twist[0], path.slice[0]);
    return root;
}

PhaseOneStop phase_one_depth(searchpath_t& path, int32_t length, int32_t maxLength,
                             int32_t timeLimit, std::time_t start, const SearchTables& t,
                             const AccelTables* accel, const PhaseOneRoot& root, SearchStats& stats,
                             PhaseOnePart& part, int32_t& total) {
    PhaseOne search(path, t, maxLength, timeLimit, start, stats, &part, accel);
    const PhaseOneStop stop =
        search.search(length, path.flip[0], path.twist[0], path.slice[0], root.flipDistance,
                      root.twistDistance, root.exactDistance);
    total = search.total();
    return stop;
}

SolveOutcome solve_cube(std::string_view cubeString, int32_t maxLength, int32_t timeLimit,
                        int32_t markPhases, std::string_view tableDir) {
    (void)prepare_tables(tableDir);
    return solve_cube_with(cubeString, maxLength, timeLimit, markPhases, acceleration());
}

SolveOutcome solve_cube_with(std::string_view cubeString, int32_t maxLength, int32_t timeLimit,
                             int32_t markPhases, const AccelTables* accel,
                             const std::atomic<bool>* cancel) {
    return framed_solve(
        cubeString, maxLength, timeLimit, [&](searchpath_t path, SolveOutcome& outcome) {
            const PhaseOneResult result = phase_one(path, maxLength, timeLimit, search_tables(),
                                                    outcome.stats, accel, cancel);
            outcome.status = result.status;
            if (result.status != SolveStatus::Solved) return;
            outcome.length = result.length;
            outcome.phase1_length = result.phase1_length;
            outcome.text =
                solutionToString(path, result.length, markPhases != 0 ? result.phase1_length : -1);
        });
}

std::optional<std::string> solution(std::string_view cubeString, int32_t maxLength,
                                    int32_t timeLimit, int32_t markPhases,
                                    std::string_view tableDir) {
    SolveOutcome outcome = solve_cube(cubeString, maxLength, timeLimit, markPhases, tableDir);
    if (!outcome.solved()) return std::nullopt;
    return std::move(outcome.text);
}

searchpath_t start_searchpath(const coordcube_t& start) {
    searchpath_t path{};
    path.flip[0] = start.flip;
    path.twist[0] = start.twist;
    path.parity[0] = start.parity;
    path.FRtoBR[0] = start.FRtoBR;
    path.slice[0] = start.FRtoBR / N_SLICE_ORDER;
    path.URFtoDLF[0] = start.URFtoDLF;
    path.URtoUL[0] = start.URtoUL;
    path.UBtoDF[0] = start.UBtoDF;
    return path;
}

}  // namespace kelvaro

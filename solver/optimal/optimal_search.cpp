#include "optimal_search.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "optimal_tables.h"
#include "solver/accel/symmetry.h"
#include "solver/coordinates.h"
#include "solver/cube_check.h"
#include "solver/rejection.h"
#include "solver/search_internal.h"
#include "solver/search_tables.h"
#include "solver/table_preparation.h"

namespace kelvaro {

namespace {

using Clock = std::chrono::steady_clock;

// The cube seen along the U-D, the R-L and the F-B axis.
constexpr std::size_t N_VIEW = 3;
// Every cube is solved within 20 moves; the record has room to spare.
constexpr int32_t MAX_OPTIMAL_DEPTH = 30;
// Depths from these on are cut into the subtrees below their first two, or
// first three, moves; shallower ones are searched whole.
constexpr int32_t TWO_MOVE_PIECES = 5;
constexpr int32_t THREE_MOVE_PIECES = 10;
// Nodes between two looks at the clock and the flags.
constexpr uint64_t CHECK_INTERVAL = uint64_t{1} << 14;

// A cube's cubies, each place's content as one number: cubie * 3 + twist
// for the corners, cubie * 2 + flip for the edges. A move made before the
// cube (the product move * cube) is then one table lookup per place.
struct Cubies {
    std::array<uint8_t, N_CORNER> corner{};
    std::array<uint8_t, N_EDGE> edge{};
    friend bool operator==(const Cubies&, const Cubies&) = default;
};

Cubies cubies_of(const cubiecube_t& c) {
    Cubies q;
    for (std::size_t i = 0; i < N_CORNER; ++i)
        q.corner[i] = static_cast<uint8_t>(c.cp[i] * 3 + c.co[i]);
    for (std::size_t i = 0; i < N_EDGE; ++i)
        q.edge[i] = static_cast<uint8_t>(c.ep[i] * 2 + c.eo[i]);
    return q;
}

const Cubies SOLVED_CUBIES = cubies_of(get_cubiecube());

// Cnk(n, k) for n < 12, k <= 4.
constexpr auto CHOOSE = [] {
    std::array<std::array<uint16_t, 5>, N_EDGE> c{};
    for (int n = 0; n < N_EDGE; ++n)
        for (int k = 0; k < 5; ++k)
            c[static_cast<std::size_t>(n)][static_cast<std::size_t>(k)] =
                static_cast<uint16_t>(Cnk(n, k));
    return c;
}();

// The phase-one coordinates of a cube given by its cubies (those of
// getTwist, getFlip and getFRtoBR / 24).
struct PhaseOneCoordinates {
    int flip = 0;
    int twist = 0;
    int slice = 0;
};

PhaseOneCoordinates coordinates_of(const Cubies& q) {
    PhaseOneCoordinates c;
    for (std::size_t i = 0; i + 1 < N_CORNER; ++i) c.twist = 3 * c.twist + q.corner[i] % 3;
    for (std::size_t i = 0; i + 1 < N_EDGE; ++i) c.flip = 2 * c.flip + (q.edge[i] & 1);
    int found = 0;
    for (int j = N_EDGE - 1; j >= 0; --j)
        if (q.edge[static_cast<std::size_t>(j)] >> 1 >= FR)
            c.slice +=
                CHOOSE[static_cast<std::size_t>(N_EDGE - 1 - j)][static_cast<std::size_t>(++found)];
    return c;
}

cubiecube_t move_cube(int m) {
    cubiecube_t cube = get_cubiecube();
    for (int p = 0; p <= m % N_POWER; ++p)
        multiply(cube, moveCube[static_cast<std::size_t>(m / N_POWER)]);
    return cube;
}

cubiecube_t seen_along(const cubiecube_t& cube, std::size_t view) {
    return view == 0 ? cube : conjugate_by_axis_turn(cube, view == 1 ? 1 : 0);
}

int inverse_move(int m) {
    return m / N_POWER * N_POWER + (N_POWER - 1 - m % N_POWER);
}

// What the search needs to follow a move through the three views.
struct Views {
    // moves[v][m]: move m as the cube seen along view v makes it.
    std::array<std::array<uint8_t, N_MOVE>, N_VIEW> moves{};
    // Contents after the move before the cube, [m][content].
    std::array<std::array<uint8_t, 3 * N_CORNER>, N_MOVE> cornerBefore{};
    std::array<std::array<uint8_t, 2 * N_EDGE>, N_MOVE> edgeBefore{};

    Views() {
        std::array<cubiecube_t, N_MOVE> cubes{};
        for (int m = 0; m < N_MOVE; ++m) cubes[static_cast<std::size_t>(m)] = move_cube(m);
        for (std::size_t v = 0; v < N_VIEW; ++v)
            for (std::size_t m = 0; m < N_MOVE; ++m) {
                const cubiecube_t seen = seen_along(cubes[m], v);
                moves[v][m] = static_cast<uint8_t>(std::find(cubes.begin(), cubes.end(), seen) -
                                                   cubes.begin());
            }
        for (std::size_t m = 0; m < N_MOVE; ++m) {
            const cubiecube_t& M = cubes[m];
            for (std::size_t c = 0; c < N_CORNER; ++c)
                for (int o = 0; o < 3; ++o)
                    cornerBefore[m][c * 3 + static_cast<std::size_t>(o)] =
                        static_cast<uint8_t>(M.cp[c] * 3 + (M.co[c] + o) % 3);
            for (std::size_t e = 0; e < N_EDGE; ++e)
                for (int o = 0; o < 2; ++o)
                    edgeBefore[m][e * 2 + static_cast<std::size_t>(o)] =
                        static_cast<uint8_t>(M.ep[e] * 2 + (M.eo[e] ^ o));
        }
    }
};

const Views& views() {
    static const Views v;
    return v;
}

// A cube of the search: the phase-one coordinates of the cube seen along
// each axis, its corners, and the inverse of the cube seen along each axis.
struct Node {
    std::array<uint16_t, N_VIEW> flip{};
    std::array<uint16_t, N_VIEW> twist{};
    std::array<uint16_t, N_VIEW> slice{};
    uint16_t URFtoDLF = 0;
    uint8_t parity = 0;
    std::array<Cubies, N_VIEW> inverse{};
};

Node root_node(const cubiecube_t& cube) {
    Node n;
    for (std::size_t v = 0; v < N_VIEW; ++v) {
        const cubiecube_t seen = seen_along(cube, v);
        n.flip[v] = static_cast<uint16_t>(getFlip(seen));
        n.twist[v] = static_cast<uint16_t>(getTwist(seen));
        n.slice[v] = static_cast<uint16_t>(getFRtoBR(seen) / N_SLICE_ORDER);
        cubiecube_t inverse;
        invCubieCube(seen, inverse);
        n.inverse[v] = cubies_of(inverse);
    }
    n.URFtoDLF = static_cast<uint16_t>(getURFtoDLF(cube));
    n.parity = static_cast<uint8_t>(cornerParity(cube));
    return n;
}

// The tables a search reads.
struct Tables {
    const SearchTables& st;
    const SolverTables& solver;
    const OptimalTables& opt;
    const Views& views;

    // The cube after move m (its inverses left for inverse_after).
    void forward_after(const Node& n, std::size_t m, Node& c) const {
        for (std::size_t v = 0; v < N_VIEW; ++v) {
            const std::size_t mv = views.moves[v][m];
            c.flip[v] = st.flipMove[std::size_t{n.flip[v]} * N_MOVE + mv];
            c.twist[v] = st.twistMove[std::size_t{n.twist[v]} * N_MOVE + mv];
            c.slice[v] = st.sliceMove[std::size_t{n.slice[v]} * N_MOVE + mv];
        }
        c.URFtoDLF =
            static_cast<uint16_t>(solver.URFtoDLF_Move[std::size_t{n.URFtoDLF} * N_MOVE + m]);
        c.parity = static_cast<uint8_t>(parityMove[std::size_t{n.parity} * N_MOVE + m]);
    }
    // The inverse seen along view v after move m: the inverse of the move
    // made before it.
    void inverse_after(const Node& n, std::size_t m, std::size_t v, Node& c) const {
        const auto before = static_cast<std::size_t>(inverse_move(views.moves[v][m]));
        const auto& corner = views.cornerBefore[before];
        const auto& edge = views.edgeBefore[before];
        for (std::size_t i = 0; i < N_CORNER; ++i)
            c.inverse[v].corner[i] = corner[n.inverse[v].corner[i]];
        for (std::size_t i = 0; i < N_EDGE; ++i) c.inverse[v].edge[i] = edge[n.inverse[v].edge[i]];
    }
    // Whether every bound of the cube itself is within `left` moves.
    [[nodiscard]] bool forward_within(const Node& n, int left) const {
        if (opt.corner_distance(2U * n.URFtoDLF + n.parity, n.twist[0]) > left) return false;
        for (std::size_t v = 0; v < N_VIEW; ++v)
            if (opt.phase1_distance(n.flip[v], n.twist[v], n.slice[v]) > left) return false;
        return true;
    }
    [[nodiscard]] int inverse_bound(const Node& n, std::size_t v) const {
        const PhaseOneCoordinates c = coordinates_of(n.inverse[v]);
        return opt.phase1_distance(c.flip, c.twist, c.slice);
    }
    // The largest bound of the cube.
    [[nodiscard]] int bound(const Node& n) const {
        int b = opt.corner_distance(2U * n.URFtoDLF + n.parity, n.twist[0]);
        for (std::size_t v = 0; v < N_VIEW; ++v) {
            b = std::max(b, opt.phase1_distance(n.flip[v], n.twist[v], n.slice[v]));
            b = std::max(b, inverse_bound(n, v));
        }
        return b;
    }
    // Child c of n by move m, its inverses made, when every bound of it is
    // within `left` moves.
    [[nodiscard]] bool child_within(const Node& n, std::size_t m, int left, Node& c) const {
        forward_after(n, m, c);
        if (!forward_within(c, left)) return false;
        for (std::size_t v = 0; v < N_VIEW; ++v) {
            inverse_after(n, m, v, c);
            if (inverse_bound(c, v) > left) return false;
        }
        return true;
    }
    // The children of n by the moves of `list` whose bounds are all within
    // `left` moves: their places in the list into `keep`, in list order, and
    // the cubes into `children` at those places; returns how many there
    // are. The lookups of all the children are fetched ahead together, one
    // stage after another, since each misses the caches.
    std::size_t children_within(const Node& n, const MoveList<N_MOVE>& list, int left,
                                std::array<Node, N_MOVE>& children,
                                std::array<uint8_t, N_MOVE>& keep) const {
        const SymmetryTables& sym = *opt.sym;
        const std::size_t count = list.count;
        // Per child, the entries of the three views and of the corners.
        std::array<std::array<uint32_t, N_VIEW + 1>, N_MOVE> at{};
        for (std::size_t k = 0; k < count; ++k) {
            Node& c = children[k];
            forward_after(n, list.items[k], c);
            for (std::size_t v = 0; v < N_VIEW; ++v) {
                at[k][v] = uint32_t{c.slice[v]} * N_FLIP + c.flip[v];
                __builtin_prefetch(&sym.flipSliceClass[at[k][v]]);
            }
            at[k][N_VIEW] = 2U * c.URFtoDLF + c.parity;
            __builtin_prefetch(&sym.corner8Class[at[k][N_VIEW]]);
        }
        for (std::size_t k = 0; k < count; ++k) {
            const Node& c = children[k];
            for (std::size_t v = 0; v < N_VIEW; ++v) {
                at[k][v] = entry_of(sym.flipSliceClass[at[k][v]], c.twist[v]);
                __builtin_prefetch(opt.phase1 + (at[k][v] >> 1));
            }
            at[k][N_VIEW] = entry_of(sym.corner8Class[at[k][N_VIEW]], c.twist[0]);
            __builtin_prefetch(opt.corners + (at[k][N_VIEW] >> 1));
        }
        std::size_t alive = 0;
        for (std::size_t k = 0; k < count; ++k) {
            bool within = getPruning(opt.corners, at[k][N_VIEW]) <= left;
            for (std::size_t v = 0; v < N_VIEW && within; ++v)
                within = getPruning(opt.phase1, at[k][v]) <= left;
            if (within) keep[alive++] = static_cast<uint8_t>(k);
        }
        // The inverses of the children left, the same way.
        std::array<std::array<uint16_t, N_VIEW>, N_MOVE> inverseTwist{};
        for (std::size_t a = 0; a < alive; ++a) {
            const std::size_t k = keep[a];
            Node& c = children[k];
            for (std::size_t v = 0; v < N_VIEW; ++v) {
                inverse_after(n, list.items[k], v, c);
                const PhaseOneCoordinates q = coordinates_of(c.inverse[v]);
                at[k][v] = static_cast<uint32_t>(q.slice * N_FLIP + q.flip);
                __builtin_prefetch(&sym.flipSliceClass[at[k][v]]);
                inverseTwist[k][v] = static_cast<uint16_t>(q.twist);
            }
        }
        for (std::size_t a = 0; a < alive; ++a) {
            const std::size_t k = keep[a];
            for (std::size_t v = 0; v < N_VIEW; ++v) {
                at[k][v] = entry_of(sym.flipSliceClass[at[k][v]], inverseTwist[k][v]);
                __builtin_prefetch(opt.phase1 + (at[k][v] >> 1));
            }
        }
        std::size_t kept = 0;
        for (std::size_t a = 0; a < alive; ++a) {
            const std::size_t k = keep[a];
            bool within = true;
            for (std::size_t v = 0; v < N_VIEW && within; ++v)
                within = getPruning(opt.phase1, at[k][v]) <= left;
            if (within) keep[kept++] = static_cast<uint8_t>(k);
        }
        return kept;
    }
    // The entry of a class table for a cube of class `c` with this twist.
    [[nodiscard]] uint32_t entry_of(ClassSym c, int twist) const {
        return class_of(c) * uint32_t{N_TWIST} +
               opt.sym->twistConj[static_cast<std::size_t>(N_SYM * twist + sym_of(c))];
    }
    // Whether child c of n by move m is the solved cube.
    [[nodiscard]] bool child_solved(const Node& n, std::size_t m, Node& c) const {
        forward_after(n, m, c);
        if (c.flip[0] != 0 || c.twist[0] != 0 || c.slice[0] != 0 || c.URFtoDLF != 0 ||
            c.parity != 0)
            return false;
        inverse_after(n, m, 0, c);
        return c.inverse[0] == SOLVED_CUBIES;
    }
};

using Moves = std::array<uint8_t, MAX_OPTIMAL_DEPTH + 1>;

// What ends a search early: the time limit, the budget's deadline, the
// caller's cancel flag, any of which stops the whole solve.
struct Stops {
    int32_t timeLimit = 0;
    std::time_t start = 0;
    std::optional<Clock::time_point> deadline;
    const std::atomic<bool>* cancel = nullptr;
    mutable std::atomic<bool> stopped{false};

    [[nodiscard]] bool check() const {
        if (stopped.load(std::memory_order_relaxed)) return true;
        const bool stop = (cancel != nullptr && cancel->load(std::memory_order_relaxed)) ||
                          (deadline && Clock::now() >= *deadline) ||
                          std::time(nullptr) - start > timeLimit;
        if (stop) stopped.store(true, std::memory_order_relaxed);
        return stop;
    }
};

enum class Result : uint8_t { None, Found, Stopped };

// A subtree of one depth: the cube after the first moves.
struct Piece {
    Node node;
    Moves moves{};
    int32_t level = 0;  // the moves made
};

// The depth-first search of one piece.
class PieceSearch {
  public:
    PieceSearch(const Tables& t, int32_t depth, const Stops& stops,
                const std::atomic<std::size_t>* first, std::size_t index)
        : t_(t), depth_(depth), stops_(stops), first_(first), index_(index) {}

    Result run(const Piece& piece) {
        moves_ = piece.moves;
        const int prev = piece.level == 0
                             ? NO_AXIS
                             : moves_[static_cast<std::size_t>(piece.level - 1)] / N_POWER;
        return search(piece.node, piece.level, prev);
    }
    [[nodiscard]] uint64_t nodes() const { return nodes_; }
    [[nodiscard]] const Moves& moves() const { return moves_; }

  private:
    // Whether the search must end: the solve stops, or an earlier piece has
    // an answer.
    bool must_end() { return stops_.check() || (first_ != nullptr && first_->load() < index_); }

    Result search(const Node& n, int32_t level, int prev) {
        const int left = depth_ - level - 1;
        const MoveList<N_MOVE>& list = PHASE1_MOVE_LISTS[static_cast<std::size_t>(prev)];
        const uint64_t before = nodes_;
        if (left == 0) {
            Node c;
            for (uint8_t k = 0; k < list.count; ++k) {
                const std::size_t m = list.items[k];
                ++nodes_;
                if (t_.child_solved(n, m, c)) {
                    moves_[static_cast<std::size_t>(level)] = static_cast<uint8_t>(m);
                    return Result::Found;
                }
            }
            return Result::None;
        }
        nodes_ += list.count;
        if (before / CHECK_INTERVAL != nodes_ / CHECK_INTERVAL && must_end())
            return Result::Stopped;
        std::array<Node, N_MOVE> children;
        std::array<uint8_t, N_MOVE> keep{};
        const std::size_t kept = t_.children_within(n, list, left, children, keep);
        for (std::size_t a = 0; a < kept; ++a) {
            const std::size_t m = list.items[keep[a]];
            moves_[static_cast<std::size_t>(level)] = static_cast<uint8_t>(m);
            const Result r = search(children[keep[a]], level + 1, static_cast<int>(m / N_POWER));
            if (r != Result::None) return r;
        }
        return Result::None;
    }

    const Tables& t_;
    const int32_t depth_;
    const Stops& stops_;
    const std::atomic<std::size_t>* first_;
    const std::size_t index_;
    Moves moves_{};
    uint64_t nodes_ = 0;
};

// The pieces of a depth in search order: the cubes after `level` moves
// whose bounds leave room for the rest, with the nodes made on the way.
void cut_pieces(const Tables& t, const Node& n, Piece& at, int32_t depth, int32_t level,
                std::vector<Piece>& pieces, uint64_t& nodes) {
    if (at.level == level) {
        pieces.push_back(at);
        return;
    }
    const int prev =
        at.level == 0 ? NO_AXIS : at.moves[static_cast<std::size_t>(at.level - 1)] / N_POWER;
    const MoveList<N_MOVE>& list = PHASE1_MOVE_LISTS[static_cast<std::size_t>(prev)];
    const int left = depth - at.level - 1;
    for (uint8_t k = 0; k < list.count; ++k) {
        const std::size_t m = list.items[k];
        ++nodes;
        if (!t.child_within(n, m, left, at.node)) continue;
        at.moves[static_cast<std::size_t>(at.level)] = static_cast<uint8_t>(m);
        ++at.level;
        const Node child = at.node;
        cut_pieces(t, child, at, depth, level, pieces, nodes);
        --at.level;
    }
}

// One depth's pieces, searched by the caller and the pool's helpers.
class DepthJob final : public PoolJob {
  public:
    DepthJob(const Tables& t, int32_t depth, const Stops& stops, std::vector<Piece> pieces,
             unsigned helpers)
        : PoolJob(helpers),
          t_(t),
          depth_(depth),
          stops_(stops),
          pieces_(std::move(pieces)),
          results_(pieces_.size()) {}

    void work() override {
        for (;;) {
            const std::size_t i = next_.fetch_add(1);
            if (i >= pieces_.size() || i > first_.load() || stops_.stopped.load()) return;
            PieceSearch search(t_, depth_, stops_, &first_, i);
            const Result r = search.run(pieces_[i]);
            results_[i] = {r, search.nodes(), search.moves()};
            if (r != Result::Found) continue;
            std::size_t seen = first_.load();
            while (i < seen && !first_.compare_exchange_weak(seen, i)) {
            }
        }
    }
    [[nodiscard]] bool open() const override {
        const std::size_t next = next_.load(std::memory_order_relaxed);
        return next < pieces_.size() && next <= first_.load(std::memory_order_relaxed) &&
               !stops_.stopped.load(std::memory_order_relaxed);
    }

    struct PieceResult {
        Result result = Result::None;
        uint64_t nodes = 0;
        Moves moves{};
    };
    // The first piece with an answer, if one has.
    [[nodiscard]] std::optional<std::size_t> first() const {
        const std::size_t f = first_.load();
        if (f == NONE) return std::nullopt;
        return f;
    }
    // The nodes of the pieces up to the answer's (all, without one).
    [[nodiscard]] uint64_t nodes() const {
        const std::size_t end = std::min(first_.load(), pieces_.size() - 1) + 1;
        uint64_t n = 0;
        for (std::size_t i = 0; i < end && i < results_.size(); ++i) n += results_[i].nodes;
        return n;
    }
    [[nodiscard]] const PieceResult& result(std::size_t i) const { return results_[i]; }

  private:
    static constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();
    const Tables& t_;
    const int32_t depth_;
    const Stops& stops_;
    const std::vector<Piece> pieces_;
    std::vector<PieceResult> results_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> first_{NONE};
};

struct DepthOutcome {
    Result result = Result::None;
    Moves moves{};
    uint64_t nodes = 0;
};

DepthOutcome search_depth(const Tables& t, const Node& root, int32_t depth, const Stops& stops,
                          SplitPool* pool, unsigned helpers) {
    DepthOutcome out;
    if (depth == 0) {
        out.result = root.inverse[0] == SOLVED_CUBIES ? Result::Found : Result::None;
        return out;
    }
    const int32_t level = depth >= THREE_MOVE_PIECES ? 3 : depth >= TWO_MOVE_PIECES ? 2 : 0;
    std::vector<Piece> pieces;
    Piece at{root, {}, 0};
    cut_pieces(t, root, at, depth, level, pieces, out.nodes);
    if (pieces.empty()) return out;
    DepthJob job(t, depth, stops, std::move(pieces), helpers);
    const bool posted = pool != nullptr && helpers > 0;
    if (posted) pool->post(job);
    job.work();
    if (posted) pool->withdraw(job);
    out.nodes += job.nodes();
    if (stops.stopped.load()) {
        out.result = Result::Stopped;
    } else if (const std::optional<std::size_t> f = job.first()) {
        out.result = Result::Found;
        out.moves = job.result(*f).moves;
    }
    return out;
}

std::string moves_text(const Moves& moves, int32_t length) {
    std::string text;
    for (int32_t i = 0; i < length; ++i) {
        const int m = moves[static_cast<std::size_t>(i)];
        text += FACE_LETTERS[static_cast<std::size_t>(m / N_POWER)];
        text += POWER_SUFFIXES[static_cast<std::size_t>(m % N_POWER)];
        text += ' ';
    }
    return text;
}

double seconds_since(Clock::time_point began) {
    return std::chrono::duration<double>(Clock::now() - began).count();
}

}  // namespace

int optimal_lower_bound(const cubiecube_t& cube) {
    const Tables t{search_tables(), prepared_tables(), *optimal_tables(), views()};
    return t.bound(root_node(cube));
}

SolveOutcome solve_optimal(std::string_view facelets, const SolveOptions& options, SplitPool* pool,
                           unsigned helpers, const std::atomic<bool>* cancel,
                           const SolutionCallback& onImprovement, const AccelTables* accel,
                           std::string_view tableDir, const MessageSink& sink) {
    const Clock::time_point began = Clock::now();
    SolveOutcome outcome;
    const auto finish = [&](SolveOutcome& o) {
        o.nanoseconds = nanoseconds_since(began);
        if (!o.solved())
            o.reason = describe_failure(o, facelets, options.max_length, options.time_limit);
        return o;
    };
    const CubeCheck check = check_cube_string(facelets);
    if (check.rejection) {
        outcome.status = *check.rejection;
        return finish(outcome);
    }
    if (optimal_tables() == nullptr) (void)open_optimal(tableDir, sink);
    const OptimalTables* opt = optimal_tables();
    if (opt == nullptr) {
        outcome.status = SolveStatus::Cancelled;
        outcome.nanoseconds = nanoseconds_since(began);
        outcome.reason = "there was no memory for the tables of the optimal search";
        return outcome;
    }
    const Tables t{search_tables(), prepared_tables(), *opt, views()};
    Stops stops;
    stops.timeLimit = options.time_limit;
    stops.start = std::time(nullptr);
    stops.cancel = cancel;
    if (options.budget > 0)
        stops.deadline = began + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(options.budget));
    const Node root = root_node(check.cube);
    int32_t lower = t.bound(root);

    // With a budget, the two-phase search gives a first solution at once.
    std::optional<SolveOutcome> best;
    if (options.budget > 0) {
        SolveOutcome first =
            solve_cube_with(facelets, options.max_length, options.time_limit, 0, accel, cancel);
        if (first.solved()) {
            first.phase1_length = 0;
            first.lower_bound = std::min(lower, first.length);
            first.optimal = first.length <= lower;
            if (onImprovement) onImprovement(first, seconds_since(began));
            best = std::move(first);
        }
    }
    uint64_t nodes = 0;
    const int32_t last = std::min(options.max_length, MAX_OPTIMAL_DEPTH);
    for (int32_t depth = lower; depth <= last; ++depth) {
        const DepthOutcome d = search_depth(t, root, depth, stops, pool, helpers);
        nodes += d.nodes;
        if (d.result == Result::Found) {
            outcome.status = SolveStatus::Solved;
            outcome.text = moves_text(d.moves, depth);
            outcome.length = depth;
            outcome.lower_bound = depth;
            outcome.optimal = true;
            if (best) outcome.stats = best->stats;
            outcome.stats.optimal_nodes = nodes;
            if (onImprovement && (!best || best->length > depth))
                onImprovement(outcome, seconds_since(began));
            return finish(outcome);
        }
        if (d.result == Result::Stopped) {
            if (best) {
                best->lower_bound = depth;
                best->optimal = best->length <= depth;
                best->stats.optimal_nodes = nodes;
                return finish(*best);
            }
            outcome.status = cancel != nullptr && cancel->load() ? SolveStatus::Cancelled
                                                                 : SolveStatus::TimeLimit;
            outcome.lower_bound = depth;
            outcome.stats.optimal_nodes = nodes;
            return finish(outcome);
        }
        lower = depth + 1;
    }
    outcome.status = SolveStatus::LengthLimit;
    outcome.lower_bound = lower;
    outcome.stats.optimal_nodes = nodes;
    return finish(outcome);
}

}  // namespace kelvaro

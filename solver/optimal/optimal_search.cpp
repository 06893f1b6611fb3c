#include "optimal_search.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cubies.h"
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
// A symmetric cube keeps about one piece of a depth in as many as it has
// symmetries, too few to share among the threads (the piece that holds the
// answer above all, which one thread searches up to the answer): from the
// depth of three-move pieces on, its pieces are cut below four moves, and
// from this depth on below five when it has at least FIVE_MOVE_SYMMETRIES
// (some ten thousand pieces then).
constexpr int32_t FIVE_MOVE_PIECES = 15;
constexpr std::size_t FIVE_MOVE_SYMMETRIES = 16;
// Nodes between two looks at the clock and the flags.
constexpr uint64_t CHECK_INTERVAL = uint64_t{1} << 14;
// The largest distance of the corners alone: no bound of theirs can cut off
// a cube with this many moves left.
constexpr int MAX_CORNER_DISTANCE = 11;

const Cubies SOLVED_CUBIES = cubies_of(get_cubiecube());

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

// [m]: the views in which move m, made before the inverse, keeps every
// coordinate its table reads (the table's target is a group the move is
// in, and its coordinates stay the same when such a move comes first): a U
// or D turn as seen along the view for every table, and at levels that
// bound the inverses by the phase-one table, any half turn too.
std::array<uint8_t, N_MOVE> same_inverse_views(const Views& views, bool phase1) {
    std::array<uint8_t, N_MOVE> same{};
    for (std::size_t m = 0; m < N_MOVE; ++m)
        for (std::size_t v = 0; v < N_VIEW; ++v) {
            const int seen = views.moves[v][m];
            const int face = seen / N_POWER;
            const bool upDown = face == U || face == D;
            const bool half = seen % N_POWER == 1;
            if (upDown || (phase1 && half)) same[m] = static_cast<uint8_t>(same[m] | 1U << v);
        }
    return same;
}

const Views& views() {
    static const Views v;
    return v;
}

// ---- The symmetries of the cube searched ----
//
// A symmetry S of the whole cube (a turn of it, or a mirror image) that
// keeps the cube X (S X S^-1 = X) carries every solution m1 m2 ... mn of X
// into one of the same length, (S m1 S^-1) (S m2 S^-1) ..., where each
// S m S^-1 is a move again (a mirror image makes a quarter turn the inverse
// turn of the mirrored face). The search makes no move twice on one face and
// none on D after U (L after R, B after F), so it sees a sequence as blocks:
// one or two moves on an axis, two in face order; the image of a block is a
// block, put into face order again. The images of the sequences the search
// makes are thus sequences it makes, of the same blocks in the same places.
//
// The answer at a depth is the first solution in search order, which is the
// order of the move indices. A subtree whose first blocks some symmetry of X
// carries to blocks earlier in that order holds no answer: the image of any
// solution in it is a solution that comes before it. Such subtrees are
// skipped; the first solution is still found, the same text as without the
// skipping, and a depth without solutions still has none found, so the
// bound proven is the same. A move on U, R or F that ends the moves made may
// start a block with the move after it; the image of that block in face order
// begins with the image of the move or an earlier move, so the move's image
// alone tells that the block's comes earlier (but not that it comes later).
// A cube that no symmetry but the identity keeps (almost every cube) skips
// nothing, so its nodes are those of the search without symmetries.

// The symmetries of the cube: the 16 that keep the U-D axis, after each of
// which the whole cube is turned a third about its URF-DBL diagonal 0, 1 or 2
// times. Symmetry 0 is the identity.
constexpr std::size_t N_CUBE_SYM = 3 * N_SYM;

struct CubeSymmetries {
    std::array<FaceletArrangement, N_CUBE_SYM> motion{};
    std::array<FaceletArrangement, N_CUBE_SYM> inverse{};
    // moves[s][m]: the move S m S^-1 for symmetry s.
    std::array<std::array<uint8_t, N_MOVE>, N_CUBE_SYM> moves{};

    CubeSymmetries() {
        std::array<cubiecube_t, N_MOVE> cubes{};
        for (int m = 0; m < N_MOVE; ++m) cubes[static_cast<std::size_t>(m)] = move_cube(m);
        FaceletArrangement turn = symmetry_arrangement(0);
        for (std::size_t k = 0; k < 3; ++k) {
            for (std::size_t s = 0; s < N_SYM; ++s) {
                const std::size_t i = k * N_SYM + s;
                motion[i] = arrangement_product(turn, symmetry_arrangement(static_cast<int>(s)));
                inverse[i] = inverse_arrangement(motion[i]);
                for (std::size_t m = 0; m < N_MOVE; ++m) {
                    const cubiecube_t image = conjugate_by_motion(cubes[m], motion[i], inverse[i]);
                    moves[i][m] = static_cast<uint8_t>(
                        std::find(cubes.begin(), cubes.end(), image) - cubes.begin());
                }
            }
            turn = arrangement_product(turn, diagonal_turn_arrangement());
        }
    }
};

const CubeSymmetries& cube_symmetries() {
    static const CubeSymmetries s;
    return s;
}

using Moves = std::array<uint8_t, MAX_OPTIMAL_DEPTH + 1>;

// The symmetries other than the identity that keep the cube searched, as
// maps of the moves.
struct Stabiliser {
    std::array<std::array<uint8_t, N_MOVE>, N_CUBE_SYM - 1> moves{};
    std::size_t count = 0;

    Stabiliser() = default;
    explicit Stabiliser(const cubiecube_t& cube) {
        const CubeSymmetries& s = cube_symmetries();
        for (std::size_t i = 1; i < N_CUBE_SYM; ++i)
            if (conjugate_by_motion(cube, s.motion[i], s.inverse[i]) == cube)
                moves[count++] = s.moves[i];
    }

    // Whether no symmetry is seen to carry the first `length` moves of
    // `made`, and every sequence that starts with them, to sequences earlier
    // in search order.
    [[nodiscard]] bool first_of_orbit(const Moves& made, int32_t length) const {
        const auto n = static_cast<std::size_t>(length);
        const auto axis = [&](std::size_t i) { return made[i] / N_POWER % OPPOSITE_AXIS; };
        for (std::size_t k = 0; k < count; ++k) {
            const std::array<uint8_t, N_MOVE>& map = moves[k];
            for (std::size_t i = 0; i < n; ++i) {
                // A block of two moves becomes their images in face order.
                uint8_t image = map[made[i]];
                if (i + 1 < n && axis(i + 1) == axis(i))
                    image = std::min(image, map[made[i + 1]]);
                else if (i > 0 && axis(i - 1) == axis(i))
                    image = std::max(image, map[made[i - 1]]);
                if (image != made[i]) {
                    if (image < made[i]) return false;
                    break;
                }
            }
        }
        return true;
    }
};

// A cube of the search: the coordinates of the cube seen along each axis
// (flip, twist, and the edge coordinate of the level's table for the cube
// itself: the slice coordinate at level 1), its corners, the inverse of the
// cube seen along each axis, and the bounds the level's tables give for
// the cube seen along each axis and for those inverses.
struct Node {
    std::array<uint16_t, N_VIEW> flip{};
    std::array<uint16_t, N_VIEW> twist{};
    std::array<uint16_t, N_VIEW> edge{};
    uint16_t URFtoDLF = 0;
    uint8_t parity = 0;
    std::array<uint8_t, 2 * N_VIEW> depth{};  // [v], then [N_VIEW + v] for the inverses
    std::array<Cubies, N_VIEW> inverse{};
};

// Children to bound together: child j is the cube after move move[j] of
// *parent[j]; within() leaves in keep the indices of those it keeps, in
// order.
template <std::size_t CAP>
struct Brood {
    std::array<Node, CAP> child;
    std::array<const Node*, CAP> parent;
    std::array<uint8_t, CAP> move;
    std::array<std::array<uint64_t, N_VIEW + 1>, CAP> at;  // the entries looked up
    std::array<uint16_t, CAP> keep;
    std::size_t count = 0;

    void add(const Node& p, const MoveList<N_MOVE>& list) {
        for (uint8_t k = 0; k < list.count; ++k) {
            parent[count] = &p;
            move[count++] = list.items[k];
        }
    }
};
using Children = Brood<N_MOVE>;
// The children of up to N_MOVE cubes.
using Grandchildren = Brood<N_MOVE * N_MOVE>;

// The tables a search at table level LEVEL reads (see OptimalTables).
template <int LEVEL>
struct Tables {
    static_assert(LEVEL >= 1 && LEVEL <= OPTIMAL_LEVELS);
    // The cube and its inverses are bounded by the phase-one table at level
    // 1, else by the bands of the level's edge table, with the phase-one
    // table below their first band.
    static constexpr bool PHASE1 = LEVEL == 1;
    static constexpr bool BANDS = !PHASE1;

    const SearchTables& st;
    const SolverTables& solver;
    const OptimalTables& opt;
    const Views& views;
    // [m]: bit v set when move m leaves the distance of the inverse seen
    // along view v as it was.
    std::array<uint8_t, N_MOVE> sameInverse = same_inverse_views(views, PHASE1);

    [[nodiscard]] uint64_t phase1_entry(uint32_t slice, uint32_t flip, uint32_t twist) const {
        return class_entry(opt.sym->flipSliceClass[std::size_t{slice} * N_FLIP + flip], twist);
    }
    // The entry of a class table for a cube of class `c` with this twist.
    [[nodiscard]] uint32_t class_entry(ClassSym c, uint32_t twist) const {
        return class_of(c) * uint32_t{N_TWIST} +
               opt.sym->twistConj[std::size_t{N_SYM} * twist + static_cast<std::size_t>(sym_of(c))];
    }
    [[nodiscard]] int phase1_distance(uint64_t entry) const {
        return getPruning(opt.phase1, static_cast<uint32_t>(entry));
    }
    [[nodiscard]] int band_distance(uint64_t entry) const {
        return opt.edges.band_bound(table_code<BandCode>(opt.edges.data, entry));
    }
    // The band "at most `floor` moves" bounds nothing. Where a cube of it
    // could still be cut off (fewer than `floor` moves left), its phase-one
    // distance, never more than its distance to the smaller subgroup of the
    // bands, bounds it instead: the cube seen along view v, bound `d` from
    // its band ...
    [[nodiscard]] int forward_or_phase1(int d, const Node& c, std::size_t v, int left) const {
        if constexpr (BANDS)
            if (d == 0 && left < opt.edges.floor)
                return phase1_distance(
                    phase1_entry(opt.edges.edges->slice[c.edge[v]], c.flip[v], c.twist[v]));
        return d;
    }
    // ... and an inverse.
    [[nodiscard]] int inverse_or_phase1(int d, const Cubies& inverse, int left) const {
        if constexpr (BANDS)
            if (d == 0 && left < opt.edges.floor)
                return phase1_distance(inverse_phase1_entry(inverse, edge_places(inverse.edge)));
        return d;
    }

    // ---- The bound of the cube seen along a view ----
    [[nodiscard]] uint32_t edge_of(const std::array<uint8_t, N_EDGE>& edge) const {
        if constexpr (PHASE1)
            return static_cast<uint32_t>(coordinates_of(Cubies{{}, edge}).slice);
        else
            return opt.edges.edges->value_of(edge);
    }
    [[nodiscard]] uint32_t solved_edge() const {
        if constexpr (PHASE1)
            return 0;
        else
            return opt.edges.edges->solved;
    }
    [[nodiscard]] uint16_t edge_after(uint16_t edge, std::size_t m) const {
        if constexpr (PHASE1)
            return st.sliceMove[std::size_t{edge} * N_MOVE + m];
        else
            return opt.edges.edges->move[std::size_t{edge} * N_MOVE + m];
    }
    [[nodiscard]] uint64_t forward_entry(uint32_t edge, uint32_t flip, uint32_t twist) const {
        if constexpr (PHASE1)
            return phase1_entry(edge, flip, twist);
        else
            return opt.edges.entry(edge, flip, twist);
    }
    void forward_prefetch(uint64_t entry) const {
        if constexpr (PHASE1)
            __builtin_prefetch(opt.phase1 + (entry >> 1));
        else
            __builtin_prefetch(opt.edges.data + (entry >> 2));
    }
    // Fetches ahead the class lookup of view v of c, where the entry needs one.
    void prefetch_class(const Node& c, std::size_t v) const {
        if constexpr (PHASE1)
            __builtin_prefetch(
                &opt.sym->flipSliceClass[std::size_t{c.edge[v]} * N_FLIP + c.flip[v]]);
    }
    // The bound of entry `entry`.
    [[nodiscard]] int forward_distance(uint64_t entry) const {
        if constexpr (PHASE1)
            return phase1_distance(entry);
        else
            return band_distance(entry);
    }

    // ---- The bound of the inverse seen along a view ----
    // The phase-one entry of an inverse whose edges stand at `places`.
    [[nodiscard]] uint64_t inverse_phase1_entry(const Cubies& inverse,
                                                const EdgePlaces& places) const {
        return phase1_entry(static_cast<uint32_t>(slice_of(places)),
                            static_cast<uint32_t>(flip_of(places)),
                            static_cast<uint32_t>(twist_of(inverse.corner)));
    }
    [[nodiscard]] uint64_t inverse_entry(const Cubies& inverse) const {
        const EdgePlaces places = edge_places(inverse.edge);
        if constexpr (PHASE1)
            return inverse_phase1_entry(inverse, places);
        else
            return opt.edges.entry(opt.edges.edges->value_of(inverse.edge, places),
                                   static_cast<uint32_t>(flip_of(places)),
                                   static_cast<uint32_t>(twist_of(inverse.corner)));
    }
    void inverse_prefetch(uint64_t entry) const {
        if constexpr (PHASE1)
            __builtin_prefetch(opt.phase1 + (entry >> 1));
        else
            __builtin_prefetch(opt.edges.data + (entry >> 2));
    }
    [[nodiscard]] int inverse_distance(uint64_t entry) const {
        if constexpr (PHASE1)
            return phase1_distance(entry);
        else
            return band_distance(entry);
    }

    [[nodiscard]] Node root(const cubiecube_t& cube) const {
        Node n;
        for (std::size_t v = 0; v < N_VIEW; ++v) {
            const cubiecube_t seen = seen_along(cube, v);
            n.flip[v] = static_cast<uint16_t>(getFlip(seen));
            n.twist[v] = static_cast<uint16_t>(getTwist(seen));
            n.edge[v] = static_cast<uint16_t>(edge_of(cubies_of(seen).edge));
            n.depth[v] = static_cast<uint8_t>(forward_or_phase1(
                forward_distance(forward_entry(n.edge[v], n.flip[v], n.twist[v])), n, v, 0));
            cubiecube_t inverse;
            invCubieCube(seen, inverse);
            n.inverse[v] = cubies_of(inverse);
            n.depth[N_VIEW + v] = static_cast<uint8_t>(
                inverse_or_phase1(inverse_distance(inverse_entry(n.inverse[v])), n.inverse[v], 0));
        }
        n.URFtoDLF = static_cast<uint16_t>(getURFtoDLF(cube));
        n.parity = static_cast<uint8_t>(cornerParity(cube));
        return n;
    }

    // The cube after move m seen along view v.
    void view_after(const Node& n, std::size_t m, std::size_t v, Node& c) const {
        const std::size_t mv = views.moves[v][m];
        c.flip[v] = st.flipMove[std::size_t{n.flip[v]} * N_MOVE + mv];
        c.twist[v] = st.twistMove[std::size_t{n.twist[v]} * N_MOVE + mv];
        c.edge[v] = edge_after(n.edge[v], mv);
    }
    // The corners' permutation after move m.
    void corners_after(const Node& n, std::size_t m, Node& c) const {
        c.URFtoDLF =
            static_cast<uint16_t>(solver.URFtoDLF_Move[std::size_t{n.URFtoDLF} * N_MOVE + m]);
        c.parity = static_cast<uint8_t>(parityMove[std::size_t{n.parity} * N_MOVE + m]);
    }
    // The cube after move m (its inverses left for inverse_after).
    void forward_after(const Node& n, std::size_t m, Node& c) const {
        for (std::size_t v = 0; v < N_VIEW; ++v) view_after(n, m, v, c);
        corners_after(n, m, c);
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
    [[nodiscard]] int corner_bound(const Node& n) const {
        return opt.corner_distance(2U * n.URFtoDLF + n.parity, n.twist[0]);
    }
    // The largest bound of the cube.
    [[nodiscard]] int bound(const Node& n) const {
        int b = corner_bound(n);
        for (const uint8_t d : n.depth) b = std::max(b, int{d});
        return b;
    }
    // Child c of n by move m, its inverses made, when every bound of it is
    // within `left` moves.
    [[nodiscard]] bool child_within(const Node& n, std::size_t m, int left, Node& c) const {
        forward_after(n, m, c);
        if (corner_bound(c) > left) return false;
        for (std::size_t v = 0; v < N_VIEW; ++v) {
            const int d = forward_or_phase1(
                forward_distance(forward_entry(c.edge[v], c.flip[v], c.twist[v])), c, v, left);
            if (d > left) return false;
            c.depth[v] = static_cast<uint8_t>(d);
        }
        for (std::size_t v = 0; v < N_VIEW; ++v) {
            inverse_after(n, m, v, c);
            const int d = inverse_or_phase1(inverse_distance(inverse_entry(c.inverse[v])),
                                            c.inverse[v], left);
            if (d > left) return false;
            c.depth[N_VIEW + v] = static_cast<uint8_t>(d);
        }
        return true;
    }
    // Keeps the children of `b` whose bounds are all within `left` moves:
    // their indices into b.keep, in order; returns how many there are. A
    // child is kept when no bound cuts it off, so the bounds may be taken in
    // any order: the same children are kept.
    //
    // A move after the cube is one before each inverse. Such a move can
    // change an inverse's distance by more than one, so in general a
    // parent's does not bound its child's; but where the move, as the view
    // sees it, belongs to the target group of the inverse's table (a U or D
    // turn; at level 1 any half turn too), the inverse's coordinates
    // stay the same, and so does its distance. Seen along the move's own
    // axis the child's inverse is thus as far as its parent's: the children
    // whose parent's inverse there has no moves to spare are cut off before
    // any lookup (more than half of them where most nodes are), and the
    // others look up two of their inverses, not three.
    //
    // Most nodes are children of the last levels but one or two, where each
    // view of the cube cuts off about half the children left: the views are
    // bounded one at a time, each worked out and looked up only for the
    // children the stages before left, then the corners with the last view,
    // then the inverses that the move changes, together; the lookups of
    // each stage are fetched ahead together, since each misses the caches.
    // The corners are not read at all while `left` is no less than the
    // largest distance their table holds.
    //
    // The cube's own distances and the corners' change by at most one, so
    // the lookups of a child whose parent's distance plus one is within
    // `left` could be skipped; at level 3 that is so for about one view in
    // twenty where most nodes are, and skipping them made no search faster.
    template <std::size_t CAP>
    std::size_t within(Brood<CAP>& b, int left) const {
        constexpr std::size_t LAST = N_VIEW - 1;
        // The children whose parent's inverse is too far in a view where
        // the move leaves the inverse's distance alone go at once; then the
        // first view for the others.
        std::size_t alive = 0;
        for (std::size_t j = 0; j < b.count; ++j) {
            const unsigned same = sameInverse[b.move[j]];
            const Node& p = *b.parent[j];
            bool ok = true;
            for (std::size_t v = 0; v < N_VIEW; ++v)
                ok &= (same >> v & 1U) == 0 || p.depth[N_VIEW + v] <= left;
            if (ok) b.keep[alive++] = static_cast<uint16_t>(j);
        }
        for (std::size_t a = 0; a < alive; ++a) {
            const std::size_t j = b.keep[a];
            view_after(*b.parent[j], b.move[j], 0, b.child[j]);
            prefetch_class(b.child[j], 0);
        }
        for (std::size_t a = 0; a < alive; ++a) {
            const std::size_t j = b.keep[a];
            const Node& c = b.child[j];
            b.at[j][0] = forward_entry(c.edge[0], c.flip[0], c.twist[0]);
            forward_prefetch(b.at[j][0]);
        }
        {
            std::size_t still = 0;
            for (std::size_t a = 0; a < alive; ++a) {
                const std::size_t j = b.keep[a];
                const int d = forward_or_phase1(forward_distance(b.at[j][0]), b.child[j], 0, left);
                b.child[j].depth[0] = static_cast<uint8_t>(d);
                if (d <= left) b.keep[still++] = static_cast<uint16_t>(j);
            }
            alive = still;
        }

        // The middle views, one at a time, for the children left.
        for (std::size_t v = 1; v < LAST; ++v) {
            for (std::size_t a = 0; a < alive; ++a) {
                const std::size_t j = b.keep[a];
                view_after(*b.parent[j], b.move[j], v, b.child[j]);
                prefetch_class(b.child[j], v);
            }
            for (std::size_t a = 0; a < alive; ++a) {
                const std::size_t j = b.keep[a];
                const Node& c = b.child[j];
                b.at[j][v] = forward_entry(c.edge[v], c.flip[v], c.twist[v]);
                forward_prefetch(b.at[j][v]);
            }
            std::size_t still = 0;
            for (std::size_t a = 0; a < alive; ++a) {
                const std::size_t j = b.keep[a];
                const int d = forward_or_phase1(forward_distance(b.at[j][v]), b.child[j], v, left);
                b.child[j].depth[v] = static_cast<uint8_t>(d);
                if (d <= left) b.keep[still++] = static_cast<uint16_t>(j);
            }
            alive = still;
        }

        // The last view and the corners of the children left.
        const SymmetryTables& sym = *opt.sym;
        const bool corners = left < MAX_CORNER_DISTANCE;
        for (std::size_t a = 0; a < alive; ++a) {
            const std::size_t j = b.keep[a];
            Node& c = b.child[j];
            view_after(*b.parent[j], b.move[j], LAST, c);
            prefetch_class(c, LAST);
            corners_after(*b.parent[j], b.move[j], c);
            b.at[j][N_VIEW] = 2U * c.URFtoDLF + c.parity;
            if (corners) __builtin_prefetch(&sym.corner8Class[b.at[j][N_VIEW]]);
        }
        for (std::size_t a = 0; a < alive; ++a) {
            const std::size_t j = b.keep[a];
            const Node& c = b.child[j];
            b.at[j][LAST] = forward_entry(c.edge[LAST], c.flip[LAST], c.twist[LAST]);
            forward_prefetch(b.at[j][LAST]);
            if (corners) {
                b.at[j][N_VIEW] = class_entry(sym.corner8Class[b.at[j][N_VIEW]], c.twist[0]);
                __builtin_prefetch(opt.corners + (b.at[j][N_VIEW] >> 1));
            }
        }
        std::size_t still = 0;
        for (std::size_t a = 0; a < alive; ++a) {
            const std::size_t j = b.keep[a];
            const int d =
                forward_or_phase1(forward_distance(b.at[j][LAST]), b.child[j], LAST, left);
            b.child[j].depth[LAST] = static_cast<uint8_t>(d);
            if (d <= left && (!corners || getPruning(opt.corners, static_cast<uint32_t>(
                                                                      b.at[j][N_VIEW])) <= left))
                b.keep[still++] = static_cast<uint16_t>(j);
        }
        alive = still;

        // The inverses of the children left: in the views where the move
        // leaves the inverse's distance alone it is the parent's (the
        // children whose parent's distance there was too large are gone
        // already); the others' looked up together.
        for (std::size_t a = 0; a < alive; ++a) {
            const std::size_t j = b.keep[a];
            const unsigned same = sameInverse[b.move[j]];
            for (std::size_t v = 0; v < N_VIEW; ++v) {
                if ((same >> v & 1U) != 0) continue;
                inverse_after(*b.parent[j], b.move[j], v, b.child[j]);
                b.at[j][v] = inverse_entry(b.child[j].inverse[v]);
                inverse_prefetch(b.at[j][v]);
            }
        }
        std::size_t kept = 0;
        for (std::size_t a = 0; a < alive; ++a) {
            const std::size_t j = b.keep[a];
            const Node& p = *b.parent[j];
            Node& c = b.child[j];
            const unsigned same = sameInverse[b.move[j]];
            bool ok = true;
            for (std::size_t v = 0; v < N_VIEW && ok; ++v) {
                if ((same >> v & 1U) != 0) continue;
                const int d = inverse_or_phase1(inverse_distance(b.at[j][v]), c.inverse[v], left);
                c.depth[N_VIEW + v] = static_cast<uint8_t>(d);
                ok = d <= left;
            }
            if (!ok) continue;
            for (std::size_t v = 0; v < N_VIEW; ++v) {
                if ((same >> v & 1U) == 0) continue;
                inverse_after(p, b.move[j], v, c);
                const int d = inverse_or_phase1(p.depth[N_VIEW + v], c.inverse[v], left);
                c.depth[N_VIEW + v] = static_cast<uint8_t>(d);
                ok = ok && d <= left;
            }
            if (ok) b.keep[kept++] = static_cast<uint16_t>(j);
        }
        return kept;
    }
    // Whether child c of n by move m is the solved cube.
    [[nodiscard]] bool child_solved(const Node& n, std::size_t m, Node& c) const {
        forward_after(n, m, c);
        if (c.flip[0] != 0 || c.twist[0] != 0 || c.edge[0] != solved_edge() || c.URFtoDLF != 0 ||
            c.parity != 0)
            return false;
        inverse_after(n, m, 0, c);
        return c.inverse[0] == SOLVED_CUBIES;
    }
};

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
template <typename Tables>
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
        if (count_nodes(before, list.count)) return Result::Stopped;
        Children children;
        children.add(n, list);
        const std::size_t kept = t_.within(children, left);
        if (left == 1 || kept < 2) {
            for (std::size_t a = 0; a < kept; ++a) {
                const std::size_t j = children.keep[a];
                const std::size_t m = children.move[j];
                moves_[static_cast<std::size_t>(level)] = static_cast<uint8_t>(m);
                const Result r =
                    search(children.child[j], level + 1, static_cast<int>(m / N_POWER));
                if (r != Result::None) return r;
            }
            return Result::None;
        }
        // The children of all the children kept are bounded together, so
        // that each stage of their lookups is one long run of fetches; then
        // each child is searched as search() would, its own children already
        // bounded.
        Grandchildren& grand = grandchildren(level);
        grand.count = 0;
        std::array<std::size_t, N_MOVE + 1> start{};
        for (std::size_t a = 0; a < kept; ++a) {
            const std::size_t j = children.keep[a];
            start[a] = grand.count;
            grand.add(children.child[j], PHASE1_MOVE_LISTS[children.move[j] / N_POWER]);
        }
        start[kept] = grand.count;
        const std::size_t grandKept = t_.within(grand, left - 1);
        std::size_t q = 0;
        for (std::size_t a = 0; a < kept; ++a) {
            moves_[static_cast<std::size_t>(level)] = children.move[children.keep[a]];
            if (count_nodes(nodes_, start[a + 1] - start[a])) return Result::Stopped;
            for (; q < grandKept && grand.keep[q] < start[a + 1]; ++q) {
                const std::size_t g = grand.keep[q];
                const std::size_t m = grand.move[g];
                moves_[static_cast<std::size_t>(level + 1)] = static_cast<uint8_t>(m);
                const Result r = search(grand.child[g], level + 2, static_cast<int>(m / N_POWER));
                if (r != Result::None) return r;
            }
        }
        return Result::None;
    }
    // Counts the `children` of a node searched, nodes_ being `before` until
    // then; whether the search must end, which is looked at once in every
    // CHECK_INTERVAL nodes.
    bool count_nodes(uint64_t before, std::size_t children) {
        nodes_ = before + children;
        return before / CHECK_INTERVAL != nodes_ / CHECK_INTERVAL && must_end();
    }
    // The storage of the grandchildren bounded at `level`, one per level
    // and thread, made on first use.
    static Grandchildren& grandchildren(int32_t level) {
        thread_local std::array<std::unique_ptr<Grandchildren>, MAX_OPTIMAL_DEPTH + 1> storage;
        std::unique_ptr<Grandchildren>& g = storage[static_cast<std::size_t>(level)];
        if (!g) g = std::make_unique<Grandchildren>();
        return *g;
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
// whose bounds leave room for the rest and whose first moves are the first
// of their orbit under `kept`, with the nodes made on the way.
template <typename Tables>
void cut_pieces(const Tables& t, const Stabiliser& kept, const Node& n, Piece& at, int32_t depth,
                int32_t level, std::vector<Piece>& pieces, uint64_t& nodes) {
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
        at.moves[static_cast<std::size_t>(at.level)] = static_cast<uint8_t>(m);
        if (!kept.first_of_orbit(at.moves, at.level + 1)) continue;
        if (!t.child_within(n, m, left, at.node)) continue;
        ++at.level;
        const Node child = at.node;
        cut_pieces(t, kept, child, at, depth, level, pieces, nodes);
        --at.level;
    }
}

// One depth's pieces, searched by the caller and the pool's helpers.
template <typename Tables>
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
            PieceSearch<Tables> search(t_, depth_, stops_, &first_, i);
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

template <typename Tables>
DepthOutcome search_depth(const Tables& t, const Stabiliser& kept, const Node& root, int32_t depth,
                          const Stops& stops, SplitPool* pool, unsigned helpers) {
    DepthOutcome out;
    if (depth == 0) {
        out.result = root.inverse[0] == SOLVED_CUBIES ? Result::Found : Result::None;
        return out;
    }
    int32_t level = depth >= THREE_MOVE_PIECES ? 3 : depth >= TWO_MOVE_PIECES ? 2 : 0;
    if (kept.count > 0 && level == 3)
        level = depth >= FIVE_MOVE_PIECES && kept.count + 1 >= FIVE_MOVE_SYMMETRIES ? 5 : 4;
    std::vector<Piece> pieces;
    Piece at{root, {}, 0};
    cut_pieces(t, kept, root, at, depth, level, pieces, out.nodes);
    if (pieces.empty()) return out;
    DepthJob<Tables> job(t, depth, stops, std::move(pieces), helpers);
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

namespace {

// Calls f with the search tables of the level of `opt`.
template <typename F>
auto with_tables(const OptimalTables& opt, F&& f) {
    switch (opt.level) {
        case 1:
            return f(Tables<1>{search_tables(), prepared_tables(), opt, views()});
        case 2:
            return f(Tables<2>{search_tables(), prepared_tables(), opt, views()});
        default:
            return f(Tables<3>{search_tables(), prepared_tables(), opt, views()});
    }
}

}  // namespace

int optimal_lower_bound(const OptimalTables& tables, const cubiecube_t& cube) {
    return with_tables(tables, [&](const auto& t) { return t.bound(t.root(cube)); });
}

namespace {

// The search on `opt` (which may be null for a text that is no cube), its
// times counted from `began`, skipping the subtrees that the cube's
// symmetries make alike when `symmetries` is set.
SolveOutcome solve_on(const OptimalTables* opt, std::string_view facelets,
                      const SolveOptions& options, SplitPool* pool, unsigned helpers,
                      const std::atomic<bool>* cancel, const SolutionCallback& onImprovement,
                      const AccelTables* accel, Clock::time_point began, bool symmetries) {
    SolveOutcome outcome;
    const auto finish = [&](SolveOutcome& o) {
        o.nanoseconds = nanoseconds_since(began);
        if (!o.solved())
            o.reason = describe_failure(o, facelets, options.max_length, options.time_limit);
        return o;
    };
    const CubeCheck check = check_cube_string(facelets);
    if (check.rejection || opt == nullptr) {
        outcome.status = check.rejection.value_or(SolveStatus::Cancelled);
        return finish(outcome);
    }
    return with_tables(*opt, [&](const auto& t) {
        Stops stops;
        stops.timeLimit = options.time_limit;
        stops.start = std::time(nullptr);
        stops.cancel = cancel;
        if (options.budget > 0)
            stops.deadline = began + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(options.budget));
        const Node root = t.root(check.cube);
        const Stabiliser kept = symmetries ? Stabiliser(check.cube) : Stabiliser();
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
            const DepthOutcome d = search_depth(t, kept, root, depth, stops, pool, helpers);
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
    });
}

}  // namespace

SolveOutcome solve_optimal(std::string_view facelets, const SolveOptions& options, SplitPool* pool,
                           unsigned helpers, const std::atomic<bool>* cancel,
                           const SolutionCallback& onImprovement, const AccelTables* accel,
                           int level, std::string_view tableDir, const MessageSink& sink) {
    const Clock::time_point began = Clock::now();
    // A text that is no cube is refused before any table is prepared.
    if (!check_cube_string(facelets).rejection) {
        if (optimal_tables(level) == nullptr) (void)open_optimal(level, tableDir, sink);
        if (optimal_tables(level) == nullptr) {
            SolveOutcome outcome;
            outcome.status = SolveStatus::Cancelled;
            outcome.nanoseconds = nanoseconds_since(began);
            outcome.reason = "there was no memory for the tables of the optimal search at level " +
                             std::to_string(level);
            return outcome;
        }
    }
    return solve_on(optimal_tables(level), facelets, options, pool, helpers, cancel, onImprovement,
                    accel, began, true);
}

SolveOutcome solve_optimal_with(const OptimalTables& tables, std::string_view facelets,
                                const SolveOptions& options, SplitPool* pool, unsigned helpers,
                                const std::atomic<bool>* cancel,
                                const SolutionCallback& onImprovement, const AccelTables* accel,
                                bool symmetries) {
    return solve_on(&tables, facelets, options, pool, helpers, cancel, onImprovement, accel,
                    Clock::now(), symmetries);
}

int optimal_symmetry_count(const cubiecube_t& cube) {
    return static_cast<int>(Stabiliser(cube).count) + 1;
}

bool optimal_piece_kept(const cubiecube_t& cube, std::span<const uint8_t> moves) {
    Moves made{};
    const std::size_t length = std::min(moves.size(), made.size());
    std::copy_n(moves.begin(), length, made.begin());
    return Stabiliser(cube).first_of_orbit(made, static_cast<int32_t>(length));
}

}  // namespace kelvaro

#include "symmetry.h"

#include <algorithm>
#include <bit>
#include <mutex>

#include "classify.h"
#include "solver/coordinates.h"
#include "solver/facecube.h"
#include "solver/table_workers.h"

namespace kelvaro {

namespace {

// ---- Geometry of the facelets ----

// A facelet's place in space: x towards R, y towards U, z towards F; the
// face's own coordinate is +-2, the other two -1..1.
using Point = std::array<int, 3>;

constexpr Point facelet_point(int facelet) {
    const int face = facelet / N_FACELET_PER_FACE;
    const int row = facelet % N_FACELET_PER_FACE / 3;
    const int col = facelet % 3;
    switch (face) {
        case U:
            return {col - 1, 2, row - 1};
        case R:
            return {2, 1 - row, 1 - col};
        case F:
            return {col - 1, 1 - row, 2};
        case D:
            return {col - 1, -2, 1 - row};
        case L:
            return {-2, 1 - row, col - 1};
        default:
            return {1 - col, 1 - row, -2};  // B
    }
}

constexpr int facelet_at(const Point& p) {
    for (int f = 0; f < N_FACELET; ++f)
        if (facelet_point(f) == p) return f;
    return -1;
}

// The three motions that generate the symmetries; the third of a turn about
// the URF-DBL diagonal that carries one axis to the next; and the two quarter
// turns that take the R-L and the F-B axis onto the U-D axis.
enum class Motion : uint8_t {
    MirrorLR,
    QuarterTurnU,
    HalfTurnF,
    ThirdTurnURF,
    QuarterTurnF,
    QuarterTurnR
};

constexpr Point moved(Motion motion, const Point& p) {
    switch (motion) {
        case Motion::MirrorLR:
            return {-p[0], p[1], p[2]};
        case Motion::QuarterTurnU:
            return {-p[2], p[1], p[0]};  // F to L, as the move U
        case Motion::HalfTurnF:
            return {-p[0], -p[1], p[2]};
        case Motion::ThirdTurnURF:
            return {p[1], p[2], p[0]};  // U to R, R to F, F to U
        case Motion::QuarterTurnF:
            return {p[1], -p[0], p[2]};  // R to D
        default:
            return {p[0], -p[2], p[1]};  // QuarterTurnR: F to D
    }
}

// The arrangement after moving every sticker of the solved cube by `motion`:
// the sticker from place q goes to motion(q), so place p holds the sticker
// whose image p is.
FaceletArrangement arrangement_of_motion(Motion motion) {
    FaceletArrangement a{};
    for (int q = 0; q < N_FACELET; ++q)
        a[static_cast<std::size_t>(facelet_at(moved(motion, facelet_point(q))))] =
            static_cast<uint8_t>(q);
    return a;
}

FaceletArrangement product(const FaceletArrangement& a, const FaceletArrangement& b) {
    FaceletArrangement c{};
    for (std::size_t p = 0; p < c.size(); ++p) c[p] = a[b[p]];
    return c;
}

FaceletArrangement identity_arrangement() {
    FaceletArrangement a{};
    for (std::size_t p = 0; p < a.size(); ++p) a[p] = static_cast<uint8_t>(p);
    return a;
}

struct Symmetries {
    std::array<FaceletArrangement, N_SYM> arrangement{};
    std::array<int, N_SYM> inverse{};
    std::array<cubiecube_t, N_SYM> cube{};  // the cubie positions they move to
    std::array<bool, N_SYM> mirror{};
};

const Symmetries& symmetries() {
    static const Symmetries sym = [] {
        Symmetries s;
        const FaceletArrangement mirror = arrangement_of_motion(Motion::MirrorLR);
        const FaceletArrangement turnU = arrangement_of_motion(Motion::QuarterTurnU);
        const FaceletArrangement turnF = arrangement_of_motion(Motion::HalfTurnF);
        for (int f2 = 0; f2 < 2; ++f2)
            for (int u4 = 0; u4 < 4; ++u4)
                for (int m = 0; m < 2; ++m) {
                    FaceletArrangement a = identity_arrangement();
                    if (m) a = product(a, mirror);
                    for (int k = 0; k < u4; ++k) a = product(a, turnU);
                    if (f2) a = product(a, turnF);
                    const auto i = static_cast<std::size_t>(symmetry_index(f2, u4, m));
                    s.arrangement[i] = a;
                    s.mirror[i] = m != 0;
                    s.cube[i] = cube_of(a);
                }
        const FaceletArrangement id = identity_arrangement();
        for (std::size_t i = 0; i < N_SYM; ++i)
            for (std::size_t j = 0; j < N_SYM; ++j)
                if (product(s.arrangement[i], s.arrangement[j]) == id)
                    s.inverse[i] = static_cast<int>(j);
        return s;
    }();
    return sym;
}

// Which cubie and which of its stickers each facelet is.
struct FaceletOwner {
    bool corner = false;
    uint8_t cubie = 0;
    uint8_t sticker = 0;
};

constexpr auto FACELET_OWNER = [] {
    std::array<FaceletOwner, N_FACELET> owner{};
    for (int c = 0; c < N_CORNER; ++c)
        for (int n = 0; n < 3; ++n)
            owner[static_cast<std::size_t>(cornerFacelet[c][n])] = {true, static_cast<uint8_t>(c),
                                                                    static_cast<uint8_t>(n)};
    for (int e = 0; e < N_EDGE; ++e)
        for (int n = 0; n < 2; ++n)
            owner[static_cast<std::size_t>(edgeFacelet[e][n])] = {false, static_cast<uint8_t>(e),
                                                                  static_cast<uint8_t>(n)};
    return owner;
}();

template <std::size_t N>
int parity_of(const int32_t* p) {
    int s = 0;
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j) s ^= static_cast<int>(p[i] > p[j]);
    return s;
}

// ---- Flip and slice ----

uint32_t direct_flip_slice(int flip, int slice, int s) {
    cubiecube_t cube = get_cubiecube();
    setFRtoBR(cube, static_cast<int16_t>(slice * N_SLICE_ORDER));
    setFlip(cube, static_cast<int16_t>(flip));
    const cubiecube_t c = conjugate(cube, s);
    return static_cast<uint32_t>(getFRtoBR(c) / N_SLICE_ORDER * N_FLIP + getFlip(c));
}

// ---- Eight corners, eight U/D edges ----

// A cube whose corners stand as corner8 says (all twisted 0).
cubiecube_t cube_of_corner8(int corner8) {
    cubiecube_t cube = get_cubiecube();
    setURFtoDLF(cube, static_cast<int16_t>(corner8 / 2));
    if (cornerParity(cube) != corner8 % 2) {
        // DBL and DRB take the two places left; swapping them changes the parity.
        std::size_t a = N_CORNER, b = N_CORNER;
        for (std::size_t i = 0; i < N_CORNER; ++i)
            if (cube.cp[i] >= DBL) (a == N_CORNER ? a : b) = i;
        std::swap(cube.cp[a], cube.cp[b]);
    }
    return cube;
}

// A cube whose U/D edges stand as edge8 says, the middle layer solved.
cubiecube_t cube_of_edge8(int edge8) {
    cubiecube_t c = get_cubiecube();
    setURtoDF(c, edge8 / 2);
    cubiecube_t cube = get_cubiecube();
    int32_t next = DL;
    for (std::size_t i = 0; i < DB + 1; ++i) cube.ep[i] = c.ep[i] <= DF ? c.ep[i] : next++;
    if (parity_of<8>(cube.ep.data()) != edge8 % 2) {
        std::size_t a = N_EDGE, b = N_EDGE;
        for (std::size_t i = 0; i < DB + 1; ++i)
            if (cube.ep[i] >= DL) (a == N_EDGE ? a : b) = i;
        std::swap(cube.ep[a], cube.ep[b]);
    }
    return cube;
}

// Bits set in each byte (a table: the processor's own count may be missing
// from the targeted instruction set).
constexpr auto BITS_SET = [] {
    std::array<uint8_t, 256> n{};
    for (unsigned b = 0; b < 256; ++b) n[b] = static_cast<uint8_t>(std::popcount(b));
    return n;
}();

// Index of a permutation of 0..7 (its Lehmer code), 0..40319.
uint32_t lehmer8(const std::array<uint8_t, 8>& q) {
    uint32_t r = 0;
    unsigned unused = 0xFF;
    for (unsigned i = 0; i < 8; ++i) {
        const unsigned below = (1U << q[i]) - 1;
        r = r * (8 - i) + BITS_SET[below & unused];
        unused &= ~(1U << q[i]);
    }
    return r;
}

// The permutations of eight pieces (corners, or U/D edges) for each value
// of a coordinate, the value of each permutation, and their conjugation: a
// symmetry moves the eight places among themselves and renames the pieces
// the same way.
struct EightPieces {
    std::vector<std::array<uint8_t, 8>> perm;  // by coordinate value
    std::vector<uint16_t> value;               // by Lehmer code

    template <typename CubeOf>
    void build(CubeOf&& cubeOf, bool corners, TableWorkers& workers) {
        perm.resize(40320);
        value.resize(40320);
        constexpr std::size_t SLICE = 512;
        workers.parallel_for((40320 + SLICE - 1) / SLICE, [&](std::size_t k) {
            for (std::size_t v = k * SLICE; v < std::min<std::size_t>(40320, (k + 1) * SLICE);
                 ++v) {
                const cubiecube_t cube = cubeOf(static_cast<int>(v));
                for (std::size_t i = 0; i < 8; ++i)
                    perm[v][i] = static_cast<uint8_t>(corners ? cube.cp[i] : cube.ep[i]);
                value[lehmer8(perm[v])] = static_cast<uint16_t>(v);
            }
        });
    }
    [[nodiscard]] uint32_t conj(uint32_t v, int s, bool corners) const {
        const Symmetries& sym = symmetries();
        const cubiecube_t& S = sym.cube[static_cast<std::size_t>(s)];
        const cubiecube_t& Si =
            sym.cube[static_cast<std::size_t>(sym.inverse[static_cast<std::size_t>(s)])];
        const std::array<uint8_t, 8>& p = perm[v];
        std::array<uint8_t, 8> q{};
        for (std::size_t i = 0; i < 8; ++i) {
            const auto from = static_cast<std::size_t>(corners ? Si.cp[i] : Si.ep[i]);
            q[i] = static_cast<uint8_t>(corners ? S.cp[p[from]] : S.ep[p[from]]);
        }
        return value[lehmer8(q)];
    }
};

}  // namespace

FaceletArrangement arrangement_of(const cubiecube_t& cube) {
    FaceletArrangement a = identity_arrangement();
    for (std::size_t i = 0; i < N_CORNER; ++i)
        for (int n = 0; n < 3; ++n)
            a[static_cast<std::size_t>(
                cornerFacelet[i][static_cast<std::size_t>((n + cube.co[i]) % 3)])] =
                static_cast<uint8_t>(cornerFacelet[static_cast<std::size_t>(cube.cp[i])]
                                                  [static_cast<std::size_t>(n)]);
    for (std::size_t i = 0; i < N_EDGE; ++i)
        for (int n = 0; n < 2; ++n)
            a[static_cast<std::size_t>(
                edgeFacelet[i][static_cast<std::size_t>((n + cube.eo[i]) % 2)])] =
                static_cast<uint8_t>(
                    edgeFacelet[static_cast<std::size_t>(cube.ep[i])][static_cast<std::size_t>(n)]);
    return a;
}

cubiecube_t cube_of(const FaceletArrangement& a) {
    cubiecube_t cube;
    for (std::size_t i = 0; i < N_CORNER; ++i) {
        const FaceletOwner& o = FACELET_OWNER[a[static_cast<std::size_t>(cornerFacelet[i][0])]];
        cube.cp[i] = o.cubie;
        cube.co[i] = static_cast<int8_t>((3 - o.sticker) % 3);
    }
    for (std::size_t i = 0; i < N_EDGE; ++i) {
        const FaceletOwner& o = FACELET_OWNER[a[static_cast<std::size_t>(edgeFacelet[i][0])]];
        cube.ep[i] = o.cubie;
        cube.eo[i] = static_cast<int8_t>(o.sticker);
    }
    return cube;
}

const FaceletArrangement& symmetry_arrangement(int s) {
    return symmetries().arrangement[static_cast<std::size_t>(s)];
}

int inverse_symmetry(int s) {
    return symmetries().inverse[static_cast<std::size_t>(s)];
}

cubiecube_t conjugate_by_facelets(const cubiecube_t& x, int s) {
    const Symmetries& sym = symmetries();
    const auto i = static_cast<std::size_t>(s);
    return conjugate_by_motion(x, sym.arrangement[i],
                               sym.arrangement[static_cast<std::size_t>(sym.inverse[i])]);
}

cubiecube_t conjugate_by_motion(const cubiecube_t& x, const FaceletArrangement& motion,
                                const FaceletArrangement& inverse) {
    return cube_of(product(product(motion, arrangement_of(x)), inverse));
}

const FaceletArrangement& diagonal_turn_arrangement() {
    static const FaceletArrangement turn = arrangement_of_motion(Motion::ThirdTurnURF);
    return turn;
}

FaceletArrangement inverse_arrangement(const FaceletArrangement& a) {
    FaceletArrangement inverse{};
    for (std::size_t p = 0; p < a.size(); ++p) inverse[a[p]] = static_cast<uint8_t>(p);
    return inverse;
}

FaceletArrangement arrangement_product(const FaceletArrangement& a, const FaceletArrangement& b) {
    return product(a, b);
}

// Every symmetry takes U/D facelets to U/D facelets, so it moves the corners
// without twisting them, and a mirror image reverses their turning sense:
// the twists are carried along and, for a mirror, negated. Edges have only
// two orientations, so the cubie product serves for all of them.
cubiecube_t conjugate(const cubiecube_t& x, int s) {
    const Symmetries& sym = symmetries();
    const auto si = static_cast<std::size_t>(s);
    const cubiecube_t& S = sym.cube[si];
    const cubiecube_t& Si = sym.cube[static_cast<std::size_t>(sym.inverse[si])];
    cubiecube_t y;
    for (std::size_t i = 0; i < N_CORNER; ++i) {
        const auto j = static_cast<std::size_t>(Si.cp[i]);
        y.cp[i] = S.cp[static_cast<std::size_t>(x.cp[j])];
        y.co[i] = static_cast<int8_t>(sym.mirror[si] ? (3 - x.co[j]) % 3 : x.co[j]);
    }
    for (std::size_t i = 0; i < N_EDGE; ++i) {
        const auto j = static_cast<std::size_t>(Si.ep[i]);
        y.ep[i] = S.ep[static_cast<std::size_t>(x.ep[j])];
        y.eo[i] = static_cast<int8_t>(S.eo[static_cast<std::size_t>(x.ep[j])] ^ x.eo[j] ^ Si.eo[i]);
    }
    return y;
}

cubiecube_t conjugate_by_axis_turn(const cubiecube_t& x, int axis) {
    const FaceletArrangement turn =
        arrangement_of_motion(axis == 0 ? Motion::QuarterTurnR : Motion::QuarterTurnF);
    FaceletArrangement back{};
    for (std::size_t p = 0; p < turn.size(); ++p) back[turn[p]] = static_cast<uint8_t>(p);
    return cube_of(product(product(turn, arrangement_of(x)), back));
}

uint32_t corner8_of_cube(const cubiecube_t& cube) {
    return static_cast<uint32_t>(2 * getURFtoDLF(cube) + cornerParity(cube));
}

uint32_t edge8_of_cube(const cubiecube_t& cube) {
    return static_cast<uint32_t>(2 * getURtoDF(cube) + parity_of<8>(cube.ep.data()));
}

uint32_t conjugate_flip_slice(const SymmetryTables& t, uint32_t flipSlice, int s) {
    const uint32_t slice = flipSlice / N_FLIP;
    const uint32_t flip = flipSlice % N_FLIP;
    const std::size_t at = N_SYM * slice + static_cast<uint32_t>(s);
    return t.sliceConj[at] * uint32_t{N_FLIP} +
           (t.flipPart[N_SYM * flip + static_cast<uint32_t>(s)] ^ t.sliceFlip[at]);
}

void build_symmetry_tables(SymmetryTables& t, TableWorkers& workers) {
    t.twistConj.resize(N_TWIST * N_SYM);
    t.flipPart.resize(N_FLIP * N_SYM);
    t.sliceFlip.resize(N_SLICE * N_SYM);
    t.sliceConj.resize(N_SLICE * N_SYM);
    // One job per symmetry and part (twists, flips, slices), so that the
    // work spreads over more than sixteen workers.
    workers.parallel_for(3 * N_SYM, [&](std::size_t job) {
        const int s = static_cast<int>(job % N_SYM);
        switch (job / N_SYM) {
            case 0:
                for (int tw = 0; tw < N_TWIST; ++tw) {
                    cubiecube_t cube = get_cubiecube();
                    setTwist(cube, static_cast<int16_t>(tw));
                    t.twistConj[static_cast<std::size_t>(N_SYM * tw + s)] =
                        static_cast<uint16_t>(getTwist(conjugate(cube, s)));
                }
                break;
            // An edge's orientation after conjugation is its orientation
            // before, moved, plus a flip for the middle-layer edges that
            // depends only on where they stand:
            // flip' = flipPart[flip] ^ sliceFlip[slice].
            case 1:
                for (int f = 0; f < N_FLIP; ++f)
                    t.flipPart[static_cast<std::size_t>(N_SYM * f + s)] =
                        static_cast<uint16_t>(direct_flip_slice(f, 0, s) % N_FLIP);
                break;
            default: {
                const uint32_t base = direct_flip_slice(0, 0, s) % N_FLIP;
                for (int sl = 0; sl < N_SLICE; ++sl) {
                    const uint32_t v = direct_flip_slice(0, sl, s);
                    t.sliceFlip[static_cast<std::size_t>(N_SYM * sl + s)] =
                        static_cast<uint16_t>((v % N_FLIP) ^ base);
                    t.sliceConj[static_cast<std::size_t>(N_SYM * sl + s)] =
                        static_cast<uint16_t>(v / N_FLIP);
                }
            }
        }
    });

    classify(
        N_FLIPSLICE,
        [&](int v, int s) { return conjugate_flip_slice(t, static_cast<uint32_t>(v), s); },
        t.flipSliceClass, t.flipSliceRep, t.flipSliceStabilizer, workers);

    EightPieces corners;
    corners.build(cube_of_corner8, true, workers);
    classify(
        N_CORNER8, [&](int v, int s) { return corners.conj(static_cast<uint32_t>(v), s, true); },
        t.corner8Class, t.corner8Rep, t.corner8Stabilizer, workers);

    EightPieces edges;
    edges.build(cube_of_edge8, false, workers);
    t.edge8Conj.resize(static_cast<std::size_t>(N_EDGE8) * N_SYM);
    constexpr std::size_t SLICE = 1024;
    workers.parallel_for((N_EDGE8 + SLICE - 1) / SLICE, [&](std::size_t k) {
        const std::size_t end = std::min<std::size_t>(N_EDGE8, (k + 1) * SLICE);
        for (std::size_t e = k * SLICE; e < end; ++e)
            for (int s = 0; s < N_SYM; ++s)
                t.edge8Conj[N_SYM * e + static_cast<std::size_t>(s)] =
                    static_cast<uint16_t>(edges.conj(static_cast<uint32_t>(e), s, false));
    });

    for (int x = 0; x < N_SLICE_ORDER; ++x) {
        cubiecube_t cube = get_cubiecube();
        setFRtoBR(cube, static_cast<int16_t>(x));
        t.slicePermParity[static_cast<std::size_t>(x)] =
            static_cast<uint8_t>(parity_of<4>(cube.ep.data() + FR));
    }
}

}  // namespace kelvaro

// Independent checks for the fuzz targets: face turns applied to the 54
// stickers straight from the geometry of the net (no solver code), a reader
// for solution texts, and the test whether a sticker text shows a real cube.
#pragma once

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::fuzz {

inline constexpr std::string_view kFaceLetters = "URFDLB";
inline constexpr std::string_view kSolved =
    "UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB";
inline constexpr int kStickers = 54;

// Stops the fuzzer with a message; libFuzzer records the input as a crash.
[[noreturn]] inline void fail(const std::string& what, std::string_view input) {
    std::fprintf(stderr, "check failed: %s\ninput (%zu bytes): ", what.c_str(), input.size());
    for (unsigned char c : input) std::fprintf(stderr, "%02x", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

struct Vec {
    int x, y, z;
    friend bool operator==(const Vec&, const Vec&) = default;
};

// Position of the cubie a sticker sits on and the outward normal of its face,
// with x to the right, y up and z to the front. Each face is read row by row
// from the top left as seen in the cross-shaped net (U above F; L F R B in a
// row; D below F).
struct Sticker {
    Vec pos, normal;
};

inline Sticker sticker_of(int index) {
    const int face = index / 9, r = index % 9 / 3, c = index % 3;
    switch (face) {
        case 0:
            return {{c - 1, 1, r - 1}, {0, 1, 0}};  // U, top row at the back
        case 1:
            return {{1, 1 - r, 1 - c}, {1, 0, 0}};  // R, left column at the front
        case 2:
            return {{c - 1, 1 - r, 1}, {0, 0, 1}};  // F
        case 3:
            return {{c - 1, -1, 1 - r}, {0, -1, 0}};  // D, top row at the front
        case 4:
            return {{-1, 1 - r, c - 1}, {-1, 0, 0}};  // L, left column at the back
        default:
            return {{1 - c, 1 - r, -1}, {0, 0, -1}};  // B, left column at the right
    }
}

inline int dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A quarter turn clockwise as seen from outside along the normal n.
inline Vec quarter_turn(Vec v, Vec n) {
    const int d = dot(n, v);
    const Vec c = cross(n, v);
    return {d * n.x - c.x, d * n.y - c.y, d * n.z - c.z};
}

// For each face, where a clockwise quarter turn takes each sticker.
inline const std::array<std::array<int, kStickers>, 6>& turn_targets() {
    static const auto targets = [] {
        std::array<std::array<int, kStickers>, 6> t{};
        for (int face = 0; face < 6; ++face) {
            const Vec n = sticker_of(face * 9 + 4).normal;
            for (int s = 0; s < kStickers; ++s) {
                const Sticker st = sticker_of(s);
                if (dot(st.pos, n) != 1) {
                    t[face][s] = s;
                    continue;
                }
                const Sticker moved{quarter_turn(st.pos, n), quarter_turn(st.normal, n)};
                for (int d = 0; d < kStickers; ++d) {
                    const Sticker sd = sticker_of(d);
                    if (sd.pos == moved.pos && sd.normal == moved.normal) t[face][s] = d;
                }
            }
        }
        return t;
    }();
    return targets;
}

// Turns `face` clockwise `quarters` times on the sticker text.
inline void turn(std::string& stickers, int face, int quarters) {
    for (int q = 0; q < quarters; ++q) {
        std::string next = stickers;
        for (int s = 0; s < kStickers; ++s) next[turn_targets()[face][s]] = stickers[s];
        stickers = std::move(next);
    }
}

struct Move {
    int face;   // 0..5 = U R F D L B
    int power;  // 1 clockwise, 2 half, 3 anticlockwise
};

struct ParsedSolution {
    std::vector<Move> moves;
    std::optional<std::size_t> separator_after;  // moves before ". "
};

// Reads a solution text: moves "X ", "X2 ", "X' " and at most one ". ".
// Nothing when the text has any other shape.
inline std::optional<ParsedSolution> parse_solution(std::string_view text) {
    ParsedSolution parsed;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.substr(i, 2) == ". ") {
            if (parsed.separator_after) return std::nullopt;
            parsed.separator_after = parsed.moves.size();
            i += 2;
            continue;
        }
        const auto face = kFaceLetters.find(text[i]);
        if (face == std::string_view::npos) return std::nullopt;
        int power = 1;
        ++i;
        if (i < text.size() && (text[i] == '2' || text[i] == '\'')) {
            power = text[i] == '2' ? 2 : 3;
            ++i;
        }
        if (i >= text.size() || text[i] != ' ') return std::nullopt;
        ++i;
        parsed.moves.push_back({static_cast<int>(face), power});
    }
    return parsed;
}

// The solver's rule for neighbouring moves: never the same face twice, and
// never U after D, R after L or F after B.
inline bool follows_axis_rule(const std::vector<Move>& moves) {
    for (std::size_t i = 1; i < moves.size(); ++i) {
        const int prev = moves[i - 1].face, cur = moves[i].face;
        if (cur == prev || cur + 3 == prev) return false;
    }
    return true;
}

// Whether a move stays in the subgroup <U, D, R2, F2, L2, B2>.
inline bool in_phase_two_set(Move m) {
    return m.face == 0 || m.face == 3 || m.power == 2;
}

// Whether the first 54 characters show a cube that face turns can reach:
// the centres in place, every corner and edge one of the real cubies (each
// once), corner twists summing to a multiple of 3, edge flips to an even
// number, and corner and edge permutations of equal parity.
inline bool is_real_cube(std::string_view text) {
    if (text.size() < kStickers) return false;
    for (int face = 0; face < 6; ++face)
        if (text[face * 9 + 4] != kFaceLetters[face]) return false;

    // The stickers of each corner and edge position, read from the geometry,
    // in a fixed order around the cubie: corners from the U/D sticker
    // clockwise, edges U/D (else F/B) first.
    struct Piece {
        std::vector<int> stickers;
    };
    std::vector<Piece> corners, edges;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; y += 2)
            for (int z = -1; z <= 1; ++z) {
                if (x == 0 && z == 0) continue;
                Piece p;
                for (int s = 0; s < kStickers; ++s)
                    if (sticker_of(s).pos == Vec{x, y, z}) p.stickers.push_back(s);
                // Put the U/D sticker first.
                std::sort(p.stickers.begin(), p.stickers.end(), [](int a, int b) {
                    return (sticker_of(a).normal.y != 0) > (sticker_of(b).normal.y != 0);
                });
                if (p.stickers.size() == 3) {
                    // Order the other two clockwise seen from outside the
                    // corner: then the normals form a left-handed triple.
                    const Vec n0 = sticker_of(p.stickers[0]).normal;
                    const Vec n1 = sticker_of(p.stickers[1]).normal;
                    const Vec n2 = sticker_of(p.stickers[2]).normal;
                    if (dot(cross(n0, n1), n2) > 0) std::swap(p.stickers[1], p.stickers[2]);
                    corners.push_back(p);
                } else {
                    edges.push_back(p);
                }
            }
    for (int x = -1; x <= 1; x += 2)  // middle-layer edges: F/B sticker first
        for (int z = -1; z <= 1; z += 2) {
            Piece p;
            for (int s = 0; s < kStickers; ++s)
                if (sticker_of(s).pos == Vec{x, 0, z}) p.stickers.push_back(s);
            if (sticker_of(p.stickers[0]).normal.z == 0) std::swap(p.stickers[0], p.stickers[1]);
            edges.push_back(p);
        }

    // The solved cube names each cubie; a cubie's identity is its colour set
    // read in the position's order, up to rotation.
    auto colours = [&](std::string_view t, const Piece& p) {
        std::string c;
        for (int s : p.stickers) c += t[s];
        return c;
    };
    auto permutation_parity = [](const std::vector<int>& perm) {
        int parity = 0;
        for (std::size_t i = 0; i < perm.size(); ++i)
            for (std::size_t j = i + 1; j < perm.size(); ++j)
                if (perm[i] > perm[j]) parity ^= 1;
        return parity;
    };

    std::vector<int> corner_perm, edge_perm;
    int twist = 0, flip = 0;
    for (const Piece& pos : corners) {
        const std::string seen = colours(text, pos);
        int found = -1;
        for (std::size_t k = 0; k < corners.size() && found < 0; ++k) {
            const std::string home = colours(kSolved, corners[k]);
            for (int o = 0; o < 3; ++o) {
                const std::string rotated = home.substr(3 - o) + home.substr(0, 3 - o);
                if (rotated == seen) {
                    found = static_cast<int>(k);
                    twist += o;
                    break;
                }
            }
        }
        if (found < 0) return false;
        corner_perm.push_back(found);
    }
    for (const Piece& pos : edges) {
        const std::string seen = colours(text, pos);
        int found = -1;
        for (std::size_t k = 0; k < edges.size() && found < 0; ++k) {
            const std::string home = colours(kSolved, edges[k]);
            if (home == seen) found = static_cast<int>(k);
            if (std::string{home[1], home[0]} == seen) {
                found = static_cast<int>(k);
                flip += 1;
            }
        }
        if (found < 0) return false;
        edge_perm.push_back(found);
    }
    auto distinct = [](std::vector<int> v) {
        std::sort(v.begin(), v.end());
        return std::adjacent_find(v.begin(), v.end()) == v.end();
    };
    return distinct(corner_perm) && distinct(edge_perm) && twist % 3 == 0 && flip % 2 == 0 &&
           permutation_parity(corner_perm) == permutation_parity(edge_perm);
}

// Whether the moves of the solution text `solution` turn the sticker text
// `cube` into the solved cube.
inline bool solves(std::string_view cube, std::string_view solution) {
    const auto parsed = parse_solution(solution);
    if (!parsed || cube.size() < kStickers) return false;
    std::string stickers(cube.substr(0, kStickers));
    for (const Move& m : parsed->moves) turn(stickers, m.face, m.power);
    return stickers == kSolved;
}

// Sanity of the geometry above, against two cubes whose sticker texts are
// known: one clockwise U turn, and D' followed by L2, from solved.
inline void check_geometry() {
    std::string cube(kSolved);
    turn(cube, 0, 1);
    if (cube != "UUUUUUUUUBBBRRRRRRRRRFFFFFFDDDDDDDDDFFFLLLLLLLLLBBBBBB")
        fail("geometry: U turn", cube);
    cube = kSolved;
    turn(cube, 3, 3);
    turn(cube, 4, 2);
    if (cube != "DUUDUUDUURRRRRRBBBLFFBFFBRRUDDUDDUDDFFFLLLLLLBBRBBFLLF")
        fail("geometry: D' L2", cube);
    if (!is_real_cube(kSolved) || !is_real_cube(cube)) fail("geometry: real cube test", cube);
}

}  // namespace kelvaro::fuzz

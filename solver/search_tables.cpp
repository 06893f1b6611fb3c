/*
 * Fills one process-wide record of search tables from the prepared solver tables and hands out a
 * reference to it. The derivation runs in stages that build on each other: the narrowed move
 * tables come first, then the coordinates one move away from each phase's goal are found by
 * scanning those tables, then the lookups built on these. The distance tables are repacked
 * independently of that. The record is written without a lock, so the derivation must be complete
 * before a reader gets the reference.
 */
#include "search_tables.h"
#include "table_preparation.h"

namespace kelvaro {

namespace {

SearchTables storage;

constexpr std::size_t at(int row, int width, int column) {
    return static_cast<std::size_t>(row * width + column);
}

// Keeps the first `from` with table[from][column] == 0.
template <typename Table>
int first_leading_to_zero(const Table& table, int rows, int width, int column) {
    for (int from = 0; from < rows; ++from)
        if (table[at(from, width, column)] == 0) return from;
    // Reached when no row leads to 0; callers that keep the result signed can use -1 as a value no
    // coordinate takes.
    return -1;
}

// A byte of two nibble entries as their two values mod 3, in bits 0-1 and 2-3.
constexpr auto NIBBLE_PAIR_MOD3 = [] {
    std::array<uint8_t, 256> pair{};
    // For b = 0x75 the low nibble 5 gives 2 and the high nibble 7 gives 1, so the pair is 2 | 1 <<
    // 2 = 6.
    for (unsigned b = 0; b < 256; ++b)
        pair[b] = static_cast<uint8_t>((b & 15U) % 3 | (b >> 4) % 3 << 2);
    return pair;
}();

// The entries of a nibble-packed table, mod 3, four to a byte: two bytes of
// nibbles at a time, then the entries left one by one.
template <std::size_t N>
void pack_mod3(const uint8_t* nibbles, int entries, std::array<uint8_t, N>& out) {
    // The leftover entries are ORed in below, so their byte must start at zero.
    out.fill(0);
    const auto whole = static_cast<std::size_t>(entries) / 4;
    for (std::size_t i = 0; i < whole; ++i)
        out[i] = static_cast<uint8_t>(NIBBLE_PAIR_MOD3[nibbles[2 * i]] |
                                      NIBBLE_PAIR_MOD3[nibbles[2 * i + 1]] << 4);
    // With 10 entries, the loop above fills bytes 0 and 1, and entries 8 and 9 land in bits 0-1
    // and 2-3 of byte 2.
    for (int i = static_cast<int>(4 * whole); i < entries; ++i) {
        const auto index = static_cast<uint32_t>(i);
        out[index >> 2] |=
            static_cast<uint8_t>((getPruning(nibbles, index) % 3) << ((index & 3U) << 1));
    }
}

}  // namespace

void derive_search_tables(const SolverTables& t) {
    SearchTables& s = storage;
    // Only the address is kept, so `t` must stay in place for as long as the search uses the
    // record.
    s.source = &t;
    for (std::size_t i = 0; i < s.flipMove.size(); ++i)
        s.flipMove[i] = static_cast<uint16_t>(t.flipMove[i]);
    for (std::size_t i = 0; i < s.twistMove.size(); ++i)
        s.twistMove[i] = static_cast<uint16_t>(t.twistMove[i]);
    // Every order of the middle-layer edges gives the same slice, so row 24 s
    // of FRtoBR_Move serves for slice s.
    for (int slice = 0; slice < N_SLICE; ++slice)
        for (int m = 0; m < N_MOVE; ++m)
            s.sliceMove[at(slice, N_MOVE, m)] = static_cast<uint16_t>(
                t.FRtoBR_Move[at(slice * N_SLICE_ORDER, N_MOVE, m)] / N_SLICE_ORDER);

    s.intoSliceAny.fill(false);
    for (int m = 0; m < N_MOVE; ++m) {
        s.intoFlip[static_cast<std::size_t>(m)] = -1;
        s.intoTwist[static_cast<std::size_t>(m)] = -1;
        s.intoSlice[static_cast<std::size_t>(m)] = -1;
        // Moves of the subgroup map it onto itself, so none of them can enter it from outside;
        // their entries stay -1.
        if (in_phase2_subgroup(m)) continue;
        const int flip = first_leading_to_zero(s.flipMove, N_FLIP, N_MOVE, m);
        const int twist = first_leading_to_zero(s.twistMove, N_TWIST, N_MOVE, m);
        const int slice = first_leading_to_zero(s.sliceMove, N_SLICE, N_MOVE, m);
        s.intoFlip[static_cast<std::size_t>(m)] = flip;
        s.intoTwist[static_cast<std::size_t>(m)] = twist;
        s.intoSlice[static_cast<std::size_t>(m)] = slice;
        if (slice >= 0) s.intoSliceAny[static_cast<std::size_t>(slice)] = true;
    }
    // Needs intoSliceAny complete for all moves, hence a second pass.
    for (int slice = 0; slice < N_SLICE; ++slice) {
        uint32_t moves = 0;
        for (int m = 0; m < N_MOVE; ++m)
            if (s.intoSliceAny[s.sliceMove[at(slice, N_MOVE, m)]]) moves |= uint32_t{1} << m;
        s.towardsIntoSlice[static_cast<std::size_t>(slice)] = moves;
    }

    pack_mod3(t.Slice_Flip_Prun.data(), N_SLICE_FLIP, s.flipSliceMod3);
    pack_mod3(t.Slice_Twist_Prun.data(), N_SLICE_TWIST, s.twistSliceMod3);
    pack_mod3(t.Slice_URFtoDLF_Parity_Prun.data(), N_SLICE_URFtoDLF_PARITY, s.cornerMod3);
    pack_mod3(t.Slice_URtoDF_Parity_Prun.data(), N_SLICE_URtoDF_PARITY, s.edgeMod3);

    // These moves keep FRtoBR below 24, so the combined coordinate stays below 48 and fits a byte;
    // order 5 with parity 1 is row 11.
    for (int k = 0; k < N_PHASE2_MOVE; ++k) {
        const int m = PHASE2_MOVES[static_cast<std::size_t>(k)];
        for (int x = 0; x < N_URFtoDLF; ++x)
            s.cornerMove[at(x, N_PHASE2_MOVE, k)] =
                static_cast<uint16_t>(t.URFtoDLF_Move[at(x, N_MOVE, m)]);
        for (int x = 0; x < N_URtoDF; ++x)
            s.edgeMove[at(x, N_PHASE2_MOVE, k)] =
                static_cast<uint16_t>(t.URtoDF_Move[at(x, N_MOVE, m)]);
        for (int order = 0; order < N_SLICE_ORDER; ++order)
            for (int parity = 0; parity < N_PARITY; ++parity)
                s.sliceParityMove[at(order * N_PARITY + parity, N_PHASE2_MOVE, k)] =
                    static_cast<uint8_t>(t.FRtoBR_Move[at(order, N_MOVE, m)] * N_PARITY +
                                         parityMove[at(parity, N_MOVE, m)]);
    }
    s.solveCornerAny.fill(false);
    for (int k = 0; k < N_PHASE2_MOVE; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        // Every phase-two move is undone by another one, so a row leading to 0 exists and the cast
        // never sees -1.
        s.solveCorner[slot] = static_cast<uint16_t>(
            first_leading_to_zero(s.cornerMove, N_URFtoDLF, N_PHASE2_MOVE, k));
        s.solveEdge[slot] =
            static_cast<uint16_t>(first_leading_to_zero(s.edgeMove, N_URtoDF, N_PHASE2_MOVE, k));
        s.solveSliceParity[slot] = static_cast<uint8_t>(
            first_leading_to_zero(s.sliceParityMove, N_SLICE_PARITY, N_PHASE2_MOVE, k));
        s.solveCornerAny[s.solveCorner[slot]] = true;
    }
}

const SearchTables& search_tables() {
    (void)prepared_tables();
    // Called for its effect alone: it makes sure the preparation, and with it the derivation, has
    // happened.
    return storage;
}

}  // namespace kelvaro

// The solver tables checked against figures known independently of the
// code that builds them: rows of the move tables, facts of the merge table,
// the depth histograms and first bytes of the pruning tables, and the
// digests of the correct tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "solver/coordcube.h"
#include "solver/cubiecube.h"
#include "solver/table_cache.h"
#include "solver/table_list.h"
#include "solver/table_preparation.h"
#include "test_support.h"

namespace kelvaro {
namespace {

bool inPhase2(int m) {
    return std::find(PHASE2_MOVES.begin(), PHASE2_MOVES.end(), m) != PHASE2_MOVES.end();
}

// The tables are prepared once for the suite, before its first test. The tests only read them
// through t(), so they do not depend on each other's order.
class Tables : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { (void)prepare_tables(test::shared_cache_dir()); }
    static const SolverTables& t() { return prepared_tables(); }
};

// The table is reached through a function rather than a stored span, so the constant list below
// can exist before the tables are prepared; the span is made when a test asks for it.
struct MoveTableCase {
    const char* name;
    std::span<const int16_t> (*table)(const SolverTables&);
    int rows;
};

const MoveTableCase kMoveTables[]{
    {"twistMove", [](const SolverTables& t) { return std::span<const int16_t>(t.twistMove); },
     N_TWIST},
    {"flipMove", [](const SolverTables& t) { return std::span<const int16_t>(t.flipMove); },
     N_FLIP},
    {"FRtoBR_Move", [](const SolverTables& t) { return std::span<const int16_t>(t.FRtoBR_Move); },
     N_FRtoBR},
    {"URFtoDLF_Move",
     [](const SolverTables& t) { return std::span<const int16_t>(t.URFtoDLF_Move); }, N_URFtoDLF},
    {"URtoDF_Move", [](const SolverTables& t) { return std::span<const int16_t>(t.URtoDF_Move); },
     N_URtoDF},
    {"URtoUL_Move", [](const SolverTables& t) { return std::span<const int16_t>(t.URtoUL_Move); },
     N_URtoUL},
    {"UBtoDF_Move", [](const SolverTables& t) { return std::span<const int16_t>(t.UBtoDF_Move); },
     N_UBtoDF},
};

// Row x holds one entry for each of the 18 moves, so row 114 is entries 2052 to 2069. The entries
// are widened to int with their sign, which keeps the negative ones of URtoDF_Move comparable. The
// braces select the vector's range constructor, because iterators do not convert to int.
std::vector<int> row(std::span<const int16_t> table, int x) {
    const auto first = table.begin() + static_cast<std::ptrdiff_t>(x) * N_MOVE;
    return {first, first + N_MOVE};
}

TEST_F(Tables, RowsOfTheMoveTables) {
    // Entry m of a row is the value after turning axis m / 3 by m % 3 + 1 quarter turns: in row 0
    // of twistMove, entries 3 and 5 (R once and three times) are 1494, and entry 4 (R twice) is 0.
    // Row 0 starts from the solved value except for UBtoDF, whose solved value is 114; that is why
    // this table has a second row here, in which the turns of L leave 114 as it is.
    const struct {
        const char* name;
        int x;
        std::vector<int> expected;
    } cases[]{
        {"twistMove",
         0,
         {0, 0, 0, 1494, 0, 1494, 1236, 0, 1236, 0, 0, 0, 412, 0, 412, 137, 0, 137}},
        {"flipMove", 0, {0, 0, 0, 0, 0, 0, 550, 0, 550, 0, 0, 0, 0, 0, 0, 137, 0, 137}},
        {"FRtoBR_Move",
         0,
         {0, 0, 0, 8824, 10, 8814, 5521, 1, 5520, 0, 0, 0, 3339, 5, 3340, 1904, 20, 1908}},
        {"URFtoDLF_Move",
         0,
         {6, 12, 18, 6412, 9342, 7114, 354, 157, 667, 5664, 9360, 1440, 2977, 3891, 1034, 2762,
          16328, 7806}},
        {"URtoDF_Move",
         0,
         {6, 12, 18, -13992, 42, -13950, -28015, 313, -27511, 5664, 9360, 1440, -2294, 3482, 22890,
          22174, 7086, 7006}},
        {"URtoUL_Move",
         0,
         {18, 14, 10, 1006, 40, 352, 347, 71, 515, 0, 0, 0, 504, 120, 720, 0, 0, 0}},
        {"UBtoDF_Move",
         0,
         {18, 14, 10, 1006, 40, 352, 347, 71, 515, 0, 0, 0, 504, 120, 720, 0, 0, 0}},
        {"UBtoDF_Move",
         114,
         {96, 102, 108, 419, 79, 1073, 558, 50, 390, 269, 318, 198, 114, 114, 114, 808, 298, 1078}},
    };
    for (const auto& c : cases) {
        // The names are compared as strings, since comparing the character pointers would compare
        // addresses. A name used in the cases has to occur in kMoveTables, because the result is
        // dereferenced directly.
        const auto* table =
            std::find_if(std::begin(kMoveTables), std::end(kMoveTables),
                         [&](const MoveTableCase& m) { return std::string(m.name) == c.name; });
        EXPECT_EQ(row(table->table(t()), c.x), c.expected) << c.name << " row " << c.x;
    }
}

// The entries of URtoDF_Move outside the phase-two moves are the low 16 bits
// of values beyond the table's rows.
TEST_F(Tables, URtoDFKeepsTheLowBitsOfValuesOutsideItsRows) {
    // Keeping 16 bits can give a negative or a plausible number: 379224 - 6 * 65536 = -13992, but
    // 334686 - 5 * 65536 = 7006, which is a valid row number. A range check on the entry therefore
    // cannot tell that the move was outside phase two.
    const std::array<int, 8> moves{3, 5, 6, 8, 12, 14, 15, 17};
    const std::array<int32_t, 8> values{379224, 379266, 103057, 103561,
                                        63242,  153962, 153246, 334686};
    for (std::size_t k = 0; k < moves.size(); ++k)
        EXPECT_EQ(t().URtoDF_Move[moves[k]], static_cast<int16_t>(values[k]))
            << "move " << moves[k];
}

// Power 1 then power 3 of an axis leads back, and so does power 2 twice,
// wherever the entries are values of the table's rows. In URtoDF_Move that
// holds for the phase-two moves only.
TEST_F(Tables, OppositePowersLeadBack) {
    for (const MoveTableCase& c : kMoveTables) {
        const std::span<const int16_t> table = c.table(t());
        const bool phase2Only = std::string(c.name) == "URtoDF_Move";
        // Wrong values are counted, so a bad table gives one message instead of one for each row.
        // An entry out of range stops the test at once, because it is used as a row number in the
        // next lookup.
        int failures = 0;
        for (int x = 0; x < c.rows; ++x) {
            for (int axis = 0; axis < N_FACE; ++axis) {
                const int quarter = N_POWER * axis;
                const int half = quarter + 1;
                const int y = table[x * N_MOVE + half];
                ASSERT_TRUE(y >= 0 && y < c.rows) << c.name << " x " << x;
                if (table[y * N_MOVE + half] != x) ++failures;
                // Half turns were checked above for URtoDF_Move too, as they are phase-two moves
                // on every axis. Only the quarter turns of R, F, L and B are skipped; those of U
                // and D remain. For a checked pair such as twist 0, move 3 leads to 1494, and move
                // 5 from row 1494 must give 0 again.
                if (phase2Only && !inPhase2(quarter)) continue;
                const int z = table[x * N_MOVE + quarter];
                ASSERT_TRUE(z >= 0 && z < c.rows) << c.name << " x " << x;
                if (table[z * N_MOVE + quarter + 2] != x) ++failures;
            }
        }
        EXPECT_EQ(failures, 0) << c.name;
    }
}

TEST_F(Tables, PhaseTwoMovesStayInsideThePhaseTwoValues) {
    for (int m : PHASE2_MOVES) {
        // A value below N_SLICE_ORDER means that the slice edges are still in their slice and only
        // their order has changed.
        for (int x = 0; x < N_SLICE_ORDER; ++x)
            EXPECT_LT(t().FRtoBR_Move[x * N_MOVE + m], N_SLICE_ORDER) << x << " " << m;
        // Both values together index the merge table, as URtoUL * N_MERGE + UBtoDF, so a phase-two
        // move from values below N_MERGE must not lead to one at or above it.
        for (int x = 0; x < N_MERGE; ++x) {
            EXPECT_LT(t().URtoUL_Move[x * N_MOVE + m], N_MERGE) << x << " " << m;
            EXPECT_LT(t().UBtoDF_Move[x * N_MOVE + m], N_MERGE) << x << " " << m;
        }
        for (int x = 0; x < N_URtoDF; ++x) {
            // The lower bound matters here, because this table does hold negative entries for
            // moves outside phase two.
            const int v = t().URtoDF_Move[x * N_MOVE + m];
            ASSERT_TRUE(v >= 0 && v < N_URtoDF) << x << " " << m;
        }
    }
}

// Every order of the slice edges gives the same slice coordinate after a move.
TEST_F(Tables, SliceCoordinateAfterAMoveIgnoresTheOrder) {
    // This is what lets the slice be moved without knowing the order of its edges: the row with
    // order 0 speaks for all of them. Move 3 takes row 0 to 8824, and 8824 / 24 = 367, so the
    // other orders of slice 0 must also land in slice 367.
    for (int s = 0; s < N_SLICE; ++s)
        for (int p = 1; p < N_SLICE_ORDER; ++p)
            for (int m = 0; m < N_MOVE; ++m)
                ASSERT_EQ(t().FRtoBR_Move[(N_SLICE_ORDER * s + p) * N_MOVE + m] / N_SLICE_ORDER,
                          t().FRtoBR_Move[N_SLICE_ORDER * s * N_MOVE + m] / N_SLICE_ORDER)
                    << s << " " << p << " " << m;
}

TEST_F(Tables, MergeTable) {
    const auto& merge = t().MergeURtoULandUBtoDF;
    // Entry 114 is the solved cube, with URtoUL 0 and UBtoDF 114. The next entry is the cube after
    // one turn of U, 18 and 96, whose merged value 6 is also entry 0 of row 0 in URtoDF_Move. The
    // entries of -1 are pairs in which both groups of edges claim the same place.
    EXPECT_EQ(merge[114], 0);
    EXPECT_EQ(merge[18 * N_MERGE + 96], 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(merge[i], -1) << i;
    // Counts how often each merged value occurs. Exactly once for each shows that no two
    // compatible pairs share a value and that no value is left out. The range check must come
    // before the count, since v is the index.
    std::vector<int> seen(N_URtoDF, 0);
    int clashes = 0;
    for (const int16_t v : merge) {
        if (v == -1) {
            ++clashes;
            continue;
        }
        ASSERT_TRUE(v >= 0 && v < N_URtoDF) << v;
        ++seen[v];
    }
    EXPECT_EQ(clashes, 92736);
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
}

// The number of entries is kept apart from the table's size because two entries share a byte. The
// first entries and the first bytes describe the same data twice, once through getPruning and once
// as stored: byte 0xD6 holds 6 for entry 2 in its low nibble and 13 for entry 3 in its high one.
struct PruningCase {
    const char* name;
    const uint8_t* (*table)(const SolverTables&);
    uint32_t entries;
    std::vector<uint32_t> histogram;  // entries of each depth 0, 1, ...
    std::array<int, 16> first;        // entries 0 to 15
    std::array<uint8_t, 8> bytes;     // bytes 0 to 7
};

TEST_F(Tables, PruningTables) {
    const PruningCase cases[]{
        {"Slice_URFtoDLF_Parity_Prun",
         [](const SolverTables& t) { return t.Slice_URFtoDLF_Parity_Prun.data(); },
         N_SLICE_URFtoDLF_PARITY,
         {1, 10, 67, 404, 2023, 8504, 28545, 69734, 127540, 179700, 189120, 199200, 116112, 44416,
          2304},
         {0, 11, 6, 13, 6, 11, 8, 13, 6, 11, 6, 13, 8, 13, 6, 11},
         {0xB0, 0xD6, 0xB6, 0xD8, 0xB6, 0xD6, 0xD8, 0xB6}},
        {"Slice_URtoDF_Parity_Prun",
         [](const SolverTables& t) { return t.Slice_URtoDF_Parity_Prun.data(); },
         N_SLICE_URtoDF_PARITY,
         {1, 10, 67, 456, 3063, 18202, 86691, 290812, 434814, 120488, 11818, 1114, 144},
         {0, 8, 7, 10, 4, 8, 7, 11, 4, 8, 5, 10, 8, 10, 4, 8},
         {0x80, 0xA7, 0x84, 0xB7, 0x84, 0xA5, 0xA8, 0x84}},
        {"Slice_Twist_Prun",
         [](const SolverTables& t) { return t.Slice_Twist_Prun.data(); },
         N_SLICE_TWIST,
         {1, 4, 50, 586, 6184, 54066, 296322, 582492, 142520, 340},
         {0, 4, 4, 5, 5, 4, 5, 5, 4, 6, 6, 6, 7, 6, 7, 5},
         {0x40, 0x54, 0x45, 0x55, 0x64, 0x66, 0x67, 0x57}},
        {"Slice_Flip_Prun",
         [](const SolverTables& t) { return t.Slice_Flip_Prun.data(); },
         N_SLICE_FLIP,
         {1, 4, 50, 532, 4804, 41832, 238263, 555636, 172314, 324},
         {0, 3, 3, 3, 3, 3, 4, 4, 3, 4, 4, 4, 3, 3, 4, 3},
         {0x30, 0x33, 0x33, 0x44, 0x43, 0x44, 0x33, 0x34}},
    };
    for (const PruningCase& c : cases) {
        const uint8_t* table = c.table(t());
        std::vector<uint32_t> histogram;
        for (uint32_t i = 0; i < c.entries; ++i) {
            const auto depth = static_cast<std::size_t>(getPruning(table, i));
            // The histogram grows to the greatest depth met, with zeros for depths not seen yet,
            // so comparing the vectors also checks the maximum depth. An entry still at the fill
            // value 15 would stretch it to 16 counts and fail the comparison.
            if (depth >= histogram.size()) histogram.resize(depth + 1);
            ++histogram[depth];
        }
        EXPECT_EQ(histogram, c.histogram) << c.name;
        std::array<int, 16> first{};
        for (uint32_t i = 0; i < first.size(); ++i) first[i] = getPruning(table, i);
        EXPECT_EQ(first, c.first) << c.name;
        std::array<uint8_t, 8> bytes{};
        std::copy_n(table, bytes.size(), bytes.begin());
        EXPECT_EQ(bytes, c.bytes) << c.name;
    }
    // The high nibble of the last byte belongs to no entry and keeps the fill value.
    EXPECT_EQ(t().Slice_Twist_Prun.back(), 0xF5);
    // One quarter turn of R (twist 1494, slice 367) or F (flip 550, slice 230).
    EXPECT_EQ(getPruning(t().Slice_Twist_Prun.data(), 1494 * N_SLICE + 367), 1);
    // Slice 230 comes from entry 6 of row 0 in FRtoBR_Move: 5521 / 24 = 230. The depth is 1
    // because a single turn undoes the move.
    EXPECT_EQ(getPruning(t().Slice_Flip_Prun.data(), 550 * N_SLICE + 230), 1);
}

TEST(Pruning, NibblesAreReadAndLoweredInPlace) {
    std::array<uint8_t, 2> bytes{0xB0, 0xFF};
    EXPECT_EQ(getPruning(bytes.data(), 0), 0);
    EXPECT_EQ(getPruning(bytes.data(), 1), 11);
    setPruning(bytes.data(), 3, 7);  // high nibble of byte 1, still 15
    setPruning(bytes.data(), 2, 4);  // low nibble of byte 1
    EXPECT_EQ(bytes[1], 0x74);
    // The bits of 4 and 9 have none in common, and the entry becomes 4 AND 9 = 0 rather than 9 or
    // the smaller 4. An entry can therefore be given its depth only while it is still 15.
    setPruning(bytes.data(), 2, 9);  // an entry once written is not raised
    EXPECT_EQ(getPruning(bytes.data(), 2), 0);
    EXPECT_EQ(bytes[0], 0xB0);
}

TEST_F(Tables, CoordinateCubeOfTheSolvedCubeAndOneMove) {
    const coordcube_t solved = get_coordcube(get_cubiecube());
    coordcube_t expected{};
    expected.UBtoDF = 114;
    EXPECT_EQ(solved, expected);

    // Apart from the parity, which a quarter turn changes, and URtoDF, the expected values are
    // entries 0 and 3 of the table rows checked above. After R, URtoDF stays 0 and does not take
    // the -13992 that its own move table holds there.
    const struct {
        int m;
        coordcube_t after;
    } cases[]{
        // U1: URtoDF from the merge table.
        {0,
         {.twist = 0,
          .flip = 0,
          .parity = 1,
          .FRtoBR = 0,
          .URFtoDLF = 6,
          .URtoUL = 18,
          .UBtoDF = 96,
          .URtoDF = 6}},
        // R1: URtoUL leaves the U and D layers, so URtoDF keeps its value.
        {3,
         {.twist = 1494,
          .flip = 0,
          .parity = 1,
          .FRtoBR = 8824,
          .URFtoDLF = 6412,
          .URtoUL = 1006,
          .UBtoDF = 419,
          .URtoDF = 0}},
    };
    for (const auto& c : cases) {
        coordcube_t record = solved;
        EXPECT_EQ(&move(record, c.m, test::shared_cache_dir()), &record);
        EXPECT_EQ(record, c.after) << "move " << c.m;
    }
}

// Regenerates every table, with a cache directory that takes the files and
// with two that cannot: each table must hash to the digest kept for it
// (which the loaded tables of the other tests match too), saved or not.
TEST(TableGeneration, EveryGeneratedTableMatchesItsDigest) {
    const test::TempDir dir;
    // A single file name cannot be 500 characters long on common file systems, so the length is
    // spread over several levels. The last case fills up to exactly 500 characters, the separator
    // included, and its parents exist, so only the length can stop the save.
    const std::string parent =
        dir.str() + "/" + std::string(200, 'p') + "/" + std::string(200, 'q');
    std::filesystem::create_directories(parent);
    const struct {
        std::string cacheDir;
        bool saved;
    } cases[]{
        {dir.str() + "/cache", true},
        {dir.str() + "/no/such/parent", false},
        {parent + "/" + std::string(500 - parent.size() - 1, 'c'), false},
    };
    // One storage serves all the cases, so the second and third runs start with the previous run's
    // tables still in memory and must overwrite them correctly. Each case names a different
    // directory without cache files, which is why every table has to be generated again.
    const std::unique_ptr<TableStorage> storage = make_table_storage();
    const MessageSink quiet = quiet_sink;
    for (const auto& c : cases) {
        const PreparationReport report = prepare_table_storage(*storage, c.cacheDir, quiet);
        ASSERT_EQ(report.tables.size(), TABLE_LIST.size());
        for (std::size_t i = 0; i < TABLE_LIST.size(); ++i) {
            const TableEntry& entry = TABLE_LIST[i];
            EXPECT_EQ(report.tables[i].name, entry.name);
            EXPECT_EQ(report.tables[i].source, TableSource::Generated) << entry.name;
            EXPECT_EQ(report.tables[i].saved, c.saved) << entry.name;
            EXPECT_EQ(table_digest(entry.bytes(storage->tables)), entry.digest) << entry.name;
        }
        EXPECT_EQ(report.all_saved(), c.saved);
    }
}

// Threads that ask for the tables while the first of them prepares them wait
// and then read the finished tables.
TEST(TablePreparation, ConcurrentFirstCallersGetTheFinishedTables) {
    constexpr int kThreads = 6;
    std::array<uint64_t, kThreads> lastTableDigest{};
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k) {
        // The loop variable k is captured by value, because it changes while the threads run. Each
        // thread writes only its own slot, so the array needs no lock, and it is read after all
        // the joins.
        threads.emplace_back([&, k] {
            const SolverTables& t = prepare_tables(test::shared_cache_dir());
            lastTableDigest[static_cast<std::size_t>(k)] =
                table_digest(std::as_bytes(std::span(t.Slice_Flip_Prun)));
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const uint64_t d : lastTableDigest) EXPECT_EQ(d, digest::Slice_Flip_Prun);
}

}  // namespace
}  // namespace kelvaro

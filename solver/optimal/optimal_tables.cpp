/*
 * Prepares the optimal search's distance tables one level at a time and publishes them to
 * searching threads. open_optimal() takes a mutex and, for a level not ready yet, walks that
 * level's row of LEVELS: each table is loaded from its cache file, or else generated and saved.
 * The finished set is then stored in an atomic pointer, which optimal_tables() reads without the
 * lock. The symmetry tables and edge coordinates are shared by the levels and built on first need.
 * The remaining functions answer questions about size, cached files and free memory without
 * preparing anything.
 */
#include "optimal_tables.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "optimal_digests.h"
#include "solver/immortal.h"
#include "solver/table_cache.h"
#include "solver/table_preparation.h"
#include "solver/table_workers.h"

namespace kelvaro {

namespace {

using Clock = std::chrono::steady_clock;

// What fills each table.
enum class Filling : uint8_t { Phase1, Corners, SortedSliceBands, LayersBands };

// One table of a level: its cache file's name, size and digest, and the generator that fills it
// when the file cannot be used. floor stays 0 for the phase-one and corner tables, whose generator
// does not take it.
struct LevelTable {
    MappedTableEntry file;
    Filling filling;
    unsigned floor = 0;  // of an edge table's bands
};

// A level's tables, at most three.
inline constexpr std::size_t MOST_TABLES = 3;
// Only the first count entries are real. all() returns a view into this object, so the object must
// outlive the span; the rows of LEVELS do.
struct LevelTables {
    std::size_t count = 0;
    std::array<LevelTable, MOST_TABLES> tables{};
    [[nodiscard]] std::span<const LevelTable> all() const { return {tables.data(), count}; }
};

constexpr LevelTable PHASE1{{OPT_PHASE1_TABLE, PHASE1_NIBBLE_BYTES, digest::OptPhase1_Prun},
                            Filling::Phase1};
constexpr LevelTable CORNERS{{OPT_CORNER_TABLE, CORNER_EXACT_BYTES, digest::OptCorner_Prun},
                             Filling::Corners};
constexpr LevelTable SORTED_BANDS{
    {OPT_SORTED_BAND_TABLE, edge_table_bytes(N_SORTED_SLICE_CLASS), digest::OptSortedBand_Prun},
    Filling::SortedSliceBands,
    SORTED_BAND_FLOOR};
constexpr LevelTable LAYERS_BANDS{
    {OPT_LAYERS_BAND_TABLE, edge_table_bytes(N_LAYERS_CLASS), digest::OptLayersBand_Prun},
    Filling::LayersBands,
    LAYERS_BAND_FLOOR};

// Each level's tables, the edge table first at levels 2 and 3, where the
// phase-one table bounds what the first band leaves unbounded (see
// OptimalTables).
constexpr std::array<LevelTables, OPTIMAL_LEVELS> LEVELS{{
    {2, {PHASE1, CORNERS}},
    {3, {SORTED_BANDS, PHASE1, CORNERS}},
    {3, {LAYERS_BANDS, PHASE1, CORNERS}},
}};

// As measured on a 15-core server (user time of the generation).
constexpr std::array<double, OPTIMAL_LEVELS> GENERATION_CPU_SECONDS{15, 260, 930};
// Beside the tables: the symmetry and coordinate tables, and the bitmaps
// of the fills of the phase-one and corner tables.
constexpr std::size_t GENERATION_EXTRA_BYTES = std::size_t{96} << 20;

// Sums each level on its own, so the phase-one and corner tables count again at every level. That
// matches prepare_now(), which loads them into separate mappings per level.
std::array<std::size_t, OPTIMAL_LEVELS> level_bytes() {
    std::array<std::size_t, OPTIMAL_LEVELS> bytes{};
    for (std::size_t l = 0; l < OPTIMAL_LEVELS; ++l)
        for (const LevelTable& t : LEVELS[l].all()) bytes[l] += t.file.bytes;
    return bytes;
}

double milliseconds_between(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// mappings[k] holds the table at place k of the level's row in LEVELS, and tables points into that
// memory, so the two must live equally long.
struct Level {
    std::array<TableMapping, MOST_TABLES> mappings;
    OptimalTables tables;
};

// What preparation builds and keeps for the whole process. Published OptimalTables hold pointers
// to sym, to edges and to the mapped data, so none of these may be moved or rebuilt once a level
// is ready.
struct Optimal {
    bool symBuilt = false;
    SymmetryTables sym;
    std::array<std::optional<EdgeCoordinate>, 2> edges;  // sorted slice, layers
    std::array<Level, OPTIMAL_LEVELS> levels;
};

// Never destroyed: a solve may still read the tables while the process exits.
Optimal& optimal_storage() {
    return immortal<Optimal>();
}

// Null until a level is complete, then set once. Readers need no lock, because the tables behind a
// pointer are not written after it is stored.
std::array<std::atomic<const OptimalTables*>, OPTIMAL_LEVELS> g_ready{};

// Levels count from 1 and arrays from 0. The level must already be in range: 0 would wrap to a
// huge index.
std::size_t level_index(int level) {
    return static_cast<std::size_t>(level - 1);
}

// The data of each table of a ready level, in the level's order.
std::array<const uint8_t*, MOST_TABLES> data_of(const OptimalTables& t) {
    switch (t.level) {
        case 1:
            return {t.phase1, t.corners, nullptr};
        case 2:
            return {t.edges.data, t.phase1, t.corners};
        default:
            return {t.edges.data, t.corners, nullptr};
    }
}

std::vector<ReadyTable> ready_tables(const OptimalTables& tables) {
    const LevelTables& files = LEVELS[level_index(tables.level)];
    const std::array<const uint8_t*, MOST_TABLES> data = data_of(tables);
    std::vector<ReadyTable> ready;
    for (std::size_t k = 0; k < files.count; ++k) {
        const MappedTableEntry& f = files.tables[k].file;
        ready.push_back(
            {f.name, std::as_bytes(std::span(data[k], f.bytes)), f.digest, false, false});
    }
    return ready;
}

// The memory the system can give now, in bytes.
std::optional<uint64_t> available_memory() {
    // Read with stdio: the streams library would add about 100 KB to the
    // WebAssembly module, which never asks.
    if (std::FILE* meminfo = std::fopen("/proc/meminfo", "re")) {
        std::array<char, 256> line{};
        unsigned long long kib = 0;
        bool found = false;
        // Stops at the first line that yields a number. A result of 1 means that the number was
        // read; the unit after it does not affect the count.
        while (!found && std::fgets(line.data(), static_cast<int>(line.size()), meminfo) != nullptr)
            found = std::sscanf(line.data(), "MemAvailable: %llu kB", &kib) == 1;
        std::fclose(meminfo);
        if (found) return static_cast<uint64_t>(kib) * 1024;
    }
    // The fallback when the file cannot be opened or lacks the line. sysconf gives -1 for a value
    // it cannot tell, hence the tests for positive numbers before the multiplication.
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long page = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page);
    return std::nullopt;
}

// One decimal in units of 2^30 bytes: 1610612736 gives "1.5 GiB". Even the largest 64-bit count
// takes 17 characters, so the buffer suffices.
std::string gib(uint64_t bytes) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f GiB",
                  static_cast<double>(bytes) / static_cast<double>(uint64_t{1} << 30));
    return text.data();
}

// Why `needed` bytes do not fit in the memory free now, if they do not.
std::optional<std::string> memory_unfit(uint64_t needed) {
    const std::optional<uint64_t> free = available_memory();
    // An unknown amount of free memory counts as enough, so a system that cannot tell is not
    // refused. A need exactly equal to the free memory fits too.
    if (!free || needed <= *free) return std::nullopt;
    return "its tables need " + gib(needed) + " of memory, and this machine has " + gib(*free) +
           " free";
}

// Builds the coordinate on the first request and returns the same object afterwards. prepare_now()
// needs it even when the table came from a file, since lookups go through it. Callers hold the
// mutex of open_optimal(), which keeps two threads from building it at once.
const EdgeCoordinate& edge_coordinate(Optimal& opt, Filling filling, TableWorkers& workers) {
    const bool sorted = filling == Filling::SortedSliceBands;
    std::optional<EdgeCoordinate>& edges = opt.edges[sorted ? 0 : 1];
    if (!edges)
        edges = build_edge_coordinate(
            sorted ? EdgeCoordinateKind::SortedSlice : EdgeCoordinateKind::Layers, workers);
    return *edges;
}

// Fills `storage` with `table`.
void generate(Filling filling, const LevelTable& table, Optimal& opt, uint8_t* storage,
              TableWorkers& workers, const MessageSink& sink) {
    // These two are filled from the solver's prepared tables and the symmetry tables alone, so no
    // edge coordinate is built for them.
    if (filling == Filling::Phase1 || filling == Filling::Corners) {
        const bool phase1 = filling == Filling::Phase1;
        AccelProgress progress(sink, table.file.name,
                               phase1 ? std::size_t{N_FLIPSLICE_CLASS} * N_TWIST : N_CORNER_EXACT);
        generate_optimal_table(phase1 ? OptimalTable::Phase1 : OptimalTable::Corners,
                               prepared_tables(), opt.sym, storage, workers, progress);
        progress.finish();
        return;
    }
    const EdgeCoordinate& edges = edge_coordinate(opt, filling, workers);
    // Progress in units of 64 entries, which a size_t holds everywhere.
    AccelProgress progress(sink, table.file.name,
                           static_cast<std::size_t>(edge_table_entries(edges.classes()) >> 6));
    uint64_t reached = 0;
    generate_edge_table(
        edges, opt.sym, search_tables(), table.floor, storage, workers, [&](uint64_t n) {
            // Rounds the running total rather than each n, so that remainders are not lost. With
            // 100 entries reached and 30 more, 130 >> 6 is 2 and 100 >> 6 is 1, so one unit is
            // added, though 30 >> 6 alone would be 0.
            progress.add(static_cast<std::size_t>(((reached + n) >> 6) - (reached >> 6)));
            reached += n;
        });
    progress.finish();
}

PreparationReport prepare_now(int level, std::string_view tableDir, const MessageSink& sink) {
    const Clock::time_point start = Clock::now();
    Optimal& opt = optimal_storage();
    Level& at = opt.levels[level_index(level)];
    const LevelTables& files = LEVELS[level_index(level)];
    TableWorkers workers;
    // The flag is set only after the build returns, and it outlives a preparation that fails
    // later, so the next level or attempt reuses the tables.
    if (!opt.symBuilt) {
        build_symmetry_tables(opt.sym, workers);
        opt.symBuilt = true;
    }
    PreparationReport report;
    std::array<const uint8_t*, MOST_TABLES> data{};
    bool complete = true;
    for (std::size_t k = 0; k < files.count && complete; ++k) {
        const MappedTableEntry& entry = files.tables[k].file;
        const Clock::time_point t0 = Clock::now();
        TableReport& table = report.tables.emplace_back();
        table.name = std::string(entry.name);
        table.bytes = entry.bytes;
        // The mapping belongs to the level's permanent storage, so the data stays valid after this
        // function returns.
        const MappedTable loaded = load_mapped_table(entry, tableDir, at.mappings[k]);
        table.source = source_of(loaded.lookup.result);
        data[k] = loaded.data;
        if (loaded.lookup.result != CacheLookup::Loaded) {
            report_lookup(loaded.lookup, entry.name, tableDir, sink);
            // Checked only for a table that must be generated, and for that table alone plus the
            // working memory. A level whose files all load is not refused here.
            if (const std::optional<std::string> unfit =
                    memory_unfit(entry.bytes + GENERATION_EXTRA_BYTES)) {
                const std::string text = "Cannot make the optimal tables of level " +
                                         std::to_string(level) + ": " + *unfit + ".\n";
                sink(Message{MessageKind::Warning, text, 0, entry.name});
                complete = false;
                // Leaves the table's entry in the report, but without a time, as the line that
                // sets it is skipped.
                break;
            }
            uint8_t* storage = at.mappings[k].allocate(entry.bytes);
            if (storage == nullptr) {
                complete = false;  // no memory: the optimal search cannot run
                break;
            }
            generate(files.tables[k].filling, files.tables[k], opt, storage, workers, sink);
            data[k] = storage;
            // A failed save is only recorded: the table in memory is complete, and the level still
            // becomes ready.
            table.saved = dump_to_file(std::as_bytes(std::span(storage, entry.bytes)), entry.name,
                                       tableDir, sink);
        }
        table.milliseconds = milliseconds_between(t0, Clock::now());
    }
    // An incomplete level publishes nothing, so the next open_optimal() call for it starts again
    // from its first table.
    if (complete) {
        OptimalTables& t = at.tables;
        t.level = level;
        t.sym = &opt.sym;
        // These places follow the rows of LEVELS: corners last, phase one first at level 1 and
        // second above it, the edge table first at levels 2 and 3. Reordering a row means changing
        // them as well.
        t.corners = data[files.count - 1];
        t.phase1 = data[level == 1 ? 0 : 1];
        if (level > 1) {
            t.edges = {&edge_coordinate(opt, files.tables[0].filling, workers), &opt.sym, data[0],
                       static_cast<uint8_t>(files.tables[0].floor)};
        }
        // Must come after every field is set: the release store pairs with the acquire load in
        // optimal_tables(), so a thread that sees the pointer also sees the filled tables.
        g_ready[level_index(level)].store(&t, std::memory_order_release);
    }
    report.milliseconds = milliseconds_between(start, Clock::now());
    return report;
}

}  // namespace

// Does not check the level, which must be from 1 to OPTIMAL_LEVELS; optimal_level_cached() tests
// it first.
std::vector<MappedTableEntry> optimal_level_files(int level) {
    std::vector<MappedTableEntry> files;
    for (const LevelTable& t : LEVELS[level_index(level)].all()) files.push_back(t.file);
    return files;
}

// One mutex serves all levels, because they share the symmetry tables and edge coordinates;
// preparing one level therefore holds up a call for another. It stays locked while messages go to
// the sink, so a sink must not call this function.
PreparationReport open_optimal(int level, std::string_view tableDir, const MessageSink& sink) {
    static std::mutex preparing;
    const std::lock_guard lock(preparing);
    if (const OptimalTables* ready = optimal_tables(level))
        return refresh_cache_files(ready_tables(*ready), tableDir, sink);
    return prepare_now(level, tableDir, sink);
}

const OptimalTables* optimal_tables(int level) {
    return g_ready[level_index(level)].load(std::memory_order_acquire);
}

// Gives nullopt for a level out of range, which makes it the range check for the functions below.
// The sizes are summed once, on the first valid call.
std::optional<OptimalLevel> optimal_level(int level) {
    if (level < 1 || level > OPTIMAL_LEVELS) return std::nullopt;
    static const std::array<std::size_t, OPTIMAL_LEVELS> bytes = level_bytes();
    return OptimalLevel{level, bytes[level_index(level)],
                        GENERATION_CPU_SECONDS[level_index(level)], GENERATION_EXTRA_BYTES};
}

// Compares only the type and size of each file, without reading it, so true does not promise that
// the digests match; open_optimal() settles that when it loads them. A path that cannot be formed
// counts as not cached.
bool optimal_level_cached(int level, std::string_view cache_dir) {
    if (!optimal_level(level)) return false;
    for (const MappedTableEntry& file : optimal_level_files(level)) {
        const std::optional<std::string> path = join_path(cache_dir, file.name);
        struct stat st {};
        if (!path || ::stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<std::size_t>(st.st_size) != file.bytes)
            return false;
    }
    return true;
}

// Tries the highest level first and returns 0 when no level has all its files.
int cached_optimal_level(std::string_view cache_dir) {
    for (int level = OPTIMAL_LEVELS; level >= 1; --level)
        if (optimal_level_cached(level, cache_dir)) return level;
    return 0;
}

// Asks for the whole level plus the working memory, as if no table were cached, so it can refuse a
// level that open_optimal() would still load from files. No value means that the level fits or
// that free memory is unknown.
std::optional<std::string> optimal_level_unfit(int level) {
    const std::optional<OptimalLevel> l = optimal_level(level);
    if (!l) return "there is no level " + std::to_string(level);
    return memory_unfit(uint64_t{l->bytes} + l->generation_extra_bytes);
}

}  // namespace kelvaro

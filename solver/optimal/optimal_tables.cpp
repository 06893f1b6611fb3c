#include "optimal_tables.h"

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <span>
#include <string>

#include "optimal_digests.h"
#include "solver/accel/mapped_table.h"
#include "solver/immortal.h"
#include "solver/table_cache.h"
#include "solver/table_preparation.h"
#include "solver/table_workers.h"

namespace kelvaro {

namespace {

using Clock = std::chrono::steady_clock;

inline constexpr std::size_t N_OPTIMAL_TABLES = 2;

constexpr std::array<MappedTableEntry, N_OPTIMAL_TABLES> OPTIMAL_ENTRIES{{
    {OPT_PHASE1_TABLE, PHASE1_NIBBLE_BYTES, digest::OptPhase1_Prun},
    {OPT_CORNER_TABLE, CORNER_EXACT_BYTES, digest::OptCorner_Prun},
}};

constexpr std::array<std::size_t, N_OPTIMAL_TABLES> ENTRIES{
    std::size_t{N_FLIPSLICE_CLASS} * N_TWIST, N_CORNER_EXACT};

double milliseconds_between(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

struct Optimal {
    SymmetryTables sym;
    std::array<TableMapping, N_OPTIMAL_TABLES> mappings;
    OptimalTables tables;
};

// Never destroyed: a solve may still read the tables while the process exits.
Optimal& optimal_storage() {
    return immortal<Optimal>();
}

std::atomic<const OptimalTables*> g_ready{nullptr};

std::array<ReadyTable, N_OPTIMAL_TABLES> ready_tables(const OptimalTables& tables) {
    const std::array<const uint8_t*, N_OPTIMAL_TABLES> data{tables.phase1, tables.corners};
    std::array<ReadyTable, N_OPTIMAL_TABLES> ready{};
    for (std::size_t k = 0; k < N_OPTIMAL_TABLES; ++k)
        ready[k] = {OPTIMAL_ENTRIES[k].name,
                    std::as_bytes(std::span(data[k], OPTIMAL_ENTRIES[k].bytes)),
                    OPTIMAL_ENTRIES[k].digest, false, false};
    return ready;
}

PreparationReport prepare_now(std::string_view tableDir, const MessageSink& sink) {
    const Clock::time_point start = Clock::now();
    Optimal& opt = optimal_storage();
    const SolverTables& solver = prepared_tables();
    TableWorkers workers;
    build_symmetry_tables(opt.sym, workers);
    PreparationReport report;
    std::array<const uint8_t*, N_OPTIMAL_TABLES> data{};
    bool complete = true;
    for (std::size_t k = 0; k < N_OPTIMAL_TABLES; ++k) {
        const MappedTableEntry& entry = OPTIMAL_ENTRIES[k];
        const Clock::time_point t0 = Clock::now();
        TableReport& table = report.tables.emplace_back();
        table.name = std::string(entry.name);
        table.bytes = entry.bytes;
        const MappedTable loaded = load_mapped_table(entry, tableDir, opt.mappings[k]);
        table.source = source_of(loaded.lookup.result);
        data[k] = loaded.data;
        if (loaded.lookup.result != CacheLookup::Loaded) {
            report_lookup(loaded.lookup, entry.name, tableDir, sink);
            uint8_t* storage = opt.mappings[k].allocate(entry.bytes);
            if (storage == nullptr) {
                complete = false;  // no memory: the optimal search cannot run
                break;
            }
            AccelProgress progress(sink, entry.name, ENTRIES[k]);
            generate_optimal_table(static_cast<OptimalTable>(k), solver, opt.sym, storage, workers,
                                   progress);
            progress.finish();
            data[k] = storage;
            table.saved = dump_to_file(std::as_bytes(std::span(storage, entry.bytes)), entry.name,
                                       tableDir, sink);
        }
        table.milliseconds = milliseconds_between(t0, Clock::now());
    }
    if (complete) {
        opt.tables = {data[0], data[1], &opt.sym};
        g_ready.store(&opt.tables, std::memory_order_release);
    }
    report.milliseconds = milliseconds_between(start, Clock::now());
    return report;
}

}  // namespace

PreparationReport open_optimal(std::string_view tableDir, const MessageSink& sink) {
    static std::mutex preparing;
    const std::lock_guard lock(preparing);
    if (const OptimalTables* ready = optimal_tables())
        return refresh_cache_files(ready_tables(*ready), tableDir, sink);
    return prepare_now(tableDir, sink);
}

const OptimalTables* optimal_tables() {
    return g_ready.load(std::memory_order_acquire);
}

}  // namespace kelvaro

#include "accel_tables.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "accel_digests.h"
#include "accel_generate.h"
#include "mapped_table.h"
#include "solver/immortal.h"
#include "solver/portable.h"
#include "solver/search_tables.h"
#include "solver/table_cache.h"
#include "solver/table_preparation.h"
#include "solver/table_workers.h"

namespace kelvaro {

namespace {

using Clock = std::chrono::steady_clock;

// ---- The three tables and their files ----

inline constexpr int N_ACCEL_TABLES = 3;

constexpr std::array<MappedTableEntry, N_ACCEL_TABLES> ACCEL_ENTRIES{{
    {"TwistFlip_Prun", TWIST_FLIP_BYTES, digest::TwistFlip_Prun},
    {"FlipSliceSym_Twist_Prun", PHASE1_EXACT_BYTES, digest::FlipSliceSym_Twist_Prun},
    {"CornerSym_UDEdge_Prun", PHASE2_PAIR_BYTES, digest::CornerSym_UDEdge_Prun},
}};

constexpr std::array<std::size_t, N_ACCEL_TABLES> ENTRIES{N_TWIST_FLIP, N_PHASE1_EXACT,
                                                          N_PHASE2_PAIR};

double milliseconds_between(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// The process's acceleration: its tables, mappings and symmetry tables.
struct Acceleration {
    SymmetryTables sym;
    std::array<TableMapping, N_ACCEL_TABLES> mappings;
    AccelTables tables;
};

// Never destroyed: a solve may still read the tables while the process exits.
Acceleration& acceleration_storage() {
    return immortal<Acceleration>();
}

std::atomic<const AccelTables*> g_ready{nullptr};

// The three tables as the cache holds them, once they are ready.
std::array<ReadyTable, N_ACCEL_TABLES> ready_tables(const AccelTables& tables) {
    const std::array<const uint8_t*, N_ACCEL_TABLES> data{tables.twistFlip, tables.phase1,
                                                          tables.phase2};
    std::array<ReadyTable, N_ACCEL_TABLES> ready{};
    for (std::size_t k = 0; k < N_ACCEL_TABLES; ++k)
        ready[k] = {ACCEL_ENTRIES[k].name,
                    std::as_bytes(std::span(data[k], ACCEL_ENTRIES[k].bytes)),
                    ACCEL_ENTRIES[k].digest, true, false};
    return ready;
}

// The twelve tables' report, then the three's; the time covers both.
PreparationReport prepare_now(std::string_view tableDir, const MessageSink& sink) {
    const Clock::time_point start = Clock::now();
    Acceleration& acc = acceleration_storage();
    TableWorkers workers;
    // The symmetry tables are built on the workers while the files are
    // mapped and checked, each on a thread of its own, and the twelve tables
    // are made ready on the calling thread meanwhile (neither needs the
    // other); without threads, one after the other.
    std::vector<std::thread> threads;
    const auto start_or_run = [&](auto&& job) {
        if (std::optional<std::thread> thread = start_thread(job))
            threads.push_back(std::move(*thread));
        else
            job();
    };
    start_or_run([&] { build_symmetry_tables(acc.sym, workers); });

    const auto& entries = ACCEL_ENTRIES;
    std::array<const uint8_t*, N_ACCEL_TABLES> data{};
    std::array<TableLookup, N_ACCEL_TABLES> lookups{};
    std::array<TableReport, N_ACCEL_TABLES> tables{};
    for (std::size_t k = 0; k < N_ACCEL_TABLES; ++k) {
        start_or_run([&, k] {
            const Clock::time_point t0 = Clock::now();
            const MappedTable loaded = load_mapped_table(entries[k], tableDir, acc.mappings[k]);
            lookups[k] = loaded.lookup;
            data[k] = loaded.data;
            TableReport& table = tables[k];
            table.name = std::string(entries[k].name);
            table.bytes = entries[k].bytes;
            table.acceleration = true;
            table.source = source_of(loaded.lookup.result);
            table.milliseconds = milliseconds_between(t0, Clock::now());
        });
    }
    PreparationReport report = open_tables(tableDir, sink);
    const SolverTables& solver = prepared_tables();
    for (std::thread& t : threads) t.join();
    const auto finish = [&] {
        for (TableReport& table : tables) report.tables.push_back(std::move(table));
        report.milliseconds = milliseconds_between(start, Clock::now());
        return report;
    };
    for (std::size_t k = 0; k < N_ACCEL_TABLES; ++k) {
        if (lookups[k].result == CacheLookup::Loaded) continue;
        report_lookup(lookups[k], entries[k].name, tableDir, sink);
        const Clock::time_point t0 = Clock::now();
        uint8_t* storage = acc.mappings[k].allocate(entries[k].bytes);
        if (storage == nullptr) return finish();  // no memory: the search goes on without
        AccelProgress progress(sink, entries[k].name, ENTRIES[k]);
        generate_accel_table(static_cast<AccelTable>(k), solver, acc.sym, storage, workers,
                             progress);
        progress.finish();
        data[k] = storage;
        tables[k].saved = dump_to_file(std::as_bytes(std::span(storage, entries[k].bytes)),
                                       entries[k].name, tableDir, sink);
        tables[k].milliseconds += milliseconds_between(t0, Clock::now());
    }
    acc.tables = {data[0], data[1], data[2], &acc.sym};
    g_ready.store(&acc.tables, std::memory_order_release);
    return finish();
}

}  // namespace

int phase1_distance(const AccelTables& a, const SearchTables& s, int flip, int twist, int slice) {
    // Each step moves to a neighbour one closer. The neighbours' entries are
    // read for all moves at once, each of the three lookups fetched ahead
    // for every move together, since they miss the caches.
    const SymmetryTables& sym = *a.sym;
    int distance = 0;
    // The entry of the cube at hand: after a step, that of the neighbour.
    int here = a.phase1_entry(flip, twist, slice);
    while (flip != 0 || twist != 0 || slice != 0) {
        const int below = (here + 2) % 3;
        std::array<int, N_MOVE> f{};
        std::array<int, N_MOVE> w{};
        std::array<int, N_MOVE> sl{};
        std::array<std::size_t, N_MOVE> classIndex{};
        for (std::size_t m = 0; m < N_MOVE; ++m) {
            f[m] = s.flipMove[static_cast<std::size_t>(flip) * N_MOVE + m];
            w[m] = s.twistMove[static_cast<std::size_t>(twist) * N_MOVE + m];
            sl[m] = s.sliceMove[static_cast<std::size_t>(slice) * N_MOVE + m];
            classIndex[m] = static_cast<std::size_t>(sl[m] * N_FLIP + f[m]);
            __builtin_prefetch(&sym.flipSliceClass[classIndex[m]]);
        }
        std::array<ClassSym, N_MOVE> cls{};
        for (std::size_t m = 0; m < N_MOVE; ++m) {
            cls[m] = sym.flipSliceClass[classIndex[m]];
            __builtin_prefetch(
                &sym.twistConj[static_cast<std::size_t>(N_SYM * w[m] + sym_of(cls[m]))]);
        }
        std::array<std::size_t, N_MOVE> entry{};
        for (std::size_t m = 0; m < N_MOVE; ++m) {
            entry[m] = std::size_t{class_of(cls[m])} * N_TWIST +
                       sym.twistConj[static_cast<std::size_t>(N_SYM * w[m] + sym_of(cls[m]))];
            __builtin_prefetch(a.phase1 + (entry[m] >> 2));
        }
        for (std::size_t m = 0; m < N_MOVE; ++m) {
            if (((a.phase1[entry[m] >> 2] >> ((entry[m] & 3U) << 1)) & 3) == below) {
                flip = f[m];
                twist = w[m];
                slice = sl[m];
                break;
            }
        }
        here = below;
        ++distance;
    }
    return distance;
}

PreparationReport open_acceleration(std::string_view tableDir, const MessageSink& sink) {
    static std::once_flag once;
    PreparationReport report;
    bool prepared = false;
    if (acceleration() == nullptr)
        std::call_once(once, [&] {
            report = prepare_now(tableDir, sink);
            prepared = true;
        });
    if (prepared) return report;
    report = open_tables(tableDir, sink);
    if (const AccelTables* ready = acceleration()) {
        PreparationReport accel = refresh_cache_files(ready_tables(*ready), tableDir, sink);
        for (TableReport& table : accel.tables) report.tables.push_back(std::move(table));
        report.milliseconds += accel.milliseconds;
    }
    return report;
}

const AccelTables* acceleration() {
    return g_ready.load(std::memory_order_acquire);
}

}  // namespace kelvaro

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>

#include "coordcube.h"
#include "table_cache.h"
#include "table_list.h"

namespace kelvaro {

std::atomic<int32_t> PRUNING_INITED{0};

namespace {

// The one storage of all twelve tables; zero until prepared.
SolverTables g_tables;

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void print_progress(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

}  // namespace

const SolverTables& tables() {
    return g_tables;
}

// Contract: afterwards all twelve tables hold their correct contents. Each is
// taken from its cache file when that file holds the correct table, and is
// otherwise generated (from the tables before it, which are ready by then)
// and saved, with the cache messages on standard error and the progress
// lines on standard output. Generation uses one worker thread per hardware
// thread. Must not run while another thread reads the tables.
PreparationReport initPruning(std::string_view tableDir) {
    const auto start = std::chrono::steady_clock::now();
    PreparationReport report;
    report.tables.reserve(N_TABLES);
    std::optional<TableWorkers> workers;  // started by the first table to generate
    (void)get_moveCube();
    for (const TableEntry& entry : TABLE_LIST) {
        const auto tableStart = std::chrono::steady_clock::now();
        const std::span<std::byte> storage = entry.storage(g_tables);
        TableReport& table = report.tables.emplace_back();
        table.name = entry.name;
        table.bytes = storage.size();
        if (check_cached_table(entry.name, storage, tableDir, entry.digest) ==
            CacheLookup::Loaded) {
            table.source = TableSource::Loaded;
        } else {
            const bool progress = entry.name == PROGRESS_TABLE;
            if (!workers) workers.emplace();
            if (progress) print_progress("1\n");
            entry.generate(g_tables, *workers);
            if (progress) print_progress("2\n");
            table.source = TableSource::Generated;
            table.saved = dump_to_file(storage, entry.name, tableDir);
            if (progress) print_progress("3\n");
        }
        table.milliseconds = milliseconds_since(tableStart);
    }
    PRUNING_INITED.store(1, std::memory_order_release);
    report.milliseconds = milliseconds_since(start);
    return report;
}

const SolverTables& prepare_tables(std::string_view tableDir) {
    static std::once_flag once;
    if (PRUNING_INITED.load(std::memory_order_acquire) == 0) {
        std::call_once(once, [&] {
            if (PRUNING_INITED.load(std::memory_order_acquire) == 0) (void)initPruning(tableDir);
        });
    }
    return g_tables;
}

}  // namespace kelvaro

#include <sys/mman.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "coordcube.h"
#include "messages.h"
#include "portable.h"
#include "search_tables.h"
#include "table_build.h"
#include "table_cache.h"
#include "table_list.h"
#include "table_preparation.h"

namespace kelvaro {

namespace {

using Clock = std::chrono::steady_clock;

// The process's tables; zero until the first open_tables() has made them ready,
// after which they never change.
TableStorage g_storage;
std::once_flag g_prepareOnce;
std::atomic<bool> g_prepared{false};

// The storage lies on huge pages where the system offers them: a handful of
// page faults on the first preparation instead of one per 4 KiB, and fewer
// TLB misses when the search reads the tables.
void advise_huge_pages(TableStorage& storage) {
    (void)::madvise(&storage, sizeof storage, MADV_HUGEPAGE);
}

double milliseconds_between(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// The progress lines of the longest table: its generation begins, ends, and
// it is saved.
void progress_line(const MessageSink& sink, int line) {
    static constexpr std::array<std::string_view, 3> TEXTS{"1\n", "2\n", "3\n"};
    const auto k = static_cast<std::size_t>(line - 1);
    send_progress(sink, TEXTS[k], static_cast<double>(k) / 2, PROGRESS_TABLE);
}

// Prepares the process's tables from `tableDir` unless they are ready;
// returns whether this call prepared them, with their report in `report`.
bool prepare_process_tables(std::string_view tableDir, const MessageSink& sink,
                            PreparationReport& report) {
    bool prepared = false;
    if (!g_prepared.load(std::memory_order_acquire)) {
        std::call_once(g_prepareOnce, [&] {
            advise_huge_pages(g_storage);
            report = prepare_table_storage(g_storage, tableDir, sink);
            derive_search_tables(g_storage.tables);
            g_prepared.store(true, std::memory_order_release);
            prepared = true;
        });
    }
    return prepared;
}

// Which generated tables are complete, and when they completed.
class Completion {
  public:
    void mark(int table) {
        {
            const std::lock_guard lock(mutex_);
            done_[static_cast<std::size_t>(table)] = Clock::now();
        }
        changed_.notify_all();
    }
    Clock::time_point wait(int table) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_[static_cast<std::size_t>(table)].has_value(); });
        return *done_[static_cast<std::size_t>(table)];
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::array<std::optional<Clock::time_point>, N_TABLES> done_{};
};

}  // namespace

// Contract: afterwards all twelve tables of `storage` hold their correct
// contents. Each table is taken from its cache file when that file
// holds the correct table, and is otherwise generated and saved.
//
// Steps:
// 1. Look up every table in its file, in the fixed order, without messages.
// 2. Generate the tables that were not loaded on the workers, several at a
//    time (the pruning tables once the move tables are complete).
// 3. Meanwhile, on a thread of its own, go through the tables in the same
//    order: write the lookup's message, and for a generated table wait until
//    it is complete and save it. The messages and progress lines therefore
//    come out exactly as if each table were looked up, generated and saved
//    before the next.
PreparationReport prepare_table_storage(TableStorage& storage, std::string_view tableDir,
                                        const MessageSink& sink) {
    SolverTables& tables = storage.tables;
    const Clock::time_point start = Clock::now();
    PreparationReport report;
    report.tables.resize(N_TABLES);
    std::array<TableLookup, N_TABLES> lookups{};
    std::vector<ScheduledBuild> builds;
    bool movesReady = true;

    for (int k = 0; k < N_TABLES; ++k) {
        const TableEntry& entry = TABLE_LIST[static_cast<std::size_t>(k)];
        TableReport& table = report.tables[static_cast<std::size_t>(k)];
        const std::span<std::byte> bytes = entry.storage(tables);
        const Clock::time_point lookupStart = Clock::now();
        lookups[k] = lookup_cached_table(entry.name, bytes, tableDir, entry.digest);
        table.name = entry.name;
        table.bytes = bytes.size();
        table.milliseconds = milliseconds_between(lookupStart, Clock::now());
        if (lookups[k].result == CacheLookup::Loaded) {
            table.source = TableSource::Loaded;
            continue;
        }
        table.source = lookups[k].result == CacheLookup::Damaged ? TableSource::Regenerated
                                                                 : TableSource::Generated;
        builds.push_back({k, entry.build(tables), entry.role == TableRole::Pruning});
        if (entry.role == TableRole::Move) movesReady = false;
    }

    if (!builds.empty()) {
        Completion completion;
        const Clock::time_point buildStart = Clock::now();
        const auto reportInOrder = [&] {
            for (int k = 0; k < N_TABLES; ++k) {
                const TableEntry& entry = TABLE_LIST[static_cast<std::size_t>(k)];
                TableReport& table = report.tables[static_cast<std::size_t>(k)];
                report_lookup(lookups[k], entry.name, tableDir, sink);
                if (table.source == TableSource::Loaded) continue;
                const bool progress = entry.name == PROGRESS_TABLE;
                if (progress) progress_line(sink, 1);
                const Clock::time_point complete = completion.wait(k);
                if (progress) progress_line(sink, 2);
                table.saved = dump_to_file(entry.storage(tables), entry.name, tableDir, sink);
                if (progress) progress_line(sink, 3);
                table.milliseconds += milliseconds_between(buildStart, complete) +
                                      milliseconds_between(complete, Clock::now());
            }
        };
        // Without a thread of its own the reporting follows the generation.
        std::optional<std::thread> reporter = start_thread(reportInOrder);
        TableWorkers workers;
        run_builds(
            builds, movesReady,
            [](int k) { return TABLE_LIST[static_cast<std::size_t>(k)].role == TableRole::Move; },
            [&](int k) { completion.mark(k); }, workers);
        if (reporter)
            reporter->join();
        else
            reportInOrder();
    }

    report.milliseconds = milliseconds_between(start, Clock::now());
    return report;
}

std::unique_ptr<TableStorage> make_table_storage() {
    auto storage = std::make_unique<TableStorage>();
    advise_huge_pages(*storage);
    return storage;
}

PreparationReport refresh_cache_files(std::span<const ReadyTable> tables, std::string_view tableDir,
                                      const MessageSink& sink) {
    const Clock::time_point start = Clock::now();
    PreparationReport report;
    for (const ReadyTable& ready : tables) {
        const Clock::time_point tableStart = Clock::now();
        TableReport& table = report.tables.emplace_back();
        table.name = std::string(ready.name);
        table.bytes = ready.bytes.size();
        table.acceleration = ready.acceleration;
        const TableLookup lookup =
            lookup_cached_digest(ready.name, ready.bytes.size(), tableDir, ready.digest);
        if (lookup.result == CacheLookup::Loaded) {
            table.source = TableSource::Loaded;
        } else {
            table.source = lookup.result == CacheLookup::Damaged ? TableSource::Regenerated
                                                                 : TableSource::Generated;
            report_lookup(lookup, ready.name, tableDir, sink);
            if (ready.progress) {
                progress_line(sink, 1);
                progress_line(sink, 2);
            }
            table.saved = dump_to_file(ready.bytes, ready.name, tableDir, sink);
            if (ready.progress) progress_line(sink, 3);
        }
        table.milliseconds = milliseconds_between(tableStart, Clock::now());
    }
    report.milliseconds = milliseconds_between(start, Clock::now());
    return report;
}

PreparationReport open_tables(std::string_view tableDir, const MessageSink& sink) {
    PreparationReport report;
    if (prepare_process_tables(tableDir, sink, report)) return report;
    std::array<ReadyTable, N_TABLES> ready{};
    for (std::size_t k = 0; k < N_TABLES; ++k) {
        const TableEntry& entry = TABLE_LIST[k];
        ready[k] = {entry.name, entry.bytes(g_storage.tables), entry.digest, false,
                    entry.name == PROGRESS_TABLE};
    }
    return refresh_cache_files(ready, tableDir, sink);
}

const SolverTables& prepare_tables(std::string_view tableDir) {
    PreparationReport unused;
    (void)prepare_process_tables(tableDir, standard_error_sink, unused);
    return g_storage.tables;
}

const SolverTables& prepared_tables() {
    return prepare_tables(DEFAULT_CACHE_DIR);
}

}  // namespace kelvaro

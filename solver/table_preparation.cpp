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

#include "accel_tables.h"
#include "coordcube.h"
#include "search_tables.h"
#include "table_build.h"
#include "table_cache.h"
#include "table_list.h"
#include "table_preparation.h"

namespace kelvaro {

namespace {

using Clock = std::chrono::steady_clock;

// The process's tables; zero until the first prepare() has made them ready,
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
    std::array<CacheLookup, N_TABLES> lookups{};
    std::vector<ScheduledBuild> builds;
    bool movesReady = true;

    for (int k = 0; k < N_TABLES; ++k) {
        const TableEntry& entry = TABLE_LIST[static_cast<std::size_t>(k)];
        TableReport& table = report.tables[static_cast<std::size_t>(k)];
        const std::span<std::byte> storage = entry.storage(tables);
        const Clock::time_point lookupStart = Clock::now();
        lookups[k] = lookup_cached_table(entry.name, storage, tableDir, entry.digest);
        table.name = entry.name;
        table.bytes = storage.size();
        table.milliseconds = milliseconds_between(lookupStart, Clock::now());
        if (lookups[k] == CacheLookup::Loaded) {
            table.source = TableSource::Loaded;
            continue;
        }
        table.source =
            lookups[k] == CacheLookup::Damaged ? TableSource::Regenerated : TableSource::Generated;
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
                if (progress) sink(MessageKind::Progress, "1\n");
                const Clock::time_point complete = completion.wait(k);
                if (progress) sink(MessageKind::Progress, "2\n");
                table.saved = dump_to_file(entry.storage(tables), entry.name, tableDir, sink);
                if (progress) sink(MessageKind::Progress, "3\n");
                table.milliseconds += milliseconds_between(buildStart, complete) +
                                      milliseconds_between(complete, Clock::now());
            }
        };
        std::thread reporter;
        try {
            reporter = std::thread(reportInOrder);
        } catch (const std::system_error&) {
            // Without a thread of its own the reporting follows the generation.
        }
        TableWorkers workers;
        run_builds(
            builds, movesReady,
            [](int k) { return TABLE_LIST[static_cast<std::size_t>(k)].role == TableRole::Move; },
            [&](int k) { completion.mark(k); }, workers);
        if (reporter.joinable())
            reporter.join();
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

PreparationReport prepare(const PrepareOptions& options) {
    PreparationReport report;
    if (options.accelerate && acceleration() == nullptr) {
        // The acceleration's preparation prepares the twelve tables too, at
        // the same time as its own work; the report keeps them first.
        // Its time then covers both.
        PreparationReport accel = prepare_acceleration(options.cache_dir, options.sink, &report);
        if (report.tables.empty()) {
            PrepareOptions twelve = options;
            twelve.accelerate = false;
            report = prepare(twelve);
            report.milliseconds += accel.milliseconds;
        } else {
            report.milliseconds = accel.milliseconds;
        }
        for (TableReport& table : accel.tables) report.tables.push_back(std::move(table));
        return report;
    }
    if (!g_prepared.load(std::memory_order_acquire)) {
        std::call_once(g_prepareOnce, [&] {
            advise_huge_pages(g_storage);
            const MessageSink sink =
                options.sink ? options.sink : MessageSink(standard_streams_sink);
            report = prepare_table_storage(g_storage, options.cache_dir, sink);
            derive_search_tables(g_storage.tables);
            g_prepared.store(true, std::memory_order_release);
        });
    }
    return report;
}

const SolverTables& prepare_tables(std::string_view tableDir) {
    if (!g_prepared.load(std::memory_order_acquire)) {
        PrepareOptions options;
        options.cache_dir = std::string(tableDir);
        (void)prepare(options);
    }
    return g_storage.tables;
}

const SolverTables& prepared_tables() {
    if (!g_prepared.load(std::memory_order_acquire)) (void)prepare();
    return g_storage.tables;
}

}  // namespace kelvaro

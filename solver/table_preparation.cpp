#include <sys/mman.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "coordcube.h"
#include "table_build.h"
#include "table_cache.h"
#include "table_list.h"

namespace kelvaro {

std::atomic<int32_t> PRUNING_INITED{0};

namespace {

using Clock = std::chrono::steady_clock;

// The storage lies on huge pages where the system offers them: a handful of
// page faults on the first preparation instead of one per 4 KiB, and fewer
// TLB misses when the search reads the tables.
constexpr std::size_t HUGE_PAGE = std::size_t{1} << 21;

// The one storage of all twelve tables; zero until prepared.
alignas(HUGE_PAGE) SolverTables g_tables;

void advise_huge_pages() {
    static std::once_flag once;
    std::call_once(once, [] { (void)::madvise(&g_tables, sizeof g_tables, MADV_HUGEPAGE); });
}

double milliseconds_between(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

void print_progress(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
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

const SolverTables& tables() {
    return g_tables;
}

// Contract: afterwards all twelve tables hold their correct contents and
// PRUNING_INITED is 1. Each table is taken from its cache file when that file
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
PreparationReport initPruning(std::string_view tableDir) {
    const Clock::time_point start = Clock::now();
    PreparationReport report;
    report.tables.resize(N_TABLES);
    std::array<CacheLookup, N_TABLES> lookups{};
    std::vector<ScheduledBuild> builds;
    bool movesReady = true;
    advise_huge_pages();
    (void)get_moveCube();

    for (int k = 0; k < N_TABLES; ++k) {
        const TableEntry& entry = TABLE_LIST[static_cast<std::size_t>(k)];
        TableReport& table = report.tables[static_cast<std::size_t>(k)];
        const std::span<std::byte> storage = entry.storage(g_tables);
        const Clock::time_point lookupStart = Clock::now();
        lookups[k] = lookup_cached_table(entry.name, storage, tableDir, entry.digest);
        table.name = entry.name;
        table.bytes = storage.size();
        table.milliseconds = milliseconds_between(lookupStart, Clock::now());
        if (lookups[k] == CacheLookup::Loaded) {
            table.source = TableSource::Loaded;
            continue;
        }
        table.source = TableSource::Generated;
        builds.push_back({k, entry.build(g_tables), entry.role == TableRole::Pruning});
        if (entry.role == TableRole::Move) movesReady = false;
    }

    if (!builds.empty()) {
        Completion completion;
        const Clock::time_point buildStart = Clock::now();
        const auto reportInOrder = [&] {
            for (int k = 0; k < N_TABLES; ++k) {
                const TableEntry& entry = TABLE_LIST[static_cast<std::size_t>(k)];
                TableReport& table = report.tables[static_cast<std::size_t>(k)];
                report_lookup(lookups[k], entry.name, tableDir);
                if (table.source == TableSource::Loaded) continue;
                const bool progress = entry.name == PROGRESS_TABLE;
                if (progress) print_progress("1\n");
                const Clock::time_point complete = completion.wait(k);
                if (progress) print_progress("2\n");
                table.saved = dump_to_file(entry.storage(g_tables), entry.name, tableDir);
                if (progress) print_progress("3\n");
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

    PRUNING_INITED.store(1, std::memory_order_release);
    report.milliseconds = milliseconds_between(start, Clock::now());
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

// Opening a solver on a cache directory under the temporary directory,
// which is how the tables are prepared. The tables are made once per
// process: the first opening on an empty directory generates every table
// and saves it (cold, one iteration: run it first, as it is registered);
// later openings on an empty directory save the tables of memory, and
// openings on a full one load every file with its digest checked (warm).
// Times are wall-clock, since generation runs on several threads.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "kelvaro/kelvaro.h"

namespace {

// A fresh cache directory under the temporary directory, removed at the end.
class BenchDir {
  public:
    explicit BenchDir(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("kelvaro-bench-" + std::to_string(::getpid()) + "-" + name)) {
        std::filesystem::remove_all(path_);
    }
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;
    ~BenchDir() { std::filesystem::remove_all(path_); }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A solver on `dir`; its messages are dropped, so they do not mix with the
// report.
kelvaro::Solver open_solver(const BenchDir& dir) {
    kelvaro::SolverOptions options;
    options.cache_dir = dir.path().string();
    options.sink = kelvaro::quiet_sink;
    options.threads = 1;
    return kelvaro::Solver(options);
}

// Whether a solver was opened in this process, so that the tables are in
// memory.
bool tables_made = false;

void set_counters(benchmark::State& state, const kelvaro::PreparationReport& report) {
    std::size_t bytes = 0;
    for (const auto& t : report.tables) bytes += t.bytes;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_ColdPreparation(benchmark::State& state) {
    if (tables_made) {
        state.SkipWithError("the tables are in memory already: run this benchmark first");
        return;
    }
    const BenchDir dir("cold");
    kelvaro::PreparationReport report;
    for (auto _ : state) {
        report = open_solver(dir).report();
        tables_made = true;
    }
    for (const auto& t : report.tables)
        if (t.source != kelvaro::TableSource::Generated) state.SkipWithError("a table was loaded");
    set_counters(state, report);
}
BENCHMARK(BM_ColdPreparation)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SavePreparation(benchmark::State& state) {
    const BenchDir dir("save");
    (void)open_solver(dir);
    tables_made = true;
    kelvaro::PreparationReport report;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir.path());
        state.ResumeTiming();
        report = open_solver(dir).report();
    }
    set_counters(state, report);
}
BENCHMARK(BM_SavePreparation)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WarmPreparation(benchmark::State& state) {
    const BenchDir dir("warm");
    (void)open_solver(dir);
    tables_made = true;
    kelvaro::PreparationReport report;
    for (auto _ : state) {
        report = open_solver(dir).report();
        benchmark::DoNotOptimize(report);
    }
    set_counters(state, report);
}
BENCHMARK(BM_WarmPreparation)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// Preparation of the twelve solver tables: cold (empty cache directory:
// generate and save every table) and warm (load every table, digests
// checked). Times are wall-clock, since generation runs on several threads.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "solver/coordcube.h"
#include "solver/table_preparation.h"

namespace {

// A fresh cache directory under the temporary directory, removed at the end.
class BenchDir {
  public:
    BenchDir()
        : path_(std::filesystem::temp_directory_path() /
                ("kelvaro-bench-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
    }
    ~BenchDir() { std::filesystem::remove_all(path_); }
    [[nodiscard]] std::string str() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

// The cache messages are dropped, so they do not mix with the report.
void quiet(kelvaro::MessageKind, std::string_view) {}

void set_counters(benchmark::State& state, const kelvaro::PreparationReport& report) {
    std::size_t bytes = 0;
    for (const auto& t : report.tables) bytes += t.bytes;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_ColdPreparation(benchmark::State& state) {
    const BenchDir dir;
    const auto storage = kelvaro::make_table_storage();
    kelvaro::PreparationReport report;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir.str());
        state.ResumeTiming();
        report = kelvaro::prepare_table_storage(*storage, dir.str(), quiet);
        benchmark::DoNotOptimize(report);
    }
    set_counters(state, report);
}
BENCHMARK(BM_ColdPreparation)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WarmPreparation(benchmark::State& state) {
    const BenchDir dir;
    const auto storage = kelvaro::make_table_storage();
    (void)kelvaro::prepare_table_storage(*storage, dir.str(), quiet);
    kelvaro::PreparationReport report;
    for (auto _ : state) {
        report = kelvaro::prepare_table_storage(*storage, dir.str(), quiet);
        benchmark::DoNotOptimize(report);
    }
    set_counters(state, report);
}
BENCHMARK(BM_WarmPreparation)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// Preparation of the twelve solver tables: cold (empty cache directory:
// generate and save every table) and warm (load every table, digests
// checked). Times are wall-clock, since generation runs on several threads.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "solver/coordcube.h"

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

// Sends standard output and standard error to /dev/null while it lives, so
// the cache messages do not mix with the benchmark's report.
class Silence {
  public:
    Silence() : out_(::dup(1)), err_(::dup(2)) {
        std::fflush(stdout);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::close(null);
    }
    ~Silence() {
        std::fflush(stdout);
        ::dup2(out_, 1);
        ::dup2(err_, 2);
        ::close(out_);
        ::close(err_);
    }

  private:
    int out_;
    int err_;
};

void set_counters(benchmark::State& state, const kelvaro::PreparationReport& report) {
    std::size_t bytes = 0;
    for (const auto& t : report.tables) bytes += t.bytes;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_ColdPreparation(benchmark::State& state) {
    const BenchDir dir;
    const Silence silence;
    kelvaro::PreparationReport report;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir.str());
        state.ResumeTiming();
        report = kelvaro::initPruning(dir.str());
        benchmark::DoNotOptimize(report);
    }
    set_counters(state, report);
}
BENCHMARK(BM_ColdPreparation)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WarmPreparation(benchmark::State& state) {
    const BenchDir dir;
    const Silence silence;
    (void)kelvaro::initPruning(dir.str());
    kelvaro::PreparationReport report;
    for (auto _ : state) {
        report = kelvaro::initPruning(dir.str());
        benchmark::DoNotOptimize(report);
    }
    set_counters(state, report);
}
BENCHMARK(BM_WarmPreparation)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// One solve with the window's arguments (6767, 6767, separator), tables in
// memory, one thread: each iteration solves the next of the 1000 cubes that
// `kelvaro-cli random 1000 --seed 1` prints, so 1000 iterations cover the set
// once. The counters give the search work per solve and, as a signature that
// a change of speed must not move, the sum of the solution lengths.
//
// The tables come from the cache directory in KELVARO_CACHE_DIR, "cache"
// when it is unset (generated there on the first run).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kelvaro/kelvaro.h"

namespace {

constexpr std::size_t kCubes = 1000;
constexpr uint64_t kSeed = 1;

kelvaro::SolverOptions solver_options() {
    kelvaro::SolverOptions options;
    if (const char* dir = std::getenv("KELVARO_CACHE_DIR")) options.cache_dir = dir;
    return options;
}

void BM_SolveRandomCube(benchmark::State& state) {
    const kelvaro::Solver solver(solver_options());
    const std::vector<std::string> cubes = kelvaro::random_cubes(kCubes, kSeed);
    kelvaro::SolveOptions options;
    options.max_length = kelvaro::DEFAULT_MAX_LENGTH;
    options.time_limit = kelvaro::DEFAULT_TIME_LIMIT;
    options.separator = true;
    // The derived search tables are made by the first solve.
    (void)solver.solve(cubes[0], options);
    std::size_t next = 0;
    double phase1Nodes = 0, phase2Calls = 0, lengthSum = 0, unsolved = 0;
    for (auto _ : state) {
        const kelvaro::SolveOutcome o = solver.solve(cubes[next], options);
        next = (next + 1) % cubes.size();
        benchmark::DoNotOptimize(o.text.data());
        phase1Nodes += static_cast<double>(o.stats.phase1_nodes);
        phase2Calls += static_cast<double>(o.stats.phase2_calls);
        lengthSum += o.length;
        unsolved += o.solved() ? 0 : 1;
    }
    state.counters["phase1_nodes"] =
        benchmark::Counter(phase1Nodes, benchmark::Counter::kAvgIterations);
    state.counters["phase2_calls"] =
        benchmark::Counter(phase2Calls, benchmark::Counter::kAvgIterations);
    state.counters["length_sum"] = lengthSum;
    state.counters["unsolved"] = unsolved;
}
BENCHMARK(BM_SolveRandomCube)->Iterations(kCubes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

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
#include <random>
#include <string>
#include <vector>

#include "solver/coordcube.h"
#include "solver/random_cube.h"
#include "solver/search.h"
#include "solver/table_preparation.h"

namespace {

constexpr int kCubes = 1000;
constexpr uint64_t kSeed = 1;
constexpr int32_t kWindowArgument = 6767;

std::string cache_dir() {
    const char* dir = std::getenv("KELVARO_CACHE_DIR");
    return dir != nullptr ? dir : "cache";
}

const std::vector<std::string>& cubes() {
    static const std::vector<std::string> set = [] {
        std::mt19937_64 g(kSeed);
        std::vector<std::string> list;
        for (int i = 0; i < kCubes; ++i) list.push_back(kelvaro::random_cube(g));
        return list;
    }();
    return set;
}

void BM_SolveRandomCube(benchmark::State& state) {
    const std::string dir = cache_dir();
    (void)kelvaro::prepare_tables(dir);
    const auto& set = cubes();
    // The derived search tables are made by the first solve.
    (void)kelvaro::solve_cube(set[0], kWindowArgument, kWindowArgument, kWindowArgument, dir);
    std::size_t next = 0;
    double phase1Nodes = 0, phase2Calls = 0, lengthSum = 0, unsolved = 0;
    for (auto _ : state) {
        const kelvaro::SolveOutcome o =
            kelvaro::solve_cube(set[next], kWindowArgument, kWindowArgument, kWindowArgument, dir);
        next = (next + 1) % set.size();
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

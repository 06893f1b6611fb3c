// The cost of one call of the public solve() on cubes a few moves from
// solved, whose search takes microseconds: the figure against which the
// Python module's call of the same cubes is measured
// (bench/python_bench.py overhead).
//
// The tables come from the cache directory in KELVARO_CACHE_DIR, "cache"
// when it is unset (generated there on the first run).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "kelvaro/kelvaro.h"

namespace {

// The solved cube after U, after R U, and after D' L2.
constexpr std::array<std::string_view, 3> kCubes{
    "UUUUUUUUUBBBRRRRRRRRRFFFFFFDDDDDDDDDFFFLLLLLLLLLBBBBBB",
    "UUUUUUFFFUBBRRRRRRRRRFFDFFDDDBDDBDDBFFDLLLLLLLLLUBBUBB",
    "DUUDUUDUURRRRRRBBBLFFBFFBRRUDDUDDUDDFFFLLLLLLBBRBBFLLF",
};

void BM_Solve(benchmark::State& state) {
    // The default solver, which the free functions use, as the Python
    // module's functions use theirs.
    kelvaro::PrepareOptions options;
    if (const char* dir = std::getenv("KELVARO_CACHE_DIR")) options.cache_dir = dir;
    (void)kelvaro::prepare(options);
    const std::string_view cube = kCubes[static_cast<std::size_t>(state.range(0))];
    (void)kelvaro::solve(cube);  // the first solve makes the search's derived tables
    for (auto _ : state) {
        const kelvaro::SolveOutcome outcome = kelvaro::solve(cube);
        benchmark::DoNotOptimize(outcome.text.data());
    }
}
BENCHMARK(BM_Solve)->DenseRange(0, static_cast<int>(kCubes.size()) - 1);

}  // namespace

BENCHMARK_MAIN();

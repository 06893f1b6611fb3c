// Fuzzes the solver on real cubes only: the input bytes are read as a
// scramble (each byte one face turn), made on the stickers by the independent
// cube model, and the cube reached is solved. Arbitrary texts rarely show a
// real cube, so this target is the one that drives the search itself; every
// answer passes the same checks as in the solution fuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cube_check.h"
#include "solution_check.h"
#include "solver/coordcube.h"
#include "solver/search.h"
#include "solver/table_preparation.h"

namespace {

using namespace kelvaro;

constexpr int32_t kMaxLength = 30;
constexpr int32_t kTimeLimit = 60;
// Longer scrambles add nothing: twenty face turns reach every cube.
constexpr std::size_t kMaxTurns = 64;

std::string cache_dir() {
    const char* dir = std::getenv("KELVARO_FUZZ_CACHE");
    return dir != nullptr ? dir : KELVARO_FUZZ_CACHE_DIR;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::check_geometry();
    (void)prepare_tables(cache_dir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string cube(fuzz::kSolved);
    for (std::size_t i = 0; i < size && i < kMaxTurns; ++i)
        fuzz::turn(cube, data[i] % N_MOVE / N_POWER, data[i] % N_POWER + 1);

    const SolveOutcome outcome = solve_cube(cube, kMaxLength, kTimeLimit, 1, cache_dir());
    if (!outcome.solved()) fuzz::fail("the real cube " + cube + " got no solution", input);
    fuzz::check_solution(cube, outcome, kMaxLength, input);
    return 0;
}

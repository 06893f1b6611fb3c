// Fuzzes the solver entry with arbitrary bytes as the cube text (any length,
// NULs included). Every answer is checked: a solution, turned on the stickers
// by an independent model of the cube, leaves the solved cube and keeps the
// shape the solver promises; no solution comes back only for a text that
// shows no real cube, and then the rejection reason agrees.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cube_check.h"
#include "solution_check.h"
#include "solver/coordcube.h"
#include "solver/search.h"

namespace {

using namespace kelvaro;
using fuzz::fail;

// Limits high enough that every real cube is solved.
constexpr int32_t kMaxLength = 30;
constexpr int32_t kTimeLimit = 60;

// Inputs seen, by answer, printed when the fuzzer ends.
std::size_t solved_count = 0;
std::size_t rejected_count = 0;

void print_counts() {
    std::fprintf(stderr, "solution fuzzer: %zu real cubes solved, %zu texts rejected\n",
                 solved_count, rejected_count);
}

std::string cache_dir() {
    const char* dir = std::getenv("KELVARO_FUZZ_CACHE");
    return dir != nullptr ? dir : KELVARO_FUZZ_CACHE_DIR;
}

bool is_rejection(SolveStatus s) {
    switch (s) {
        case SolveStatus::TooShort:
        case SolveStatus::BadCharacter:
        case SolveStatus::BadCount:
        case SolveStatus::NotACube:
        case SolveStatus::Impossible:
            return true;
        default:
            return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::check_geometry();
    (void)prepare_tables(cache_dir());
    std::atexit(print_counts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string dir = cache_dir();
    const SolveOutcome outcome = solve_cube(input, kMaxLength, kTimeLimit, 1, dir);
    const bool real = fuzz::is_real_cube(input);
    const std::optional<std::string> reason = rejection_reason(input);

    if (real != !reason.has_value())
        fail(real ? "a real cube is rejected: " + *reason : "rejection_reason accepts no cube",
             input);
    if (!real) {
        if (outcome.solved()) fail("\"" + outcome.text + "\" for a text that is no cube", input);
        if (!is_rejection(outcome.status)) fail("no cube, but not rejected as such", input);
        if (!outcome.text.empty()) fail("text without a solution", input);
        if (solution(input, kMaxLength, kTimeLimit, 1, dir)) fail("solution() disagrees", input);
        ++rejected_count;
        return 0;
    }
    if (!outcome.solved()) fail("a real cube got no solution", input);
    fuzz::check_solution(input, outcome, kMaxLength, input);

    // The plain entry gives the same moves, without the separator.
    std::string unmarked = outcome.text;
    unmarked.erase(unmarked.find(". "), 2);
    if (solution(input, kMaxLength, kTimeLimit, 0, dir) != unmarked)
        fail("solution() without separator differs from \"" + outcome.text + "\"", input);
    ++solved_count;
    return 0;
}

// Fuzzes the solver entry with arbitrary bytes as the cube text (any length,
// NULs included). Every answer is checked: a solution, turned on the stickers
// by an independent model of the cube, leaves the solved cube and keeps the
// shape the solver promises; no solution comes back only for a text that
// shows no real cube, and then the rejection reason agrees.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cube_check.h"
#include "solution_check.h"
#include "solver/coordcube.h"
#include "solver/rejection.h"
#include "solver/search.h"
#include "solver/table_preparation.h"
#ifdef KELVARO_FUZZ_ACCELERATE
#include "solver/accel/accel_tables.h"
#include "solver/search_internal.h"
#endif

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

// Whether `s` is the rejection the text calls for, by the first check it
// fails: too short, a character that is no face letter, a face letter not
// used nine times; past those the stickers show no real cube, and which of
// the two kinds of that it is stays the solver's to tell.
bool rejected_as_expected(std::string_view input, SolveStatus s) {
    if (input.size() < static_cast<std::size_t>(fuzz::kStickers)) return s == SolveStatus::TooShort;
    const std::string_view stickers = input.substr(0, fuzz::kStickers);
    if (stickers.find_first_not_of(fuzz::kFaceLetters) != std::string_view::npos)
        return s == SolveStatus::BadCharacter;
    for (const char letter : fuzz::kFaceLetters)
        if (std::count(stickers.begin(), stickers.end(), letter) != N_FACELET_PER_FACE)
            return s == SolveStatus::BadCount;
    return s == SolveStatus::NotACube ||
           (s >= SolveStatus::EdgeMissing && s <= SolveStatus::Parity);
}

// A reason fit for one line of a terminal.
bool is_one_printable_line(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::check_geometry();
    (void)prepare_tables(cache_dir());
#ifdef KELVARO_FUZZ_ACCELERATE
    (void)open_acceleration(cache_dir(), standard_error_sink);
    if (acceleration() == nullptr) fail("the acceleration tables are not prepared", "");
#endif
    std::atexit(print_counts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string dir = cache_dir();
    const SolveOutcome outcome = solve_cube(input, kMaxLength, kTimeLimit, 1, dir);
    const bool real = fuzz::is_real_cube(input);
    // solve_cube reads the first 54 characters, and so does this reason.
    const std::optional<std::string> reason = prefix_rejection_reason(input);

    if (real != !reason.has_value())
        fail(real ? "a real cube is rejected: " + *reason : "rejection_reason accepts no cube",
             input);
    if (!real) {
        if (outcome.solved()) fail("\"" + outcome.text + "\" for a text that is no cube", input);
        if (!rejected_as_expected(input, outcome.status))
            fail("rejected for another reason than the first check it fails", input);
        if (!is_one_printable_line(*reason)) fail("reason is no printable line: " + *reason, input);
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
#ifdef KELVARO_FUZZ_ACCELERATE
    // The accelerated search answers as the plain one does.
    const SolveOutcome plain = solve_cube_with(input, kMaxLength, kTimeLimit, 1, nullptr);
    if (plain.text != outcome.text)
        fail("the plain search gives \"" + plain.text + "\", not \"" + outcome.text + "\"", input);
#endif
    ++solved_count;
    return 0;
}

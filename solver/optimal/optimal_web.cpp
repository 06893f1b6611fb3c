// The WebAssembly build's optimal mode. Its JavaScript interface offers no
// optimal solve, so the optimal search and its tables are left out of the
// module, which keeps it small: a solver asked for an optimal solve answers
// that this build has none, and there are no table levels.
#include "optimal_search.h"
#include "optimal_tables.h"

namespace kelvaro {

namespace {
constexpr std::string_view UNAVAILABLE = "this build has no optimal solves";
}  // namespace

SolveOutcome solve_optimal(std::string_view /*facelets*/, const SolveOptions& /*options*/,
                           SplitPool* /*pool*/, unsigned /*helpers*/,
                           const std::atomic<bool>* /*cancel*/,
                           const SolutionCallback& /*onImprovement*/, const AccelTables* /*accel*/,
                           int /*level*/, std::string_view /*tableDir*/,
                           const MessageSink& /*sink*/) {
    SolveOutcome outcome;
    outcome.status = SolveStatus::Cancelled;
    outcome.reason = std::string(UNAVAILABLE);
    return outcome;
}

PreparationReport open_optimal(int /*level*/, std::string_view /*tableDir*/,
                               const MessageSink& /*sink*/) {
    return {};
}

const OptimalTables* optimal_tables(int /*level*/) {
    return nullptr;
}

std::optional<OptimalLevel> optimal_level(int /*level*/) {
    return std::nullopt;
}

bool optimal_level_cached(int /*level*/, std::string_view /*cache_dir*/) {
    return false;
}

int cached_optimal_level(std::string_view /*cache_dir*/) {
    return 0;
}

std::optional<std::string> optimal_level_unfit(int /*level*/) {
    return std::string(UNAVAILABLE);
}

}  // namespace kelvaro

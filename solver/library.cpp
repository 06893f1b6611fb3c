// The public interface over the solver's internals: version, the default
// message sink, and solving one cube or many.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <thread>
#include <vector>

#include "kelvaro/kelvaro.h"
#include "solver/cube_defs.h"
#include "solver/rejection.h"
#include "solver/search.h"
#include "solver/split_search.h"
#include "solver/table_workers.h"

namespace kelvaro {

std::string_view version() {
    return KELVARO_VERSION;
}

void standard_streams_sink(MessageKind kind, std::string_view text) {
    std::FILE* stream = kind == MessageKind::Progress ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

bool PreparationReport::all_saved() const {
    for (const TableReport& table : tables)
        if (table.source != TableSource::Loaded && !table.saved) return false;
    return true;
}

namespace {

// One cube, by the calling thread alone (no pool) or with up to `helpers`
// threads of `pool`; a budget or a callback also takes the split search,
// which can end a search under way.
SolveOutcome solve_with(std::string_view facelets, const SolveOptions& options, SplitPool* pool,
                        unsigned helpers) {
    if (facelets.size() > static_cast<std::size_t>(N_FACELET)) {
        SolveOutcome outcome;
        outcome.status = SolveStatus::TooLong;
        outcome.reason = too_long_reason(facelets.size());
        return outcome;
    }
    const int32_t markPhases = options.separator ? 1 : 0;
    if (pool == nullptr && !(options.budget > 0) && !options.on_improvement)
        return solve_cube(facelets, options.max_length, options.time_limit, markPhases,
                          DEFAULT_CACHE_DIR);
    const auto began = std::chrono::steady_clock::now();
    const SplitLimits limits{options.max_length,
                             options.time_limit,
                             std::time(nullptr),
                             std::nullopt,
                             nullptr,
                             std::nullopt,
                             1};
    return solve_within_budget(facelets, limits, markPhases, DEFAULT_CACHE_DIR, pool, helpers,
                               options.budget, began, options.on_improvement);
}

unsigned thread_count(unsigned asked) {
    return asked == 0 ? std::max(1U, usable_processors()) : asked;
}

}  // namespace

SolveOutcome solve(std::string_view facelets, const SolveOptions& options) {
    const unsigned threads = thread_count(options.threads);
    if (threads == 1) return solve_with(facelets, options, nullptr, 0);
    return solve_with(facelets, options, &shared_split_pool(threads - 1), threads - 1);
}

std::vector<SolveOutcome> solve_many(std::span<const std::string> facelets,
                                     const SolveOptions& options, unsigned threads) {
    std::vector<SolveOutcome> results(facelets.size());
    if (facelets.empty()) return results;
    // Prepared here, so that the workers start on ready tables.
    (void)prepare();
    // Whole cubes per thread while more cubes than threads are left; the
    // threads without a cube left then search the last cubes with their
    // owners.
    solve_batch(facelets.size(), thread_count(threads),
                [&](std::size_t i, SplitPool* pool, unsigned helpers) {
                    results[i] = solve_with(facelets[i], options, pool, helpers);
                });
    return results;
}

}  // namespace kelvaro

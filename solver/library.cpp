// The public interface over the solver's internals: version, the default
// message sink, and solving one cube or many.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

#include "kelvaro/kelvaro.h"
#include "solver/cube_defs.h"
#include "solver/search.h"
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

SolveOutcome solve(std::string_view facelets, const SolveOptions& options) {
    if (facelets.size() > static_cast<std::size_t>(N_FACELET)) {
        SolveOutcome outcome;
        outcome.status = SolveStatus::TooLong;
        outcome.reason = "the facelet string has " + std::to_string(facelets.size()) +
                         " characters; it needs exactly " + std::to_string(N_FACELET);
        return outcome;
    }
    return solve_cube(facelets, options.max_length, options.time_limit, options.separator ? 1 : 0,
                      DEFAULT_CACHE_DIR);
}

std::vector<SolveOutcome> solve_many(std::span<const std::string> facelets,
                                     const SolveOptions& options, unsigned threads) {
    std::vector<SolveOutcome> results(facelets.size());
    if (facelets.empty()) return results;
    // Prepared here, so that the workers start on ready tables.
    (void)prepare();
    SolveOptions each = options;
    each.threads = 1;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < facelets.size(); i = next++)
            results[i] = solve(facelets[i], each);
    };
    const std::size_t wanted =
        std::min<std::size_t>(threads == 0 ? usable_processors() : threads, facelets.size());
    std::vector<std::thread> workers;
    workers.reserve(wanted - 1);
    try {
        for (std::size_t k = 1; k < wanted; ++k) workers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than asked; the calling thread works too.
    }
    work();
    for (std::thread& worker : workers) worker.join();
    return results;
}

}  // namespace kelvaro

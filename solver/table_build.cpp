/*
 * Runs table builds in rounds: each round asks the unfinished builds that aren't waiting for move
 * tables for their next step and pools the slices into one parallel loop.
 */
#include "table_build.h"

#include <algorithm>
#include <vector>

namespace kelvaro {

void run_builds(std::span<ScheduledBuild> builds, bool moves_ready,
                const std::function<bool(int table)>& is_move_table,
                const std::function<void(int table)>& on_complete, TableWorkers& workers) {
    struct Step {
        ScheduledBuild* build;
        std::size_t first;  // index of its first slice in the round
    };
    std::vector<bool> done(builds.size(), false);
    std::vector<Step> steps;
    for (;;) {
        steps.clear();
        std::size_t slices = 0;
        bool pending = false;
        for (std::size_t b = 0; b < builds.size(); ++b) {
            if (done[b]) continue;
            pending = true;
            if (builds[b].needs_moves && !moves_ready) continue;
            const std::size_t n = builds[b].build.next_step();
            if (n == 0) {
                done[b] = true;
                on_complete(builds[b].table);
                continue;
            }
            steps.push_back({&builds[b], slices});
            slices += n;
        }
        if (!pending) return;
        if (!moves_ready) {
            moves_ready = true;
            // One unfinished move table keeps the others waiting; once none is left, builds
            // skipped above start in the next round.
            for (std::size_t b = 0; b < builds.size(); ++b)
                if (!done[b] && is_move_table(builds[b].table)) moves_ready = false;
        }
        // A round may only complete builds, leaving no slices to run.
        if (slices == 0) continue;
        workers.parallel_for(slices, [&](std::size_t slice) {
            // Finds the last step starting at or before this slice: steps of 3 and 5 slices start
            // at 0 and 3, so slice 4 is the second step's slice 1.
            const auto step =
                std::upper_bound(steps.begin(), steps.end(), slice,
                                 [](std::size_t s, const Step& st) { return s < st.first; }) -
                1;
            step->build->build.run_slice(slice - step->first);
        });
    }
}

}  // namespace kelvaro

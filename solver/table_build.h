// One table's generation as a series of parallel steps, and the runner that
// builds several tables at once: each round runs the current step of every
// table in one spread over the workers, so small tables and the short
// passes of the breadth-first fills share the threads.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "table_workers.h"

namespace kelvaro {

struct TableBuild {
    // Prepares the next step and returns its number of slices; 0 once the
    // table is complete.
    std::function<std::size_t()> next_step;
    // Runs one slice of the current step; slices of a step may run at the
    // same time and in any order.
    std::function<void(std::size_t slice)> run_slice;
};

struct ScheduledBuild {
    int table = 0;  // index in the table list
    TableBuild build;
    bool needs_moves = false;  // may start only once every move table is complete
};

// Runs every build to completion. `moves_ready` says whether the move
// tables are complete before any build runs; `is_move_table` tells which
// builds complete them. Calls on_complete(table) on the calling thread as
// each table completes.
void run_builds(std::span<ScheduledBuild> builds, bool moves_ready,
                const std::function<bool(int table)>& is_move_table,
                const std::function<void(int table)>& on_complete, TableWorkers& workers);

}  // namespace kelvaro

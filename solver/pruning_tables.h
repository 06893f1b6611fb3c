// Generation of the four pruning tables: the breadth-first distance of every
// combination of coordinates from the solved one, four bits per entry, read
// from the move tables in memory.
#pragma once

#include "coordcube.h"
#include "table_workers.h"

namespace kelvaro {

// Each needs FRtoBR_Move and the move table of its other coordinate ready.
void generate_Slice_URFtoDLF_Parity_Prun(SolverTables& t, TableWorkers& workers);
void generate_Slice_URtoDF_Parity_Prun(SolverTables& t, TableWorkers& workers);
void generate_Slice_Twist_Prun(SolverTables& t, TableWorkers& workers);
void generate_Slice_Flip_Prun(SolverTables& t, TableWorkers& workers);

}  // namespace kelvaro

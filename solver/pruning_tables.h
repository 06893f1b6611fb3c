// Generation of the four pruning tables: the breadth-first distance of every
// combination of coordinates from the solved one, four bits per entry, read
// from the move tables in memory. Their fills (breadth_first_fill.h) run as
// steps beside the builds of the other tables.
#pragma once

#include "coordcube.h"
#include "table_build.h"

namespace kelvaro {

// Each needs FRtoBR_Move and the move table of its other coordinate complete
// before its first step.
[[nodiscard]] TableBuild build_Slice_URFtoDLF_Parity_Prun(SolverTables& t);
[[nodiscard]] TableBuild build_Slice_URtoDF_Parity_Prun(SolverTables& t);
[[nodiscard]] TableBuild build_Slice_Twist_Prun(SolverTables& t);
[[nodiscard]] TableBuild build_Slice_Flip_Prun(SolverTables& t);

}  // namespace kelvaro

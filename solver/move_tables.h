// Generation of the seven move tables and the merge table from the cube
// model: for every value of a coordinate and every move, the value after
// the move. Rows are independent, so they are built in slices on the workers.
#pragma once

#include "coordcube.h"
#include "table_workers.h"

namespace kelvaro {

void generate_twistMove(SolverTables& t, TableWorkers& workers);
void generate_flipMove(SolverTables& t, TableWorkers& workers);
void generate_FRtoBR_Move(SolverTables& t, TableWorkers& workers);
void generate_URFtoDLF_Move(SolverTables& t, TableWorkers& workers);
void generate_URtoDF_Move(SolverTables& t, TableWorkers& workers);
void generate_URtoUL_Move(SolverTables& t, TableWorkers& workers);
void generate_UBtoDF_Move(SolverTables& t, TableWorkers& workers);
void generate_MergeURtoULandUBtoDF(SolverTables& t, TableWorkers& workers);

}  // namespace kelvaro

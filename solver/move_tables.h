// Generation of the seven move tables and the merge table from the cube
// model: for every value of a coordinate and every move, the value after
// the move. Rows are independent, so each table is built in slices of rows:
// the quarter turns first and then, where every value is a row, the other
// powers by following the quarter turns through the table.
#pragma once

#include "coordcube.h"
#include "table_build.h"

namespace kelvaro {

[[nodiscard]] TableBuild build_twistMove(SolverTables& t);
[[nodiscard]] TableBuild build_flipMove(SolverTables& t);
[[nodiscard]] TableBuild build_FRtoBR_Move(SolverTables& t);
[[nodiscard]] TableBuild build_URFtoDLF_Move(SolverTables& t);
[[nodiscard]] TableBuild build_URtoDF_Move(SolverTables& t);
[[nodiscard]] TableBuild build_URtoUL_Move(SolverTables& t);
[[nodiscard]] TableBuild build_UBtoDF_Move(SolverTables& t);
[[nodiscard]] TableBuild build_MergeURtoULandUBtoDF(SolverTables& t);

}  // namespace kelvaro

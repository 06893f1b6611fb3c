/*
 * Reduces a cube to a record of integer coordinates, then applies moves to that record by table
 * lookup, without needing the cube again.
 */
#include "coordcube.h"
#include "coordinates.h"
#include "table_preparation.h"

namespace kelvaro {

coordcube_t get_coordcube(const cubiecube_t& cube) {
    coordcube_t record;
    record.twist = getTwist(cube);
    record.flip = getFlip(cube);
    record.parity = static_cast<int16_t>(cornerParity(cube));
    record.FRtoBR = getFRtoBR(cube);
    record.URFtoDLF = getURFtoDLF(cube);
    record.URtoUL = getURtoUL(cube);
    record.UBtoDF = getUBtoDF(cube);
    record.URtoDF = getURtoDF(cube);
    return record;
}

coordcube_t& move(coordcube_t& record, int m, std::string_view tableDir) {
    const SolverTables& t = prepare_tables(tableDir);
    // Each coordinate value has a row of N_MOVE successors, so value 2 under move m is read at 2 *
    // N_MOVE + m; an m outside 0 to N_MOVE - 1 would miss the row.
    record.twist = t.twistMove[record.twist * N_MOVE + m];
    record.flip = t.flipMove[record.flip * N_MOVE + m];
    record.parity = parityMove[record.parity * N_MOVE + m];
    record.FRtoBR = t.FRtoBR_Move[record.FRtoBR * N_MOVE + m];
    record.URFtoDLF = t.URFtoDLF_Move[record.URFtoDLF * N_MOVE + m];
    record.URtoUL = t.URtoUL_Move[record.URtoUL * N_MOVE + m];
    record.UBtoDF = t.UBtoDF_Move[record.UBtoDF * N_MOVE + m];
    // URtoDF follows from the two halves once both lie in the U and D layers.
    if (record.URtoUL < N_MERGE && record.UBtoDF < N_MERGE)
        record.URtoDF = t.MergeURtoULandUBtoDF[record.URtoUL * N_MERGE + record.UBtoDF];
    // If either half is N_MERGE or more, URtoDF still holds its value from before this move.
    return record;
}

}  // namespace kelvaro

// How meshfit writes a record of its target grid by a cell method
// (conservative or nearest): remapped a band of rows at a time, as the
// bilinear records are (band_rows.h), so that the memory of a run stays
// bounded by rows whatever the size of the target.
#ifndef MONTHGRID_TOOLS_MESHFIT_CELL_ROWS_H
#define MONTHGRID_TOOLS_MESHFIT_CELL_ROWS_H

class Array;
class NcVar;
struct CellOptions;
struct CellRemap;
struct GlobalGridPlan;

// Remaps `source` (a record in the regridding's order) through `remap` onto
// the plan's target, puts each row's columns into the target's order and
// writes it as its row of the target in record `record` of `out`. Returns
// false when a row cannot be written.
bool write_cell_record(NcVar* out, long record, const GlobalGridPlan& plan,
                       const Array& source, const CellRemap& remap,
                       const CellOptions& options);

#endif  // MONTHGRID_TOOLS_MESHFIT_CELL_ROWS_H

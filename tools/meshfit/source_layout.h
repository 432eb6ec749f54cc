// How meshfit reads a record of its source grid: row by row as stored,
// each row without a repeated seam column, then brought into the order of
// the regridding by the plan of the grid library (global_grid.h).
#ifndef MONTHGRID_TOOLS_MESHFIT_SOURCE_LAYOUT_H
#define MONTHGRID_TOOLS_MESHFIT_SOURCE_LAYOUT_H

#include <vector>

class Array;
struct GlobalGridPlan;
namespace gridfile {
struct DataVar;
}

// Reads record `record` of `var` into `grid` as float cells (its declared
// missing values as -999.0: gridfile/data_var.h), of plan.nlon() columns and
// plan.nlat() rows, in the regridding's order. `stored_row` holds one stored
// row when the plan drops a seam column (plan.stored_nlon values) and may be
// empty otherwise. Returns false when a row cannot be read.
bool read_source_record(gridfile::DataVar& var, long record,
                        const GlobalGridPlan& plan,
                        std::vector<float>& stored_row, Array& grid);

#endif  // MONTHGRID_TOOLS_MESHFIT_SOURCE_LAYOUT_H

// How meshfit writes a record of its target grid: regridded a band of rows
// at a time, so that the memory of a run stays bounded by rows whatever the
// size of the target (a band holds about BAND_CELLS cells, at least one
// row; the tool's 0.5 and 1.0 degree grids are one band).
#ifndef MONTHGRID_TOOLS_MESHFIT_BAND_ROWS_H
#define MONTHGRID_TOOLS_MESHFIT_BAND_ROWS_H

#include <functional>

class Array;
class NcVar;
struct GlobalGridPlan;
struct RegridOptions;

// The cells of one band of target rows.
inline constexpr long BAND_CELLS = 1L << 18;

// Writes record `record` of `out` a band of target rows at a time: `regrid`
// fills each band (its rows from target row `first` on, in the plan's
// order), then each row's columns are put into the target's order and the
// row is written as its row of the target (GlobalGridPlan::target_row).
// Returns false when a row cannot be written.
bool write_in_bands(NcVar* out, long record, const GlobalGridPlan& plan,
                    const std::function<void(Array& band, int first)>& regrid);

// Regrids `source` (a record in the regridding's order, see
// source_layout.h) onto the plan's target as GlobalGridPlan::regrid does,
// puts each row's columns into the target's order and writes it as its
// row of the target (GlobalGridPlan::target_row) in record `record` of
// `out`. Returns false when a row cannot be written.
bool write_target_record(NcVar* out, long record, const GlobalGridPlan& plan,
                         const Array& source, const RegridOptions& options);

#endif  // MONTHGRID_TOOLS_MESHFIT_BAND_ROWS_H

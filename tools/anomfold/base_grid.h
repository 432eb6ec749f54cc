// anomfold's look at the grid of its base file. The base climatology is read
// on the anomaly file's grid, cell by cell, whatever the base's own
// coordinates say. A base stored on another grid of the same size (north to
// south, or from -180) would so be added to the wrong cells without a word;
// this check catches that, and a base too small for the anomaly grid, before
// any output exists, and notes the cases in which the base is read as it
// comes although it may not be what was meant.
// Stands on: the netCDF legacy C++ interface.
#ifndef MONTHGRID_TOOLS_ANOMFOLD_BASE_GRID_H
#define MONTHGRID_TOOLS_ANOMFOLD_BASE_GRID_H

class NcFile;
class NcVar;

namespace anomfold {

// Two coordinates differing by no more than this many degrees are the same.
inline constexpr double COORDINATE_TOLERANCE = 1e-4;

// Compares the base file's one-dimensional coordinate variables "lat" and
// "lon" with those of the anomaly file, whose first nlat and nlon values
// (the lengths of its dimensions) make the grid of the run:
// - an axis at least as long as the anomaly grid's whose first values (the
//   ones the run reads) differ anywhere by more than COORDINATE_TOLERANCE
//   ends the run with status 1 and "Base file <base> and anomaly file
//   <anom> have different <axis> values (<b> and <a> at index <k>)", naming
//   the first such index;
// - where the data variables `var_name` of both files are over four
//   dimensions, as many levels along the second and each a coordinate
//   variable of it (the numeric variable of its name), level values that
//   differ by more than COORDINATE_TOLERANCE end the run the same way:
//   "... have different <level> values (<b> and <a> at index <k>)", naming
//   the anomaly file's level dimension;
// - longer axes whose first values agree give one line on standard error,
//   "Note: base file <base> has <n> lat and <m> lon values, anomaly file
//   <anom> <n'> and <m'>; the base is read on the anomaly grid, through its
//   first rows and columns" (naming only the axes that differ);
// - a base data variable of more than 12 entries along its first
//   dimension gives the line "Note: base file <base> holds <n> records of
//   <var>; only the first 12 are read as the base climatology (are the base
//   and anomaly files swapped?)" on standard error.
// An axis that either file lacks as a one-dimensional numeric variable, whose
// anomaly variable is shorter than its dimension, whose base variable is
// shorter than the anomaly grid (refuse_smaller_base speaks of that), or
// whose values cannot be read, is not compared; nor is anything in a file that
// failed to open. Every lookup here is silent: the run's own lookups and checks
// report those cases as they do without this one.
void check_base_grid(NcFile& base, const char* base_path, NcFile& anom,
                     const char* anom_path, const char* var_name);

// Ends the run with status 1 and "Base file <base> and anomaly file <anom>
// have different levels of <var>: <b> and <a>", each "<n> (<dimension>)" or
// "none", unless the data variables of both files, taken by position, are
// over three dimensions or over four with as many levels along the second
// (the level values are check_base_grid's).
void refuse_other_levels(NcVar* base_var, const char* base_path,
                         NcVar* anom_var, const char* anom_path);

// Ends the run with status 1 when the base data variable `base_var` of
// `base_path`, taken by position as (month, row, column) or (month, level,
// row, column), holds fewer than
// twelve months, or fewer rows or columns than the anomaly grid of nlat
// rows and nlon columns, which the run would read beyond its end: "Base
// file <base> holds 2 records of <var>; the base climatology needs 12", and
// likewise "holds 2 rows of <var>; the anomaly grid needs 3" and for
// columns. A variable of other than three or four dimensions, or one
// stored over (time, lon, lat), is left to the refusals of those.
void refuse_smaller_base(NcVar* base_var, const char* base_path, long nlat,
                         long nlon);

}  // namespace anomfold

#endif  // MONTHGRID_TOOLS_ANOMFOLD_BASE_GRID_H

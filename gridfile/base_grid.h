// anomfold's look at the grid of its base file. The base climatology is read
// on the anomaly file's grid, cell by cell, whatever the base's own
// coordinates say. A base stored on another grid of the same size (north to
// south, or from -180) would so be added to the wrong cells without a word;
// this check catches that before any output exists, and notes the cases in
// which the base is read as it comes although it may not be what was meant.
// Stands on: the netCDF legacy C++ interface.
#ifndef MONTHGRID_GRIDFILE_BASE_GRID_H
#define MONTHGRID_GRIDFILE_BASE_GRID_H

class NcFile;

namespace gridfile {

// Two coordinates differing by no more than this many degrees are the same.
inline constexpr double COORDINATE_TOLERANCE = 1e-4;

// Compares the base file's one-dimensional coordinate variables "lat" and
// "lon" with those of the anomaly file, whose first nlat and nlon values (the
// lengths of its dimensions) make the grid of the run:
// - an axis of the same length whose values differ anywhere by more than
//   COORDINATE_TOLERANCE ends the run with status 1 and "Base file <base>
//   and anomaly file <anom> have different <axis> values (<b> and <a> at
//   index <k>)", naming the first such index;
// - axes of other lengths give one line on standard error, "Note: base file
//   <base> has <n> lat and <m> lon values, anomaly file <anom> <n'> and
//   <m'>; the base is read on the anomaly grid, through its first rows and
//   columns" (naming only the axes that differ);
// - a base data variable `var_name` of more than 12 entries along its first
//   dimension gives the line "Note: base file <base> holds <n> records of
//   <var>; only the first 12 are read as the base climatology (are the base
//   and anomaly files swapped?)" on standard error.
// An axis that either file lacks as a one-dimensional numeric variable, whose
// anomaly variable is shorter than its dimension, or whose values cannot be
// read, is not compared; nor is anything in a file that failed to open.
// Every lookup here is silent: the run's own lookups and checks report those
// cases as they do without this one.
void check_base_grid(NcFile& base, const char* base_path, NcFile& anom,
                     const char* anom_path, const char* var_name);

}  // namespace gridfile

#endif  // MONTHGRID_GRIDFILE_BASE_GRID_H

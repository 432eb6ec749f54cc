// The cell bounds that a coordinate variable of an input carries, in the
// CF way: the variable that its "bounds" attribute names or, without the
// attribute, a variable "<name>_bnds" (lat_bnds, lon_bnds), of two values
// per cell. The grid library checks and uses them (cell_edges.h); the file
// code only finds and reads them.
// Stands on: the C++ standard library (the netCDF legacy C++ interface by
// a declaration only).
#ifndef MONTHGRID_GRIDFILE_BOUNDS_H
#define MONTHGRID_GRIDFILE_BOUNDS_H

#include <vector>

class NcFile;
class NcVar;

namespace gridfile {

// The bounds of the coordinate variable `coord`, named `name`, of `n`
// values, in `file` opened from `path`: 2 n doubles, those of cell s at 2 s
// and 2 s + 1; empty when the file carries none. Ends the run with status 1
// and one of
//   "Variable "<name>" of <path> names the bounds "<bounds>", which the
//    file lacks"
//   "Bounds "<bounds>" of "<name>" in <path> should be numbers of the
//    shape (<n>, 2)"
std::vector<double> read_bounds(const NcFile& file, NcVar* coord,
                                const char* name, long n, const char* path);

}  // namespace gridfile

#endif  // MONTHGRID_GRIDFILE_BOUNDS_H

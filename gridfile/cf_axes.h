// The axes of a netCDF file, found by the CF vocabulary of the grid
// library (grid/cf_names.h): the inputs of the tools, meshfit's target
// files and anomfold's look at its base all find their latitude,
// longitude and time here, whatever the file calls them.
// Stands on: the grid library.
#ifndef MONTHGRID_GRIDFILE_CF_AXES_H
#define MONTHGRID_GRIDFILE_CF_AXES_H

#include <string>
#include <vector>

#include "grid/cf_names.h"

namespace gridfile {

// The dimensions of file `ncid` that may be `axis`, in this order of
// rules, the first that finds any giving the result:
//   1. the dimension that the monthly grid file's name gives ("lat");
//   2. the dimensions that the vocabulary names (cf_names_axis);
//   3. the dimensions of the one-dimensional variables whose attributes
//      say the axis (cf_attributes_say), each once.
// More than one is for the caller to refuse; none, likewise.
std::vector<int> axis_dimensions(int ncid, CfAxis axis);

// The coordinate variable of dimension `dim` as `axis`: the variable of
// the dimension's name when it is one-dimensional over it, or else the one
// one-dimensional variable along it whose attributes say the axis; -1 when
// there is none. With `layout_variable`, a dimension of the layout's name
// takes the variable of that name whatever its shape, as the tools have
// always read the first values of their inputs' "lat", "lon" and "time".
int axis_variable(int ncid, CfAxis axis, int dim, bool layout_variable);

// Whether the attributes of variable `varid` say that it is `axis`.
bool says_axis(int ncid, int varid, CfAxis axis);

// The one time dimension of a file and its coordinate variable, as the
// tools find them in their inputs (axis_variable with layout_variable):
// "time" in the layout, "valid_time" with units "seconds since ..." in a
// download. False when there is no such pair.
bool find_time_axis(int ncid, int& dim, int& var);

// The dimension `dim`'s name.
std::string dimension_name(int ncid, int dim);

// The latitude and longitude dimensions of a file as found above, each -1
// where there is none or more than one: for the checks that only look.
struct GridDims {
  int lat = -1;
  int lon = -1;
};
GridDims grid_dimensions(int ncid);

}  // namespace gridfile

#endif  // MONTHGRID_GRIDFILE_CF_AXES_H

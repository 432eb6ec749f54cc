// meshfit's target grid, named on the command line: a grid name of the grid
// library (target_grid.h), a grid description file or a netCDF file whose
// grid the output takes. The files are read here; the names, the
// description's text and the coordinate values are read by the grid
// library.
// Stands on: the grid library.
#ifndef MONTHGRID_TOOLS_MESHFIT_TARGET_FILE_H
#define MONTHGRID_TOOLS_MESHFIT_TARGET_FILE_H

#include "grid/target_grid.h"

namespace meshfit {

// The target grid that `res` names, tried in this order:
//   1. a grid name ("0.5", "1.0", "r360x180", "0.25", ...);
//   2. a readable file beginning as a netCDF file does: the latitudes and
//      longitudes of its grid. An axis is a dimension named "lat" or
//      "latitude" ("lon", "longitude"), in any case, or else the one
//      dimension of one-dimensional variables whose attributes say
//      latitude (standard_name "latitude", units "degrees_north" and its
//      spellings, axis "Y"; the same for longitude); its values are those
//      of the variable of the dimension's name along it, or else of the one
//      variable along it whose attributes say so;
//   3. any other readable file: a grid description (target_grid.h).
// Ends the run with status 1 and one line: the name's refusal;
// unread_target_fault() for a text that is neither a grid name nor a
// readable file ("Target grid file <res>: no such file" for a file name of
// no file, RESOLUTION_FAULT otherwise); the refusals of refuse_damaged_input
// for a netCDF file cut short or with a damaged header; "Target file <res>:
// <what>" for a netCDF file without a grid it can take; "<res>: <fault>" for a
// description that is not taken; and GRID_FORMS for a readable file that is
// neither.
TargetGrid read_target_grid(const char* res);

}  // namespace meshfit

#endif  // MONTHGRID_TOOLS_MESHFIT_TARGET_FILE_H

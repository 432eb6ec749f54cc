// The target grids of the regridding, named by a text: the tool's own
// resolutions (resolution.h), the global grids rNxM, other resolutions in
// degrees, grid description texts (lonlat and gaussian), and the axes of
// another file's grid. Everything here is text and coordinate arithmetic;
// the callers read the files (a description's text, a file's axes as
// doubles) and hand over what they hold.
//
// Every form gives the coordinates in the grid's own order and longitude
// convention (a description from -180, latitudes from north to south), as
// single-precision values; the plan of global_grid.h regrids onto them in
// any order. A grid that does not span the globe is a regional target.
// Stands on: the C++ standard library.
#ifndef MONTHGRID_GRID_TARGET_GRID_H
#define MONTHGRID_GRID_TARGET_GRID_H

#include <string>
#include <vector>

// The one line that lists the target forms, for a text that reads as none
// of them.
inline constexpr char GRID_FORMS[] =
    "Target grid should be 0.5, 1.0, rNxM (such as r360x180), a resolution "
    "in degrees that divides 180 (such as 0.25), a grid description file or "
    "a netCDF file";

// The coordinates of a target grid: one longitude per column and one
// latitude per row, degrees, in the grid's own order.
struct TargetGrid {
  std::vector<float> lon;
  std::vector<float> lat;
};

// What a text is as a grid name.
enum class GridName {
  grid,     // a grid: its coordinates are filled in
  refused,  // written like a name but refused: the fault says why
  none,     // not a grid name (maybe a file)
};

// Reads `text` as a grid name:
//   - "0.5" and "1.0", byte for byte: the tool's grids (resolution.h);
//   - "rNxM": N columns from 0 eastward every 360/N degrees; M rows every
//     180/M degrees from -90 + 90/M northward when M is even, and every
//     180/(M - 1) degrees from -90 to 90 when M is odd (the poles are rows
//     then; one row lies on the equator);
//   - a resolution d in degrees, written as decimal digits with at most one
//     point, that divides 180: 360/d columns from d/2 eastward and 180/d
//     rows from -90 + d/2 northward, every d degrees.
// A resolution whose value is 0.5 or 1 but written otherwise ("1", "0.50",
// "1.00") is refused with a line that names 1.0 and r360x180, so that
// nobody gets one 1 degree grid for the other; so is an rNxM or a
// resolution that names no grid (r0x10, 0.7) or one too large for the
// grid library, with GRID_FORMS or the reason. Coordinates are worked out
// in double precision, first + index * increment, and rounded once to
// single precision.
GridName read_grid_name(const std::string& text, TargetGrid& grid,
                        std::string& fault);

// The refusal of a target text that is no grid name and names no file that
// can be read: "Target grid file <text>: no such file" when the text reads
// as a file name (it holds a '/' or ends in ".txt", ".nc" or ".grid") and
// `exists` is false (no file of that name exists), and RESOLUTION_FAULT
// otherwise. The caller, which looks at the files, says whether it exists.
std::string unread_target_fault(const std::string& text, bool exists);

// Whether `text` is a grid description: a line (outside comments, which
// run from '#' to the end of the line) that sets "gridtype".
bool is_grid_description(const std::string& text);

// Reads a grid description: lines "key = value" (values of xvals and yvals
// may go on over the following lines), keys in any case. Taken are
//   gridtype = lonlat with xsize and ysize, and either xvals (xsize
//     values) or xfirst and xinc, and either yvals (ysize values) or
//     yfirst and yinc (xinc or yinc may be left out for one column or
//     row);
//   gridtype = gaussian with xsize and ysize, the longitudes as for
//     lonlat (by default from 0 every 360/xsize degrees) and the latitudes
//     from yvals, or else the ysize Gaussian latitudes from north to south
//     (gaussian_latitudes).
// gridsize, when given, must be xsize * ysize; other keys (names, units,
// bounds) are passed over. Returns "" and fills `grid`, or the one-line
// fault.
std::string read_grid_description(const std::string& text, TargetGrid& grid);

// Takes the coordinate values of another file's grid (its longitudes and
// latitudes as stored, in double precision), rounded to single precision.
// Returns "" or the fault: an empty axis, a value that is not finite in
// single precision, or more cells than the grid library holds.
std::string take_grid_axes(const std::vector<double>& lon,
                           const std::vector<double>& lat, TargetGrid& grid);

// The n Gaussian latitudes, degrees, from north to south: the arcsines of
// the roots of the Legendre polynomial of degree n, found by Newton's
// method in double precision.
std::vector<double> gaussian_latitudes(int n);

#endif  // MONTHGRID_GRID_TARGET_GRID_H

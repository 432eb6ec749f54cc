// The global target grids of the regridding tool, chosen by the text of
// their resolution in degrees: "0.5" (720 x 360 cells) and "1.0"
// (360 x 180). Their coordinates are exact in single precision and ascend:
// longitudes eastward from 0.25 (0.5) or 0 (1.0), latitudes from -89.75
// northward. The 1.0 degree rows sit a quarter degree off the half degree
// (-89.75 .. 89.25); files made with them rely on that. The table below is
// the one list of these grids: the tool, the other target forms
// (target_grid.h) and the Python package all read it.
#ifndef MONTHGRID_GRID_RESOLUTION_H
#define MONTHGRID_GRID_RESOLUTION_H

// The refusal of a target text that names no grid.
inline constexpr char RESOLUTION_FAULT[] =
    "Resolution should be one of 0.5 or 1.0";

// One target resolution: its text, its size and the coordinates of its
// columns and rows.
struct Resolution {
  const char* text;
  int nlon;
  int nlat;
  float (*lon)(int i);
  float (*lat)(int j);
};

// The resolution written exactly as `text` ("0.5" or "1.0", byte for byte),
// or nullptr.
const Resolution* find_resolution(const char* text);

// The table of resolutions, in the order listed above: `count` entries
// from the result on.
const Resolution* resolutions(int& count);

#endif  // MONTHGRID_GRID_RESOLUTION_H

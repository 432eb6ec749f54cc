// How meshfit takes a source grid as it is stored. The wrap-around
// regridding needs latitudes ascending from south to north and longitudes
// ascending within one turn; global files also come with latitudes from
// north to south, with longitudes from -180, and with the seam meridian
// stored twice (-180 and 180). The layout is worked out once from the
// coordinates, and every record is then brought into the regridding's order
// in place, on its own source grid.
#ifndef MONTHGRID_TOOLS_MESHFIT_SOURCE_LAYOUT_H
#define MONTHGRID_TOOLS_MESHFIT_SOURCE_LAYOUT_H

#include <vector>

class Array;
class NcVar;

// The order of a source grid and what the regridding of each record needs.
struct SourceLayout {
  long stored_nlon = 0;  // longitudes of a row as stored in the file
  // Longitudes of the grid's columns as regridded, degrees east: strictly
  // ascending, the last less than one turn beyond the first (or exactly one
  // turn beyond it, for a stored 0 .. 360).
  std::vector<float> lon;
  // Latitudes of the grid's rows as regridded: strictly ascending.
  std::vector<float> lat;
  // The rows are stored from north to south: every grid is flipped.
  bool flip = false;
  // The rotate() shift that brings the stored columns into ascending
  // longitude; 0 when they ascend as stored.
  int column_shift = 0;
  // One stored row, when the last stored column repeats the first meridian
  // and is dropped; empty otherwise.
  std::vector<float> seam_row;
  // Where the first column is taken again for the wrap-around cell: its own
  // longitude plus one turn, in single precision.
  float x_max = 360.0f;
  // The target longitudes in the order regridded: those from the first
  // source longitude on, then those left of it one turn further east, so
  // that they lie in the wrap-around cell. Ascending.
  std::vector<float> target_lon;
  // The rotate() shift that puts the regridded columns back in target
  // order: the number of target longitudes left of the first source one.
  int target_shift = 0;
};

// Works out `layout` from the stored longitudes and latitudes of a source
// grid and the ascending target longitudes. Returns the one-line refusal
// when the grid is not one that the tool takes, nullptr when it is.
const char* plan_source_layout(const std::vector<float>& lon,
                               const std::vector<float>& lat,
                               const std::vector<float>& target_lon,
                               SourceLayout& layout);

// Reads record `record` of `var` into `grid`, of layout.lon.size() columns
// and layout.lat.size() rows, in the regridding's order. Returns false when
// a row cannot be read.
bool read_source_record(NcVar* var, long record, SourceLayout& layout,
                        Array& grid);

// Regrids `grid`, read by read_source_record, onto `target`, whose rows lie
// at `target_lat`; the target columns come out in target order.
void regrid_source_record(const Array& grid, const SourceLayout& layout,
                          Array& target, const float* target_lat);

#endif  // MONTHGRID_TOOLS_MESHFIT_SOURCE_LAYOUT_H

// Missing cells in the wrap-around bilinear regridding.
//
// Array::regrid_circular_x blends a missing cell (one holding the missing
// value, -999.0 in the monthly grid files) with its neighbours like any
// other value. The operations here give the two other readings of a missing
// cell, per record, on the parameter list of Array::regrid_circular_x:
//
//   - propagate: a target cell is missing when any of the four source cells
//     that it is interpolated from is missing, whatever its weight;
//   - fill: the source's own missing extent is kept: the missing cells of a
//     copy of the source are filled (Array::fix_missing), the copy is
//     regridded, and a target cell is missing exactly when the nearest of
//     its four source cells is missing.
//
// The four source cells of a target cell are those of the bilinear blend:
// the bracketing columns p and q (the last column and the first one for the
// wrap-around cell) times the bracketing rows k and k + 1 (the outermost two
// rows for a target beyond them), found by the bracket sweep of the
// regridding. Every target cell that is not made missing keeps, bit for bit,
// the value of Array::regrid_circular_x. A missing cell is one that equals
// `missing` in single precision; `missing` must be a number (a not-a-number
// `missing` makes no cell missing). The limits of Array::regrid_circular_x
// hold: src.nx >= 1, src.ny >= 2, ascending coordinates,
// x_max > src_x[src.nx - 1].
// Stands on: the C++ standard library.
#ifndef MONTHGRID_GRID_REGRID_MISSING_H
#define MONTHGRID_GRID_REGRID_MISSING_H

#include <string>

class Array;

// The suite's missing value: what a missing cell of a monthly grid file
// holds, the missing value of the regridding options unless the caller sets
// another, and what the Python package's interpolate() gives for a point
// without a value.
inline constexpr float DEFAULT_MISSING = -999.0f;

// How missing source cells take part in regridding.
enum class MissingMode {
  blend,      // like any other value (Array::regrid_circular_x alone)
  propagate,  // any missing cell among the four makes the target missing
  fill,       // filled for the blend; the nearest of the four decides
};

// A mode and its name, as the regridding tool's --missing=<name> and the
// Python package's missing="<name>" take it.
struct MissingModeName {
  const char* name;
  MissingMode mode;
};
// Every mode, in the order in which MISSING_MODE_REFUSAL names them. A new
// mode is added here, in the enum and in the refusal.
inline constexpr MissingModeName MISSING_MODE_NAMES[] = {
    {"blend", MissingMode::blend},
    {"propagate", MissingMode::propagate},
    {"fill", MissingMode::fill},
};

// The refusal of a name that is none of the modes': "Missing mode should be
// one of blend, propagate or fill".
extern const char MISSING_MODE_REFUSAL[];

// Sets `mode` to the mode named exactly `name` (byte for byte) and returns
// true; returns false, leaving `mode` as it is, when no mode has that name.
bool find_missing_mode(const char* name, MissingMode& mode);

// The number of cells of `grid` equal to `value` in single precision.
long count_cells_equal(const Array& grid, float value);

// Regrids `src` onto `dst` as Array::regrid_circular_x does, then sets to
// `missing` every target cell whose four source cells include a missing one.
// Needs, besides the regridding, one row of flags of src.nx bytes; a source
// without missing cells costs one scan of its cells.
void regrid_propagate_circular_x(const Array& src, const float* src_x,
                                 const float* src_y, Array& dst,
                                 const float* dst_x, const float* dst_y,
                                 float x_max, float missing);

// The source as the fill mode regrids it: `filled` (src.nx by src.ny
// cells, whose own missing value is the one filled) gets a copy of `src`
// with its missing cells filled by Array::fix_missing. When `seam_kept`
// (the last column repeats the meridian of the first), the filling runs
// over the ring of the other src.nx - 1 columns and a missing cell of the
// repeated column takes the filled value of the first column, as
// regrid_fill_seam_circular_x does; it then needs src.nx >= 2 and one more
// copy of the source for the call.
void fill_missing_copy(const Array& src, bool seam_kept, Array& filled);

// Regrids `src` onto `dst` keeping the source's missing extent: a copy of
// `src` with its missing cells filled by Array::fix_missing is regridded as
// Array::regrid_circular_x does, then mask_nearest_missing_circular_x()
// marks the targets whose nearest source cell is missing in `src` itself. A
// source wholly missing gives a target wholly missing. Needs one copy of the
// source grid when it holds a missing cell, nothing more when it holds none.
void regrid_fill_circular_x(const Array& src, const float* src_x,
                            const float* src_y, Array& dst, const float* dst_x,
                            const float* dst_y, float x_max, float missing);

// regrid_fill_circular_x for a source whose last column repeats the
// meridian of its first one (longitudes 0 .. 360, the wrap-around cell
// unused): the gap filling runs over the ring of the other src.nx - 1
// columns, in which the last of them is the neighbour of the first, and a
// missing cell of the repeated column takes the filled value of the first
// column; its other cells keep their own values. The targets so get, bit
// for bit, what regrid_fill_circular_x gives for the same data without the
// repeated column. Needs src.nx >= 2 and, when the source holds a missing
// cell, two copies of it.
void regrid_fill_seam_circular_x(const Array& src, const float* src_x,
                                 const float* src_y, Array& dst,
                                 const float* dst_x, const float* dst_y,
                                 float x_max, float missing);

// Sets to `missing` every target cell whose nearest source cell of the four
// is missing in `src`: column p when the column fraction fx of the blend is
// at most 0.5, else column q (the first column for the wrap-around cell);
// row k when the row fraction fy is at most 0.5, else row k + 1. The
// fractions are those of the bilinear weights, so a target beyond the
// outermost rows takes the outer row as its nearest. Other cells stay as
// they are.
void mask_nearest_missing_circular_x(const Array& src, const float* src_x,
                                     const float* src_y, Array& dst,
                                     const float* dst_x, const float* dst_y,
                                     float x_max, float missing);

// Sets to `missing` every row m of `dst` whose coordinate dst_y[m] lies
// beyond the source rows: below src_y[0] or above src_y[src_ny - 1]. Rows
// on the outermost source rows and between them stay as they are.
void mask_rows_beyond(const float* src_y, int src_ny, Array& dst,
                      const float* dst_y, float missing);

// The note of a regridding that extrapolates the target rows beyond the
// source rows (the rows that mask_rows_beyond() would mark): the words,
// without an end of line, that name the source's outermost latitudes
// src_y[0] and src_y[src_ny - 1] and say how many of the dst_ny target rows
// lie beyond them, south and north, such as
//   "target rows extrapolated beyond the source's outermost latitudes -60
//   and 60 from its two outermost rows: 60 of 180 (30 south, 30 north)";
// the caller adds its way of leaving them missing. "" when no target row
// lies beyond them.
std::string rows_beyond_note(const float* src_y, int src_ny, const float* dst_y,
                             int dst_ny);

#endif  // MONTHGRID_GRID_REGRID_MISSING_H

// Regridding a real global source grid: the plan that brings a grid as it is
// stored, and a target grid as the caller wants it, into the order of the
// wrap-around bilinear regridding (Array::regrid_circular_x), and the
// operations that carry one record through that plan.
//
// Array::regrid_circular_x needs source latitudes ascending from south to
// north, source longitudes ascending within one turn and targets ascending
// from the first source longitude on. Global files also come with latitudes
// from north to south, with longitudes from -180 or beyond 360, and with the
// seam meridian stored twice (-180 and 180); callers want targets from -180,
// or with latitudes from north to south. plan_global_grid() works all of
// this out once from the coordinate vectors (no file is touched); every
// record is then
//
//   1. read as stored, each row without a repeated seam column
//      (take_source(), or the caller's own reads followed by
//      arrange_source()): rows flipped, columns rotated;
//   2. regridded in the plan's order (regrid(), with the handling of
//      missing cells and of rows beyond the source that RegridOptions
//      chooses);
//   3. put back into the caller's target order (put_back()).
//
// regrid_stored() does the three steps on a record held in memory. Every
// target cell gets exactly the value that the same cell of the ascending
// 0 .. 360 target would get.
//
// Global and regional sources. The plan also says whether the source's
// longitudes close the circle (a global source) or leave a gap (a regional
// source, such as a box over one continent or a window round an island).
// The rule: the widest step between neighbouring longitudes round the
// circle (the gap from the last stored longitude round to the first, one
// turn less their span, or a step inside the stored order when a box
// across 0 is stored from 0) is at most twice the next widest
// (widest_gap_closes()). Regular global grids from any start, with
// or without a repeated seam column, Gaussian grids and unevenly spaced
// global grids all pass (their gap is one step, or none with the seam); a
// box of 120 degrees (gap 240) or a window of 2 degrees (gap 358) does
// not. A single longitude counts as global (a zonal profile), as the
// wrap-around regridding takes it. A global source is regridded with the
// wrap-around as above. Of a regional source only the targets inside its
// box are computed, as for a global one; every target outside it (a
// longitude in the gap, a latitude beyond the outermost rows) is missing,
// whatever the missing mode and extrapolation (mask_outside_source(), which
// regrid() calls, and which any other regridding of the plan's order can
// call too).
// Stands on: the C++ standard library.
#ifndef MONTHGRID_GRID_GLOBAL_GRID_H
#define MONTHGRID_GRID_GLOBAL_GRID_H

#include <string>
#include <vector>

#include "grid/longitude_circle.h"
#include "grid/regrid_missing.h"

class Array;

// What to do with missing cells and with target rows beyond the outermost
// source rows.
struct RegridOptions {
  // How source cells holding `missing_value` take part (regrid_missing.h).
  MissingMode missing = MissingMode::blend;
  // When false, target rows beyond the outermost source rows (a latitude
  // below the first source latitude or above the last) get `missing_value`
  // instead of being extrapolated from the two outermost rows.
  bool extrapolate = true;
  // The value of a missing cell, compared by single-precision equality.
  float missing_value = DEFAULT_MISSING;
};

// The plan of one source grid and one target grid. Filled by
// plan_global_grid(); the fields are read-only for callers, which need only
// the counts and the operations below.
struct GlobalGridPlan {
  // --- the source grid ---
  // Columns of a row as stored (the seam column included, when there is
  // one).
  int stored_nlon = 0;
  // Longitudes of the source columns as regridded, degrees east: strictly
  // ascending; within 0 .. 360 they are the stored ones, otherwise each is
  // brought into 0 .. 360 by whole turns. lon.size() is stored_nlon, or
  // stored_nlon - 1 when the last stored column repeats the first meridian
  // and is dropped.
  std::vector<float> lon;
  // Latitudes of the source rows as regridded: strictly ascending.
  std::vector<float> lat;
  // The last stored column lies at 360, one turn east of the first at 0,
  // and is kept as stored (the longitudes lie within 0 .. 360): it repeats
  // the first meridian, so the gap filling of MissingMode::fill runs over
  // the ring of the other columns (regrid_fill_seam_circular_x) and gives
  // what it gives for the same data stored without that column.
  bool seam_kept = false;
  // The rows are stored from north to south: every record is flipped.
  bool flip = false;
  // The Array::rotate() shift that brings the stored columns into ascending
  // longitude; 0 when they ascend as stored.
  int column_shift = 0;
  // Where the first source column is taken again for the wrap-around cell:
  // its own longitude plus one turn, in single precision.
  float x_max = 360.0f;

  // --- global or regional ---
  // True when the source's longitudes leave a gap (the rule above).
  bool regional = false;
  // The source's box, degrees, for global and regional sources alike: from
  // its first stored longitude `west` eastward to its last one `east` (as
  // stored, in the file's convention: -10 .. 10 is the box across the
  // prime meridian; of a regional box stored from 0 across 0, 0 .. 10 and
  // 350 .. 359, the longitudes beside its gap, 350 and 10), and from its
  // southernmost row `south` to its northernmost `north`.
  float west = 0.0f;
  float east = 0.0f;
  float south = 0.0f;
  float north = 0.0f;
  // For a regional source, the gap in the plan's longitudes: a regridded
  // target column lies outside the box when gap_from < target_lon[c] <
  // gap_to. gap_from is the source's east edge and gap_to its west edge,
  // both in the plan's longitudes (the west edge one turn further east
  // when the gap is the wrap-around cell).
  float gap_from = 0.0f;
  float gap_to = 0.0f;

  // --- the target grid ---
  // The target longitudes in the order regridded: each brought into
  // 0 .. 360 by whole turns unless it lies there already, sorted ascending
  // (equal ones keep their order), and those left of the first source
  // longitude moved behind the others one turn further east, so that they
  // lie in the wrap-around cell. Ascending.
  std::vector<float> target_lon;
  // The target latitudes in the order regridded: sorted ascending (equal
  // ones keep their order).
  std::vector<float> target_lat;
  // The caller's target column of regridded column c, and the caller's
  // target row of regridded row m.
  std::vector<int> target_column;
  std::vector<int> target_row;
  // When target_column[c] is (c + target_shift) mod n for every c, as for
  // any target that ascends from some longitude on through one turn (0 ..
  // 360, -180 .. 180, ...): put_back() rotates the columns by target_shift
  // instead of moving them one by one. target_shift is 0 otherwise.
  bool columns_rotate = true;
  int target_shift = 0;
  // For a regional source, 1 for each regridded target column outside the
  // box, 0 for the others; empty for a global source.
  std::vector<unsigned char> target_outside;

  // Columns and rows of a source record as regridded, and of the target.
  int nlon() const { return static_cast<int>(lon.size()); }
  int nlat() const { return static_cast<int>(lat.size()); }
  int target_nlon() const { return static_cast<int>(target_lon.size()); }
  int target_nlat() const { return static_cast<int>(target_lat.size()); }

  // Brings a record into the regridding's order in place: `grid`, of nlon()
  // columns and nlat() rows, holds the stored rows in stored order, each
  // without its seam column (the first nlon() values of a stored row).
  // Flips the rows and rotates the columns as the plan says; values move
  // bit for bit.
  void arrange_source(Array& grid) const;
  // Copies a stored record (nlat() rows of stored_nlon values, row-major,
  // as the file holds them) into `grid`, of nlon() by nlat() cells, leaving
  // out the seam column, and arranges it (arrange_source).
  void take_source(const float* stored, Array& grid) const;
  // Regrids an arranged record onto `target` (target_nlon() by
  // target_nlat() cells), whose columns and rows come out in the plan's
  // order: Array::regrid_circular_x with the plan's vectors, then the
  // handling of missing cells and of the rows beyond the source that
  // `options` chooses, then, for a regional source, mask_outside_source()
  // with options.missing_value. Allocates what the missing mode needs
  // (regrid_missing.h).
  void regrid(const Array& source, Array& target,
              const RegridOptions& options) const;
  // The rows of the target as regrid() gives them, a band at a time, for
  // targets too large to hold whole: regrids plan rows first ..
  // first + band.ny - 1 (target_lat[first] on) into `band`, of
  // target_nlon() columns; every cell gets the bits that regrid() gives it
  // (the box of a regional source included).
  // `filled` is the source filled for the fill mode (fill_source()), or
  // nullptr when the mode is another or the source holds no missing cell.
  void regrid_rows(const Array& source, const Array* filled, Array& band,
                   int first, const RegridOptions& options) const;
  // Whether the fill mode needs a filled copy of `source`: it does when it
  // holds a missing cell; `filled` (nlon() by nlat() cells, of the options'
  // missing value) then gets the copy with its missing cells filled as the
  // fill mode fills them (fill_missing_copy(), with seam_kept).
  bool fill_source(const Array& source, Array& filled,
                   const RegridOptions& options) const;
  // Moves the columns of regridded rows into the caller's target order, in
  // place, bit for bit (the column step of put_back()); the rows stay. Row m
  // of the whole target is then the caller's row target_row[m].
  void put_back_columns(Array& rows) const;
  // Whether regridded target column c, or regridded target row m, lies
  // outside the box of a regional source (false for a global source).
  bool column_outside(int c) const;
  bool row_outside(int m) const;
  // The note of a regridding with `options` that extrapolates target rows
  // beyond the outermost source rows: rows_beyond_note() of the plan's
  // latitudes when options.extrapolate holds and the source is global (a
  // regional source leaves every target beyond its rows missing); ""
  // otherwise.
  std::string extrapolation_note(const RegridOptions& options) const;
  // Sets to `missing` every cell of `band`, plan rows first ..
  // first + band.ny - 1 in the plan's order (as regrid() leaves them, before
  // put_back()), that lies outside the box of a regional source: in a row
  // beyond the outermost source rows or in a column in the longitude gap.
  // Cells inside the box keep their values; a global source leaves the band
  // as it is.
  void mask_outside_source(Array& band, int first, float missing) const;
  // Moves the cells of a target regridded by regrid() into the caller's
  // target order, in place, bit for bit: the columns by one rotation (or
  // one by one, through a row of scratch, when the order is no rotation),
  // the rows by a flip when they were given descending (or through a copy
  // of the grid, in any other order).
  void put_back(Array& target) const;
  // All three steps on a stored record held in memory: `stored` as for
  // take_source(), `out` the target_nlat() rows of target_nlon() values,
  // row-major, in the caller's target order. Allocates one source and one
  // target grid for the call (and what the missing mode needs).
  void regrid_stored(const float* stored, float* out,
                     const RegridOptions& options) const;
};

// Works out `plan` from the coordinates of a source grid as stored
// (`lon`, `lat`, degrees) and of the target (`target_lon`, `target_lat`, in
// any order and longitude convention). Returns nullptr when the source grid
// is one that the plan takes, and otherwise the one-line refusal, one of
//   "Input has fewer than two latitudes"
//   "Input has no longitudes"
//   "Latitudes should be finite and strictly ascending"
//     (strictly descending ones are taken too)
//   "Longitudes should be strictly ascending"
//     (also when two longitudes become one when brought into 0 .. 360)
//   "Longitudes should span at most 360 degrees"
//   "Target longitudes and latitudes should be finite"
// The source longitudes are taken when they ascend strictly and span at
// most one turn: those within 0 .. 360 as stored, others brought into
// 0 .. 360 by whole turns and rotated to ascend from the smallest, a last
// column exactly one turn east of the first being dropped as a repeated
// seam (within 0 .. 360 a last column at 360 is kept: seam_kept).
// The source is classified as global or regional by the rule above. The
// wrap-around cell then runs from the last source longitude to the first one
// plus a turn (x_max).
const char* plan_global_grid(const std::vector<float>& lon,
                             const std::vector<float>& lat,
                             const std::vector<float>& target_lon,
                             const std::vector<float>& target_lat,
                             GlobalGridPlan& plan);

#endif  // MONTHGRID_GRID_GLOBAL_GRID_H

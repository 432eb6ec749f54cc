// Grid containers and grid operations of the monthly grid layer.
//
// Conventions shared by every class here:
//   - A grid has nx columns (x, the column index i, longitude on a geographic
//     grid) and ny rows (y, the row index j, latitude). Constructors take nx
//     first, then ny.
//   - Storage is row-major in one block: cell (row j, column i) is rows[j][i],
//     which is data[j * nx + i]. A row is a contiguous run of nx values, so it
//     can be handed to a file row transfer as it is.
//   - Coordinate vectors are plain arrays of single-precision floats, one entry
//     per column or row, held by the caller beside the grid. Unless an
//     operation says otherwise they must be strictly ascending.
//   - `missing` is the value a grid is created and reset with. A float cell is
//     missing when it compares equal to it in single precision: a not-a-number
//     cell is never missing, and a not-a-number `missing` makes no cell
//     missing. Only the containers' own members and the gap filling consult
//     it; the regridding operations copy or blend it like any other value.
//   - Containers own their storage and are never copied or assigned from one
//     another. No operation checks its arguments: sizes must not be negative
//     and row indices must lie in 0 .. ny - 1.
#ifndef MONTHGRID_GRID_ARRAY_H
#define MONTHGRID_GRID_ARRAY_H

class BoolArray;

// True when `layers` grids of nx columns by ny rows fit the containers' int
// counts: each of the three and the cells of all layers together at most
// INT_MAX. Negative counts never fit. Callers that make containers from
// sizes they do not control (a file's dimensions, a caller's arrays) check
// them here first.
bool fits_int_sizes(long nx, long ny, long layers = 1);

// A grid of single-precision floats.
class Array {
 public:
  int nx;         // number of columns (row length)
  int ny;         // number of rows
  float missing;  // fill value at construction and for reset()
  int size;       // nx * ny, the number of cells
  float* data;    // the cells, row-major; owned
  float** rows;   // rows[j] == data + j * nx; the table is owned

  // Allocates an nx by ny grid with every cell set to `missing`.
  Array(int nx, int ny, float missing);
  ~Array();
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;

  // Sets every cell to `missing`.
  void reset();
  // Sets every cell to `value`; `missing` stays as it is.
  Array& operator=(float value);
  // Sets to `missing` every cell whose flag is 0. Does nothing when the flag
  // grid has another shape.
  void mask(const BoolArray& flags);
  // True when every cell of row j is missing (also for a row of length 0).
  bool all_missing(int j) const;
  // The number of missing cells in row j.
  int count_missing(int j) const;
  // Copies row `from` into row `to`, column by column.
  void copy_row(int from, int to);

  // Reverses the order of the rows in place (row j swaps with ny - 1 - j).
  // The row table is untouched; the caller flips its y coordinates itself.
  void flip_rows();
  // Shifts every row circularly by `shift` columns: the new value of column
  // t is the old value of column (t - shift) mod nx. Positive shifts move
  // values towards higher columns. Values move bit for bit.
  void rotate(int shift);
  // Fills every missing cell in place with a copy of a neighbouring value:
  // first along each row, where a run of missing cells takes its left
  // neighbour's value in its first floor(L/2) cells and its right neighbour's
  // in the rest (rows are circular); then wholly missing rows are filled the
  // same way from the rows around them (the rows are circular too). A grid
  // without any value, or without columns, is left as it is.
  void fix_missing();

  // Bilinear regridding between grids whose axes end at their edges. Every
  // target cell gets the blend of the four source cells around its
  // coordinates, summed in double precision and rounded once. Targets outside
  // the source span are extrapolated linearly from the outermost pair.
  // Needs src.nx >= 2 and src.ny >= 2. Allocates nothing.
  static void regrid(const Array& src, const float* src_x, const float* src_y,
                     Array& dst, const float* dst_x, const float* dst_y);
  // Bilinear regridding for a circular x axis (longitude): as regrid(), but a
  // target right of the last source column falls in the wrap-around cell
  // between that column and the first column taken again at `x_max` (360 for
  // a global grid whose longitudes start at 0). Targets left of src_x[0] are
  // extrapolated from columns 0 and 1, not wrapped. Needs src.nx >= 1,
  // src.ny >= 2 and x_max > src_x[src.nx - 1].
  static void regrid_circular_x(const Array& src, const float* src_x,
                                const float* src_y, Array& dst,
                                const float* dst_x, const float* dst_y,
                                float x_max);
  // Area-weighted regridding. Target coordinates are cell centres (edges
  // halfway between neighbours, the outer edges clipped to the source);
  // source coordinates are the low corners of the source cells, so the last
  // source column and row only close the cells before them. Each target cell
  // averages the overlapped source values by overlap area; where positive
  // and non-positive values both contribute, the group with the larger area
  // alone decides (a tie goes to the non-positive group). Needs at least
  // 2 x 2 cells on both grids; with fewer, the target is left unchanged.
  static void regrid_average(const Array& src, const float* src_x,
                             const float* src_y, Array& dst, const float* dst_x,
                             const float* dst_y);
  // Nearest-source regridding: every target cell receives an unchanged copy
  // of the nearest of the four source points around it; halfway between two
  // source coordinates the lower index wins. Needs src.nx >= 2 and
  // src.ny >= 2; with fewer, the target is left unchanged.
  static void regrid_discrete(const Array& src, const float* src_x,
                              const float* src_y, Array& dst,
                              const float* dst_x, const float* dst_y);
};

// A grid of 32-bit ints, with the same members as Array where they apply.
class IntArray {
 public:
  int nx;       // number of columns (row length)
  int ny;       // number of rows
  int missing;  // fill value at construction and for reset()
  int size;     // nx * ny, the number of cells
  int* data;    // the cells, row-major; owned
  int** rows;   // rows[j] == data + j * nx; the table is owned

  IntArray(int nx, int ny, int missing);
  ~IntArray();
  IntArray(const IntArray&) = delete;
  IntArray& operator=(const IntArray&) = delete;

  void reset();
  IntArray& operator=(int value);
  void mask(const BoolArray& flags);
  bool all_missing(int j) const;
  int count_missing(int j) const;
  void copy_row(int from, int to);

  // Gap filling as Array::fix_missing, on ints.
  void fix_missing();
  // The grid's bilinear value at (x, y), computed in double precision from
  // the four cells around the point (extrapolated outside the coordinate
  // span) and truncated toward zero. Missing cells are not skipped: a cell
  // holding `missing` enters the sum like any other. A sum beyond the int range
  // gives INT_MAX or INT_MIN, a not-a-number sum (from a not-a-number or
  // infinite coordinate) gives `missing`. Needs nx >= 2 and ny >= 2.
  int interpolate(float x, float y, const float* src_x,
                  const float* src_y) const;
  // Row flip, as Array::flip_rows.
  void flip_rows();
  // Circular shift of every row, as Array::rotate.
  void rotate(int shift);
  // Nearest-source regridding, as Array::regrid_discrete.
  static void regrid_discrete(const IntArray& src, const float* src_x,
                              const float* src_y, IntArray& dst,
                              const float* dst_x, const float* dst_y);
};

// A grid of byte flags: 0 is false, any other byte true. No missing value.
class BoolArray {
 public:
  int nx;                // number of columns
  int ny;                // number of rows
  int size;              // nx * ny
  unsigned char* data;   // the flags, row-major, all 0 at construction; owned
  unsigned char** rows;  // rows[j] == data + j * nx; the table is owned

  BoolArray(int nx, int ny);
  ~BoolArray();
  BoolArray(const BoolArray&) = delete;
  BoolArray& operator=(const BoolArray&) = delete;

  // Row flip, as Array::flip_rows; flag bytes move as they are.
  void flip_rows();
  // Circular shift of every row, as Array::rotate; flag bytes move as they
  // are (a true flag other than 1 keeps its byte).
  void rotate(int shift);
  // Nearest-source regridding, as Array::regrid_discrete.
  static void regrid_discrete(const BoolArray& src, const float* src_x,
                              const float* src_y, BoolArray& dst,
                              const float* dst_x, const float* dst_y);
};

// A stack of nz float grids of one shape, such as the twelve months of a
// year. Cell (k, j, i) is layers[k]->rows[j][i]; each layer is a separate
// Array with its own storage.
class Array3 {
 public:
  int nx;          // number of columns of every layer
  int ny;          // number of rows of every layer
  int nz;          // number of layers
  float missing;   // missing value of every layer
  int size;        // nx * ny * nz, the cells of the whole stack
  Array** layers;  // nz layers, each nx by ny, filled with `missing`; owned

  Array3(int nx, int ny, int nz, float missing);
  ~Array3();
  Array3(const Array3&) = delete;
  Array3& operator=(const Array3&) = delete;
};

#endif  // MONTHGRID_GRID_ARRAY_H

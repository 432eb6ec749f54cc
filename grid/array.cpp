// Construction, destruction and the simple cell and row members of the grid
// containers. Array and IntArray share one implementation of each member,
// written once as a template over the container.
// Stands on: the C++ standard library.
#include "grid/array.h"

#include <climits>

bool fits_int_sizes(long nx, long ny, long layers) {
  if (nx < 0 || ny < 0 || layers < 0) return false;
  if (nx > INT_MAX || ny > INT_MAX || layers > INT_MAX) return false;
  if (nx == 0 || ny == 0 || layers == 0) return true;
  return nx <= INT_MAX / ny && nx * ny <= INT_MAX / layers;
}

namespace {

// Allocates the cells and the row table of a grid whose nx, ny and size are
// set, and points the rows into the cells.
template <class Grid, class Cell>
void allocate(Grid& grid) {
  grid.data = new Cell[static_cast<unsigned>(grid.size)];
  grid.rows = new Cell*[static_cast<unsigned>(grid.ny)];
  for (int j = 0; j < grid.ny; ++j) grid.rows[j] = grid.data + j * grid.nx;
}

template <class Grid>
void release(Grid& grid) {
  delete[] grid.data;
  delete[] grid.rows;
}

template <class Grid, class Cell>
Grid& fill(Grid& grid, Cell value) {
  for (int k = 0; k < grid.size; ++k) grid.data[k] = value;
  return grid;
}

// Gives a new grid its shape and missing value, and cells all `missing`.
template <class Grid, class Cell>
void make(Grid& grid, int nx, int ny, Cell missing) {
  grid.nx = nx;
  grid.ny = ny;
  grid.missing = missing;
  grid.size = nx * ny;
  allocate<Grid, Cell>(grid);
  fill(grid, missing);
}

template <class Grid>
void mask_cells(Grid& grid, const BoolArray& flags) {
  if (flags.nx != grid.nx || flags.ny != grid.ny) return;
  for (int j = 0; j < grid.ny; ++j)
    for (int i = 0; i < grid.nx; ++i)
      if (flags.rows[j][i] == 0) grid.rows[j][i] = grid.missing;
}

template <class Grid>
bool row_all_missing(const Grid& grid, int j) {
  for (int i = 0; i < grid.nx; ++i)
    if (!(grid.rows[j][i] == grid.missing)) return false;
  return true;
}

template <class Grid>
int row_count_missing(const Grid& grid, int j) {
  int count = 0;
  for (int i = 0; i < grid.nx; ++i)
    if (grid.rows[j][i] == grid.missing) ++count;
  return count;
}

template <class Grid>
void copy_cells(Grid& grid, int from, int to) {
  for (int i = 0; i < grid.nx; ++i) grid.rows[to][i] = grid.rows[from][i];
}

}  // namespace

Array::Array(int nx_, int ny_, float missing_) {
  make(*this, nx_, ny_, missing_);
}
Array::~Array() { release(*this); }
void Array::reset() { fill(*this, missing); }
Array& Array::operator=(float value) { return fill(*this, value); }
void Array::mask(const BoolArray& flags) { mask_cells(*this, flags); }
bool Array::all_missing(int j) const { return row_all_missing(*this, j); }
int Array::count_missing(int j) const { return row_count_missing(*this, j); }
void Array::copy_row(int from, int to) { copy_cells(*this, from, to); }

IntArray::IntArray(int nx_, int ny_, int missing_) {
  make(*this, nx_, ny_, missing_);
}
IntArray::~IntArray() { release(*this); }
void IntArray::reset() { fill(*this, missing); }
IntArray& IntArray::operator=(int value) { return fill(*this, value); }
void IntArray::mask(const BoolArray& flags) { mask_cells(*this, flags); }
bool IntArray::all_missing(int j) const { return row_all_missing(*this, j); }
int IntArray::count_missing(int j) const { return row_count_missing(*this, j); }
void IntArray::copy_row(int from, int to) { copy_cells(*this, from, to); }

BoolArray::BoolArray(int nx_, int ny_)
    : nx(nx_), ny(ny_), size(nx_ * ny_), data(nullptr), rows(nullptr) {
  allocate<BoolArray, unsigned char>(*this);
  fill(*this, static_cast<unsigned char>(0));
}

BoolArray::~BoolArray() { release(*this); }

Array3::Array3(int nx_, int ny_, int nz_, float missing_)
    : nx(nx_),
      ny(ny_),
      nz(nz_),
      missing(missing_),
      size(nx_ * ny_ * nz_),
      layers(nullptr) {
  layers = new Array*[static_cast<unsigned>(nz)];
  for (int k = 0; k < nz; ++k) layers[k] = new Array(nx, ny, missing);
}

Array3::~Array3() {
  for (int k = 0; k < nz; ++k) delete layers[k];
  delete[] layers;
}

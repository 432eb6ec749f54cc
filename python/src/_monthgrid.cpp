// The extension module behind the Python package monthgrid: the grid
// library's operations over numpy arrays. Each function converts and checks
// its arguments (arguments.h), allocates its result and then, with the
// interpreter's lock released, copies every two-dimensional slice (the last
// two axes: rows y, columns x) into a grid container, runs the grid
// operation on it and copies the result out. All arithmetic is the grid
// library's own.
// Stands on: the grid library, pybind11.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "grid/array.h"
#include "grid/regrid_missing.h"
#include "python/src/arguments.h"
#include "python/src/cf_names.h"
#include "python/src/climatology.h"
#include "python/src/source_plan.h"
#include "python/src/target_grid.h"

namespace py = pybind11;
using namespace arguments;

namespace {

static_assert(sizeof(int) == sizeof(std::int32_t), "IntArray cells are int32");
static_assert(sizeof(bool) == sizeof(unsigned char),
              "BoolArray cells are bytes");

// The suite's missing value. interpolate() has no missing value of its own
// to give, so its int grid gets this one: the result for a point whose sum
// is not a number.
constexpr int INTERPOLATE_MISSING = static_cast<int>(DEFAULT_MISSING);

// New grids of nx by ny cells for the slices; their missing value plays no
// part in the operations that use these.
template <class Grid>
Grid new_grid(int nx, int ny);
template <>
Array new_grid<Array>(int nx, int ny) {
  return Array(nx, ny, 0.0f);
}
template <>
IntArray new_grid<IntArray>(int nx, int ny) {
  return IntArray(nx, ny, 0);
}
template <>
BoolArray new_grid<BoolArray>(int nx, int ny) {
  return BoolArray(nx, ny);
}

// Runs op(src, dst) on every slice of `in` with the interpreter's lock
// released: slice k is copied into `src`, and `dst` afterwards into slice k
// of the result. `src` and `dst` may be one grid, for the operations that
// work in place.
template <class T, class Grid, class Op>
py::array_t<T> each_slice(const Input<T>& in, std::vector<py::ssize_t> shape,
                          py::ssize_t count, Grid& src, Grid& dst, Op op) {
  py::array_t<T> out(std::move(shape));
  const T* from = in.data();
  T* to = out.mutable_data();
  const std::size_t in_cells = static_cast<std::size_t>(src.size);
  const std::size_t out_cells = static_cast<std::size_t>(dst.size);
  {
    py::gil_scoped_release unlocked;
    for (py::ssize_t k = 0; k < count; ++k) {
      if (in_cells) std::memcpy(src.data, from, in_cells * sizeof(T));
      op(src, dst);
      if (out_cells) std::memcpy(to, dst.data, out_cells * sizeof(T));
      from += in_cells;
      to += out_cells;
    }
  }
  return out;
}

// A regridding operation of the grid class Grid, with cells of type T.
template <class T, class Grid, class Op>
py::array regrid_with(const py::array& src, const Regrid& r, Op op) {
  Grid s = new_grid<Grid>(r.src.nx, r.src.ny);
  Grid d = new_grid<Grid>(length(r.dst_x), length(r.dst_y));
  const float* sx = r.src_x.data();
  const float* sy = r.src_y.data();
  const float* dx = r.dst_x.data();
  const float* dy = r.dst_y.data();
  return each_slice(Input<T>::ensure(src), r.src.shape(d.ny, d.nx), r.src.count,
                    s, d,
                    [&](const Grid& a, Grid& b) { op(a, sx, sy, b, dx, dy); });
}

py::array regrid(const py::handle& src_obj, const py::handle& src_x,
                 const py::handle& src_y, const py::handle& dst_x,
                 const py::handle& dst_y) {
  const py::array src = as_array(src_obj, "src");
  expect_float_grid(src, "src");
  const Regrid r = regrid_arguments(src, src_x, src_y, dst_x, dst_y, 2);
  return regrid_with<float, Array>(src, r, Array::regrid);
}

py::array regrid_circular_x(const py::handle& src_obj, const py::handle& src_x,
                            const py::handle& src_y, const py::handle& dst_x,
                            const py::handle& dst_y, double x_max_value) {
  const py::array src = as_array(src_obj, "src");
  expect_float_grid(src, "src");
  const Regrid r = regrid_arguments(src, src_x, src_y, dst_x, dst_y, 1);
  const float x_max = static_cast<float>(x_max_value);
  const float last = r.src_x.data()[r.src.nx - 1];
  if (!(x_max > last))
    value_error("x_max = " + text(py::float_(x_max)) +
                " must lie above the last source x coordinate, " +
                text(py::float_(last)));
  return regrid_with<float, Array>(
      src, r,
      [x_max](const Array& a, const float* sx, const float* sy, Array& b,
              const float* dx, const float* dy) {
        Array::regrid_circular_x(a, sx, sy, b, dx, dy, x_max);
      });
}

py::array regrid_average(const py::handle& src_obj, const py::handle& src_x,
                         const py::handle& src_y, const py::handle& dst_x,
                         const py::handle& dst_y) {
  const py::array src = as_array(src_obj, "src");
  expect_float_grid(src, "src");
  const Regrid r = regrid_arguments(src, src_x, src_y, dst_x, dst_y, 2);
  // Target cell edges lie between neighbouring target centres.
  expect_at_least(length(r.dst_x), 2, "dst_x", "values");
  expect_at_least(length(r.dst_y), 2, "dst_y", "values");
  return regrid_with<float, Array>(src, r, Array::regrid_average);
}

py::array regrid_discrete(const py::handle& src_obj, const py::handle& src_x,
                          const py::handle& src_y, const py::handle& dst_x,
                          const py::handle& dst_y) {
  const py::array src = as_array(src_obj, "src");
  const Cell cell = kept_cell(src, "src");
  const Regrid r = regrid_arguments(src, src_x, src_y, dst_x, dst_y, 2);
  switch (cell) {
    case Cell::Bool:
      return regrid_with<bool, BoolArray>(src, r, BoolArray::regrid_discrete);
    case Cell::Int:
      return regrid_with<std::int32_t, IntArray>(src, r,
                                                 IntArray::regrid_discrete);
    case Cell::Float:
      break;
  }
  return regrid_with<float, Array>(src, r, Array::regrid_discrete);
}

// An operation in place on every slice of `grid`, a grid of class Grid.
template <class T, class Grid, class Op>
py::array in_place(const py::array& grid, const Stack& s, Grid& g, Op op) {
  return each_slice(Input<T>::ensure(grid), s.shape(s.ny, s.nx), s.count, g, g,
                    [&](Grid&, Grid& b) { op(b); });
}

// The missing value of an int grid: a whole number within the int32 range.
int int_missing(double value) {
  if (!(value >= INT_MIN && value <= INT_MAX) || std::trunc(value) != value)
    value_error("missing = " + text(py::float_(value)) +
                " is not an int32 value, as the int grid needs");
  return static_cast<int>(value);
}

py::array fix_missing(const py::handle& grid_obj, double missing) {
  const py::array grid = as_array(grid_obj, "grid");
  const Cell cell = kept_cell(grid, "grid");
  if (cell == Cell::Bool)
    type_error("grid holds bool values, which have no missing value");
  const Stack s = stack_of(grid, "grid");
  if (cell == Cell::Float) {
    Array g(s.nx, s.ny, static_cast<float>(missing));
    return in_place<float>(grid, s, g, [](Array& a) { a.fix_missing(); });
  }
  IntArray g(s.nx, s.ny, int_missing(missing));
  return in_place<std::int32_t>(grid, s, g,
                                [](IntArray& a) { a.fix_missing(); });
}

// A rearrangement in place (flip, rotation) of every slice of `grid`, on the
// grid class of its cells; `op` takes any of the three.
template <class Op>
py::array rearranged(const py::array& grid, const Stack& s, Cell cell, Op op) {
  switch (cell) {
    case Cell::Bool: {
      BoolArray g = new_grid<BoolArray>(s.nx, s.ny);
      return in_place<bool>(grid, s, g, op);
    }
    case Cell::Int: {
      IntArray g = new_grid<IntArray>(s.nx, s.ny);
      return in_place<std::int32_t>(grid, s, g, op);
    }
    case Cell::Float:
      break;
  }
  Array g = new_grid<Array>(s.nx, s.ny);
  return in_place<float>(grid, s, g, op);
}

py::array flip_rows(const py::handle& grid_obj) {
  const py::array grid = as_array(grid_obj, "grid");
  const Cell cell = kept_cell(grid, "grid");
  return rearranged(grid, stack_of(grid, "grid"), cell,
                    [](auto& a) { a.flip_rows(); });
}

py::array rotate(const py::handle& grid_obj, long long shift_value) {
  const py::array grid = as_array(grid_obj, "grid");
  const Cell cell = kept_cell(grid, "grid");
  const Stack s = stack_of(grid, "grid");
  if (shift_value < INT_MIN || shift_value > INT_MAX)
    value_error("shift = " + std::to_string(shift_value) +
                " lies outside the int32 range");
  const int shift = static_cast<int>(shift_value);
  return rearranged(grid, s, cell, [shift](auto& a) { a.rotate(shift); });
}

int interpolate(const py::handle& grid_obj, double x, double y,
                const py::handle& src_x_obj, const py::handle& src_y_obj) {
  const py::array grid = as_array(grid_obj, "grid");
  if (!fits_int32(grid.dtype()))
    type_error("grid must hold int32 values, not " + text(grid.dtype()));
  if (grid.ndim() != 2)
    value_error(
        "grid must be two-dimensional (rows, columns), not of the "
        "shape " +
        shape_text(grid));
  const Stack s = stack_of(grid, "grid");
  const Input<float> src_x = coordinates(src_x_obj, "src_x");
  const Input<float> src_y = coordinates(src_y_obj, "src_y");
  expect_length(src_x, "src_x", s.nx, "grid", "columns");
  expect_length(src_y, "src_y", s.ny, "grid", "rows");
  expect_at_least(s.nx, 2, "grid", "columns");
  expect_at_least(s.ny, 2, "grid", "rows");
  expect_ascending(src_x, "src_x");
  expect_ascending(src_y, "src_y");

  const Input<std::int32_t> cells = Input<std::int32_t>::ensure(grid);
  IntArray g(s.nx, s.ny, INTERPOLATE_MISSING);
  std::memcpy(g.data, cells.data(),
              static_cast<std::size_t>(g.size) * sizeof(std::int32_t));
  int value = 0;
  {
    py::gil_scoped_release unlocked;
    value = g.interpolate(static_cast<float>(x), static_cast<float>(y),
                          src_x.data(), src_y.data());
  }
  return value;
}

}  // namespace

PYBIND11_MODULE(_monthgrid, m) {
  m.doc() =
      "The grid operations of the monthgrid grid library over numpy arrays; "
      "use them through the monthgrid package.";
  const auto src = py::arg("src");
  const auto src_x = py::arg("src_x");
  const auto src_y = py::arg("src_y");
  const auto dst_x = py::arg("dst_x");
  const auto dst_y = py::arg("dst_y");
  const auto grid = py::arg("grid");
  m.def("regrid", regrid, src, src_x, src_y, dst_x, dst_y);
  m.def("regrid_circular_x", regrid_circular_x, src, src_x, src_y, dst_x, dst_y,
        py::arg("x_max"));
  m.def("regrid_average", regrid_average, src, src_x, src_y, dst_x, dst_y);
  m.def("regrid_discrete", regrid_discrete, src, src_x, src_y, dst_x, dst_y);
  m.def("fix_missing", fix_missing, grid, py::arg("missing"));
  m.def("interpolate", interpolate, grid, py::arg("x"), py::arg("y"), src_x,
        src_y);
  m.def("flip_rows", flip_rows, grid);
  m.def("rotate", rotate, grid, py::arg("shift"));
  bind_source_plan(m);
  bind_target_grid(m);
  bind_climatology(m);
  bind_cf_names(m);
  m.attr("__version__") = MONTHGRID_VERSION;
}

// The extension module behind the Python package monthgrid: the grid
// library's operations over numpy arrays. Each function converts and checks
// its arguments, allocates its result and then, with the interpreter's lock
// released, copies every two-dimensional slice (the last two axes: rows y,
// columns x) into a grid container, runs the grid operation on it and
// copies the result out. All arithmetic is the grid library's own; what the
// library leaves to its caller (coordinate lengths, minimum sizes, strictly
// ascending source coordinates) is checked here, and a failed check raises
// the Python error that names the argument.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "array.h"

namespace py = pybind11;

namespace {

static_assert(sizeof(int) == sizeof(std::int32_t), "IntArray cells are int32");
static_assert(sizeof(bool) == sizeof(unsigned char),
              "BoolArray cells are bytes");

// The suite's missing value. interpolate() has no missing value of its own
// to give, so its int grid gets this one: the result for a point whose sum
// is not a number.
constexpr int INTERPOLATE_MISSING = -999;

template <class T>
using Input = py::array_t<T, py::array::c_style | py::array::forcecast>;

[[noreturn]] void value_error(const std::string& message) {
  throw py::value_error(message);
}
[[noreturn]] void type_error(const std::string& message) {
  throw py::type_error(message);
}

std::string text(const py::handle& h) { return py::str(h); }

std::string shape_text(const py::array& a) {
  std::string s = "(";
  for (py::ssize_t d = 0; d < a.ndim(); ++d)
    s += (d ? ", " : "") + std::to_string(a.shape(d));
  return s + (a.ndim() == 1 ? ",)" : ")");
}

// `obj` as a numpy array of its own dtype (a list becomes one).
py::array as_array(const py::handle& obj, const std::string& name) {
  py::array a = py::array::ensure(obj);
  if (!a) type_error(name + " must be an array, not " + text(obj.get_type()));
  return a;
}

// The element type of a grid in the grid library.
enum class Cell { Float, Int, Bool };

bool is_real(char kind) { return kind == 'f' || kind == 'i' || kind == 'u'; }

// Integers whose every value an int32 holds.
bool fits_int32(const py::dtype& d) {
  return (d.kind() == 'i' && d.itemsize() <= 4) ||
         (d.kind() == 'u' && d.itemsize() <= 2);
}

// The cell type of the operations that keep ints and flags: bool stays
// bool, integers that fit become int32, floats become float32. Wider
// integers and anything that is not a number are refused.
Cell kept_cell(const py::array& a, const std::string& name) {
  const py::dtype d = a.dtype();
  if (d.kind() == 'b') return Cell::Bool;
  if (fits_int32(d)) return Cell::Int;
  if (d.kind() == 'f') return Cell::Float;
  if (d.kind() == 'i' || d.kind() == 'u')
    type_error(name + " holds " + text(d) +
               " values, which int32 may not hold; convert it first");
  type_error(name + " must hold float, int or bool values, not " + text(d));
}

// The float32 grid of the bilinear and area-weighted operations: any
// real or bool values are converted; complex values, dates, text and
// objects are refused.
void expect_float_grid(const py::array& a, const std::string& name) {
  const char kind = a.dtype().kind();
  if (!is_real(kind) && kind != 'b')
    type_error(name + " must hold real values, not " + text(a.dtype()));
}

// A stack of two-dimensional slices: the leading axes, then ny rows of nx
// columns.
struct Stack {
  std::vector<py::ssize_t> lead;
  py::ssize_t count = 1;  // the number of slices
  int ny = 0;
  int nx = 0;

  // The shape of a result with ny rows of nx columns per slice.
  std::vector<py::ssize_t> shape(int rows, int columns) const {
    std::vector<py::ssize_t> s = lead;
    s.push_back(rows);
    s.push_back(columns);
    return s;
  }
};

// A grid of rows x columns cells must fit the grid library's int sizes.
void expect_fits(py::ssize_t rows, py::ssize_t columns,
                 const std::string& name) {
  if (rows > INT_MAX || columns > INT_MAX || rows * columns > INT_MAX)
    value_error(name + " describes a grid of " + std::to_string(rows) + " x " +
                std::to_string(columns) +
                " cells, more than the grid library holds");
}

Stack stack_of(const py::array& a, const std::string& name) {
  if (a.ndim() < 2)
    value_error(name +
                " must have at least two dimensions (rows, columns), not "
                "the shape " +
                shape_text(a));
  Stack s;
  for (py::ssize_t d = 0; d + 2 < a.ndim(); ++d) {
    s.lead.push_back(a.shape(d));
    s.count *= a.shape(d);
  }
  const py::ssize_t rows = a.shape(a.ndim() - 2);
  const py::ssize_t columns = a.shape(a.ndim() - 1);
  expect_fits(rows, columns, name);
  s.ny = static_cast<int>(rows);
  s.nx = static_cast<int>(columns);
  return s;
}

// A coordinate vector: one-dimensional, converted to float32.
Input<float> coordinates(const py::handle& obj, const std::string& name) {
  const py::array a = as_array(obj, name);
  if (!is_real(a.dtype().kind()))
    type_error(name + " must hold real values, not " + text(a.dtype()));
  if (a.ndim() != 1)
    value_error(name + " must be one-dimensional, not of the shape " +
                shape_text(a));
  return Input<float>::ensure(a);
}

int length(const Input<float>& c) { return static_cast<int>(c.shape(0)); }

void expect_length(const Input<float>& c, const std::string& name, int n,
                   const std::string& grid, const std::string& axis) {
  if (c.shape(0) != n)
    value_error(name + " has " + std::to_string(c.shape(0)) + " values, but " +
                grid + " has " + std::to_string(n) + " " + axis);
}

void expect_at_least(int n, int least, const std::string& name,
                     const std::string& axis) {
  if (n < least)
    value_error(name + " needs at least " + std::to_string(least) + " " + axis +
                ", not " + std::to_string(n));
}

// The grid operations bracket coordinates in one forward sweep and divide
// by the spacing of neighbours, so source coordinates must rise strictly
// (which also refuses not-a-number values).
void expect_ascending(const Input<float>& c, const std::string& name) {
  const float* v = c.data();
  for (py::ssize_t k = 1; k < c.shape(0); ++k)
    if (!(v[k - 1] < v[k]))
      value_error(name + " must be strictly ascending, but " + name + "[" +
                  std::to_string(k) + "] = " + text(py::float_(v[k])) +
                  " does not rise above " + name + "[" + std::to_string(k - 1) +
                  "] = " + text(py::float_(v[k - 1])));
}

// The checked arguments of a regridding operation.
struct Regrid {
  Stack src;
  Input<float> src_x, src_y, dst_x, dst_y;
};

Regrid regrid_arguments(const py::array& src, const py::handle& src_x,
                        const py::handle& src_y, const py::handle& dst_x,
                        const py::handle& dst_y, int least_columns) {
  Regrid r{stack_of(src, "src"), coordinates(src_x, "src_x"),
           coordinates(src_y, "src_y"), coordinates(dst_x, "dst_x"),
           coordinates(dst_y, "dst_y")};
  expect_length(r.src_x, "src_x", r.src.nx, "src", "columns");
  expect_length(r.src_y, "src_y", r.src.ny, "src", "rows");
  expect_at_least(r.src.nx, least_columns, "src", "columns");
  expect_at_least(r.src.ny, 2, "src", "rows");
  expect_ascending(r.src_x, "src_x");
  expect_ascending(r.src_y, "src_y");
  expect_fits(r.dst_y.shape(0), r.dst_x.shape(0), "dst_y, dst_x");
  return r;
}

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

py::array flip_rows(const py::handle& grid_obj) {
  const py::array grid = as_array(grid_obj, "grid");
  const Cell cell = kept_cell(grid, "grid");
  const Stack s = stack_of(grid, "grid");
  const auto flip = [](auto& a) { a.flip_rows(); };
  switch (cell) {
    case Cell::Bool: {
      BoolArray g(s.nx, s.ny);
      return in_place<bool>(grid, s, g, flip);
    }
    case Cell::Int: {
      IntArray g(s.nx, s.ny, 0);
      return in_place<std::int32_t>(grid, s, g, flip);
    }
    case Cell::Float:
      break;
  }
  Array g(s.nx, s.ny, 0.0f);
  return in_place<float>(grid, s, g, flip);
}

py::array rotate(const py::handle& grid_obj, long long shift_value) {
  const py::array grid = as_array(grid_obj, "grid");
  const Cell cell = kept_cell(grid, "grid");
  const Stack s = stack_of(grid, "grid");
  if (shift_value < INT_MIN || shift_value > INT_MAX)
    value_error("shift = " + std::to_string(shift_value) +
                " lies outside the int32 range");
  const int shift = static_cast<int>(shift_value);
  const auto turn = [shift](auto& a) { a.rotate(shift); };
  switch (cell) {
    case Cell::Bool: {
      BoolArray g(s.nx, s.ny);
      return in_place<bool>(grid, s, g, turn);
    }
    case Cell::Int: {
      IntArray g(s.nx, s.ny, 0);
      return in_place<std::int32_t>(grid, s, g, turn);
    }
    case Cell::Float:
      break;
  }
  Array g(s.nx, s.ny, 0.0f);
  return in_place<float>(grid, s, g, turn);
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
}

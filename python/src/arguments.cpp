// The conversion and checking of the Python package's arguments: what the
// grid library leaves to its caller (coordinate lengths, minimum sizes,
// strictly ascending source coordinates, sizes that fit its int counts) is
// checked here, and a failed check raises the Python error that names the
// argument.
#include "python/src/arguments.h"

#include <string>
#include <vector>

#include "grid/array.h"

namespace arguments {

namespace {

// Turns Python objects into numpy arrays and plain structs, raising a Python exception at the
// first argument that does not fit. regrid_arguments chains the rest: stack_of splits the source
// shape into leading axes and slices, coordinates converts the vectors, and the expect_ functions
// compare the results. Conversion comes first because the comparisons read the converted float32
// data. All of this handles Python objects, so it must run while the interpreter's lock is held.
bool is_real(char kind) { return kind == 'f' || kind == 'i' || kind == 'u'; }

// A grid of rows x columns cells must fit the grid library's int sizes.
void expect_fits(py::ssize_t rows, py::ssize_t columns,
                 const std::string& name) {
  // Columns go first in this call, the reverse of the order of this function's own parameters.
  if (!fits_int_sizes(columns, rows))
    value_error(name + " describes a grid of " + std::to_string(rows) + " x " +
                std::to_string(columns) +
                " cells, more than the grid library holds");
}

}  // namespace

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
  // Python writes a tuple of one element with a trailing comma, so a vector of 5 values gives
  // "(5,)".
  return s + (a.ndim() == 1 ? ",)" : ")");
}

py::array as_array(const py::handle& obj, const std::string& name) {
  // ensure() reports a failed conversion by an empty array and clears numpy's own error, so the
  // test below can raise one that names the argument.
  py::array a = py::array::ensure(obj);
  if (!a) type_error(name + " must be an array, not " + text(obj.get_type()));
  return a;
}

bool fits_int32(const py::dtype& d) {
  // Unsigned types stop at two bytes: uint16 ends at 65535, but uint32 reaches 4294967295, beyond
  // the int32 maximum of 2147483647.
  return (d.kind() == 'i' && d.itemsize() <= 4) ||
         (d.kind() == 'u' && d.itemsize() <= 2);
}

Cell kept_cell(const py::array& a, const std::string& name) {
  const py::dtype d = a.dtype();
  if (d.kind() == 'b') return Cell::Bool;
  if (fits_int32(d)) return Cell::Int;
  if (d.kind() == 'f') return Cell::Float;
  // Integers that get here are too wide, such as int64 or uint32. The dtype alone decides, so an
  // int64 grid of small values is refused too.
  if (d.kind() == 'i' || d.kind() == 'u')
    type_error(name + " holds " + text(d) +
               " values, which int32 may not hold; convert it first");
  type_error(name + " must hold float, int or bool values, not " + text(d));
}

void expect_float_grid(const py::array& a, const std::string& name) {
  const char kind = a.dtype().kind();
  if (!is_real(kind) && kind != 'b')
    type_error(name + " must hold real values, not " + text(a.dtype()));
}

Stack stack_of(const py::array& a, const std::string& name) {
  if (a.ndim() < 2)
    value_error(name +
                " must have at least two dimensions (rows, columns), not "
                "the shape " +
                shape_text(a));
  Stack s;
  // For the shape (12, 3, 4) this gives lead = {12} and count = 12, leaving 3 rows and 4 columns.
  // A two-dimensional array skips the loop and keeps count = 1; a leading axis of length 0 makes
  // count 0.
  for (py::ssize_t d = 0; d + 2 < a.ndim(); ++d) {
    s.lead.push_back(a.shape(d));
    s.count *= a.shape(d);
  }
  const py::ssize_t rows = a.shape(a.ndim() - 2);
  const py::ssize_t columns = a.shape(a.ndim() - 1);
  // Must come before the casts below, which would otherwise narrow unchecked lengths to int.
  expect_fits(rows, columns, name);
  s.ny = static_cast<int>(rows);
  s.nx = static_cast<int>(columns);
  return s;
}

Input<float> coordinates(const py::handle& obj, const std::string& name) {
  const py::array a = as_array(obj, name);
  // Unlike expect_float_grid, this refuses bool values.
  if (!is_real(a.dtype().kind()))
    type_error(name + " must hold real values, not " + text(a.dtype()));
  if (a.ndim() != 1)
    value_error(name + " must be one-dimensional, not of the shape " +
                shape_text(a));
  return Input<float>::ensure(a);
}

// Narrows without a check of its own; regrid_arguments passes the target lengths through
// expect_fits before its callers use this.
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

void expect_ascending(const Input<float>& c, const std::string& name) {
  const float* v = c.data();
  // Compares the float32 values, so float64 inputs 1.0 and 1.00000001, which round to the same
  // float32, are refused as equal.
  for (py::ssize_t k = 1; k < c.shape(0); ++k)
    if (!(v[k - 1] < v[k]))
      value_error(name + " must be strictly ascending, but " + name + "[" +
                  std::to_string(k) + "] = " + text(py::float_(v[k])) +
                  " does not rise above " + name + "[" + std::to_string(k - 1) +
                  "] = " + text(py::float_(v[k - 1])));
}

Regrid regrid_arguments(const py::array& src, const py::handle& src_x,
                        const py::handle& src_y, const py::handle& dst_x,
                        const py::handle& dst_y, int least_columns) {
  Regrid r{stack_of(src, "src"), coordinates(src_x, "src_x"),
           coordinates(src_y, "src_y"), coordinates(dst_x, "dst_x"),
           coordinates(dst_y, "dst_y")};
  expect_length(r.src_x, "src_x", r.src.nx, "src", "columns");
  expect_length(r.src_y, "src_y", r.src.ny, "src", "rows");
  // The minimum varies by caller: regrid_circular_x accepts one column, the other regridding
  // functions need two.
  expect_at_least(r.src.nx, least_columns, "src", "columns");
  expect_at_least(r.src.ny, 2, "src", "rows");
  expect_ascending(r.src_x, "src_x");
  expect_ascending(r.src_y, "src_y");
  // Target coordinates get no check of order or minimum length here; regrid_average adds its own
  // minimum of two.
  expect_fits(r.dst_y.shape(0), r.dst_x.shape(0), "dst_y, dst_x");
  return r;
}

}  // namespace arguments

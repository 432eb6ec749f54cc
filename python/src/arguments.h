// The conversion and checking of the arguments of the Python package's
// functions. Each check raises ValueError or TypeError (through pybind11)
// with a message that names the argument.
// Stands on: pybind11.
#ifndef MONTHGRID_PYTHON_ARGUMENTS_H
#define MONTHGRID_PYTHON_ARGUMENTS_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace arguments {

namespace py = pybind11;

// A C-ordered array of T, converted when it is not one.
template <class T>
using Input = py::array_t<T, py::array::c_style | py::array::forcecast>;

[[noreturn]] void value_error(const std::string& message);
[[noreturn]] void type_error(const std::string& message);

// The text of a Python object, as str() gives it.
std::string text(const py::handle& h);

// The shape of `a` as Python writes it, such as "(3, 4)".
std::string shape_text(const py::array& a);

// `obj` as a numpy array of its own dtype (a list becomes one).
py::array as_array(const py::handle& obj, const std::string& name);

// The element type of a grid in the grid library.
enum class Cell { Float, Int, Bool };

// Integers whose every value an int32 holds.
bool fits_int32(const py::dtype& d);

// The cell type of the operations that keep ints and flags: bool stays
// bool, integers that fit become int32, floats become float32. Wider
// integers and anything that is not a number are refused.
Cell kept_cell(const py::array& a, const std::string& name);

// The float32 grid of the bilinear and area-weighted operations: any real
// or bool values are converted; complex values, dates, text and objects
// are refused.
void expect_float_grid(const py::array& a, const std::string& name);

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

// `a` as a stack of grids: at least two dimensions, a grid that fits the
// grid library's int sizes.
Stack stack_of(const py::array& a, const std::string& name);

// A coordinate vector: one-dimensional, converted to float32.
Input<float> coordinates(const py::handle& obj, const std::string& name);

// The number of values of a coordinate vector.
int length(const Input<float>& c);

// `c` holds the n values of the `axis` of `grid`.
void expect_length(const Input<float>& c, const std::string& name, int n,
                   const std::string& grid, const std::string& axis);

// At least `least` of the `axis` of `name`.
void expect_at_least(int n, int least, const std::string& name,
                     const std::string& axis);

// The grid operations bracket coordinates in one forward sweep and divide
// by the spacing of neighbours, so source coordinates must rise strictly
// (which also refuses not-a-number values).
void expect_ascending(const Input<float>& c, const std::string& name);

// The checked arguments of a regridding operation.
struct Regrid {
  Stack src;
  Input<float> src_x, src_y, dst_x, dst_y;
};

// The arguments of a regridding operation, converted and checked: source
// coordinates as long as the grid and strictly ascending, at least
// `least_columns` source columns and two rows, a target that fits.
Regrid regrid_arguments(const py::array& src, const py::handle& src_x,
                        const py::handle& src_y, const py::handle& dst_x,
                        const py::handle& dst_y, int least_columns);

}  // namespace arguments

#endif  // MONTHGRID_PYTHON_ARGUMENTS_H

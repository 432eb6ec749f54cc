// The grid library's reading of target grid names and descriptions, bound
// for the Python package: the coordinates come out as float32 arrays, as
// meshfit writes them; the files themselves are read in Python.
// Stands on: the grid library, pybind11.
#include "python/src/target_grid.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "grid/resolution.h"
#include "grid/target_grid.h"
#include "python/src/arguments.h"

namespace py = pybind11;

namespace {

py::array_t<float> array_of(const std::vector<float>& v) {
  return py::array_t<float>(static_cast<py::ssize_t>(v.size()), v.data());
}

py::tuple lat_lon(const TargetGrid& grid) {
  return py::make_tuple(array_of(grid.lat), array_of(grid.lon));
}

// (lat, lon) of the grid that `text` names, None when it is no grid name;
// ValueError with the refusal when it is refused.
py::object grid_name(const std::string& text) {
  TargetGrid grid;
  std::string fault;
  switch (read_grid_name(text, grid, fault)) {
    case GridName::grid:
      return lat_lon(grid);
    case GridName::refused:
      arguments::value_error(fault);
    case GridName::none:
      break;
  }
  return py::none();
}

// (lat, lon) of a grid description text, None when the text is no
// description; ValueError with the fault when it is not taken.
py::object grid_description(const std::string& text) {
  if (!is_grid_description(text)) return py::none();
  TargetGrid grid;
  const std::string fault = read_grid_description(text, grid);
  if (!fault.empty()) arguments::value_error(fault);
  return lat_lon(grid);
}

// The texts of the tool's own resolutions, in the order of the table.
std::vector<std::string> resolution_texts() {
  int count = 0;
  const Resolution* table = resolutions(count);
  std::vector<std::string> texts;
  for (int k = 0; k < count; ++k) texts.emplace_back(table[k].text);
  return texts;
}

}  // namespace

void bind_target_grid(py::module_& m) {
  m.def("grid_name", grid_name, py::arg("text"));
  m.def("grid_description", grid_description, py::arg("text"));
  m.def("resolutions", resolution_texts);
  m.def("unread_target_fault", unread_target_fault, py::arg("text"),
        py::arg("exists"));
  m.attr("RESOLUTION_FAULT") = RESOLUTION_FAULT;
  m.attr("GRID_FORMS") = GRID_FORMS;
}

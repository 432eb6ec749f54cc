// SourcePlan: the grid library's plan of a global source grid and a target
// grid (global_grid.h), made once from the coordinates, and its regridding
// of stacks of records as stored, for monthgrid.xarray.to_grid and
// Regridder.
//
// Missing cells. The grid library knows one missing value, compared by
// equality; the Python layer has several: NaN, and in data that xarray did
// not decode the variable's "_FillValue" and "missing_value". The Python
// layer (_regridder.py) chooses, from those, a marker and the result's
// missing value; a record that holds any missing cell is handed over here
// with each such cell set to the marker, and the marker cells of the result
// become the result's missing value where the two differ.
// Stands on: the grid library, pybind11.
#include "python/src/source_plan.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "grid/array.h"
#include "grid/cell_remap.h"
#include "grid/global_grid.h"
#include "grid/regrid_missing.h"
#include "python/src/arguments.h"

namespace py = pybind11;
using namespace arguments;

namespace {

class SourcePlan {
 public:
  SourcePlan(const py::handle& lat, const py::handle& lon,
             const py::handle& target_lat, const py::handle& target_lon,
             const std::string& method, const py::handle& lat_bounds,
             const py::handle& lon_bounds, const py::handle& target_lat_bounds,
             const py::handle& target_lon_bounds)
      : lat_(values(lat, "the source latitudes")),
        lon_(values(lon, "the source longitudes")),
        target_lat_(values(target_lat, "the target latitudes")),
        target_lon_(values(target_lon, "the target longitudes")),
        method_name_(method),
        bounds_{bounds(lon_bounds, "the source longitude bounds"),
                bounds(lat_bounds, "the source latitude bounds")},
        target_bounds_{
            bounds(target_lon_bounds, "the target longitude bounds"),
            bounds(target_lat_bounds, "the target latitude bounds")} {
    RemapMethod m = RemapMethod::bilinear;
    if (!find_remap_method(method.c_str(), m))
      value_error("method = '" + method + "': " + REMAP_METHOD_REFUSAL);
    const auto n_lat = static_cast<py::ssize_t>(target_lat_.size());
    const auto n_lon = static_cast<py::ssize_t>(target_lon_.size());
    if (!fits_int_sizes(n_lon, n_lat))
      value_error("the target grid of " + std::to_string(n_lat) + " x " +
                  std::to_string(n_lon) +
                  " cells is more than the grid library holds");
    if (const char* fault =
            plan_global_grid(lon_, lat_, target_lon_, target_lat_, plan_))
      value_error(fault);
    cells_.method = m;
    if (m != RemapMethod::bilinear)
      if (const char* fault = plan_cell_remap(
              plan_, m, lon_, bounds_, target_lon_, target_bounds_, cells_))
        value_error(fault);
  }

  // The records of `src` (..., latitudes, longitudes as stored) regridded
  // onto the target, in its order, in the missing mode `mode`. A cell is
  // missing when it is NaN or equals one of `missing_values` in single
  // precision; such cells are handed to the grid library as `marker`, and
  // the result's missing cells hold `result_missing`. The cell methods
  // take neither the mode nor `extrapolate`, but `min_coverage` (0: any
  // non-missing area).
  py::array regrid(const py::handle& src_obj, MissingMode mode,
                   const std::vector<double>& missing_values, double marker,
                   double result_missing, bool extrapolate,
                   double min_coverage) const {
    const py::array src = as_array(src_obj, "the data");
    expect_float_grid(src, "the data");
    const Stack s = stack_of(src, "the data");
    if (s.ny != static_cast<int>(lat_.size()) ||
        s.nx != static_cast<int>(lon_.size()))
      value_error("the data has " + std::to_string(s.ny) + " latitudes and " +
                  std::to_string(s.nx) + " longitudes, the planned source " +
                  std::to_string(lat_.size()) + " and " +
                  std::to_string(lon_.size()));
    RegridOptions options;
    options.missing = mode;
    options.extrapolate = extrapolate;
    const bool cells = cells_.method != RemapMethod::bilinear;
    if (min_coverage != 0 && !valid_min_coverage(min_coverage))
      value_error("min_coverage = " + text(py::repr(py::float_(min_coverage))) +
                  ": " + MIN_COVERAGE_REFUSAL);
    CellOptions cell_options;
    cell_options.min_coverage = min_coverage;
    std::vector<float> marked;
    for (double v : missing_values) marked.push_back(static_cast<float>(v));
    const float marker_cell = static_cast<float>(marker);
    const float result_cell = static_cast<float>(result_missing);
    // Equal unless the marker stands in for NaN.
    const bool unmark = !(marker_cell == result_cell);

    const Input<float> in = Input<float>::ensure(src);
    py::array_t<float> out(s.shape(plan_.target_nlat(), plan_.target_nlon()));
    const std::size_t in_cells =
        static_cast<std::size_t>(s.nx) * static_cast<std::size_t>(s.ny);
    const std::size_t out_cells =
        static_cast<std::size_t>(plan_.target_nlat()) *
        static_cast<std::size_t>(plan_.target_nlon());
    const float* from = in.data();
    float* to = out.mutable_data();
    {
      py::gil_scoped_release unlocked;
      std::vector<float> record;
      for (py::ssize_t k = 0; k < s.count; ++k) {
        const float* stored = from;
        options.missing_value = result_cell;
        // The cell methods always keep missing cells missing.
        const bool marking = (cells || options.missing != MissingMode::blend) &&
                             holds_missing(from, in_cells, marked);
        if (marking) {
          record.assign(from, from + in_cells);
          for (float& cell : record)
            if (is_missing(cell, marked)) cell = marker_cell;
          stored = record.data();
          options.missing_value = marker_cell;
        }
        if (cells) {
          cell_options.missing_value = options.missing_value;
          cells_.regrid_stored(plan_, stored, to, cell_options);
        } else {
          plan_.regrid_stored(stored, to, options);
        }
        if (marking && unmark)
          for (std::size_t c = 0; c < out_cells; ++c)
            if (to[c] == marker_cell) to[c] = result_cell;
        from += in_cells;
        to += out_cells;
      }
    }
    return std::move(out);
  }

  // The note of a bilinear regridding that extrapolates the target rows
  // beyond the source's outermost rows (global_grid.h); None when it
  // extrapolates none, and for the cell methods, which never extrapolate.
  py::object extrapolation_note() const {
    if (cells_.method != RemapMethod::bilinear) return py::none();
    const std::string note = plan_.extrapolation_note(RegridOptions{});
    if (note.empty()) return py::none();
    return py::str(note);
  }

  // What a pickle holds: the coordinates as given, from which the plan is
  // made again (so that Dask ships a plan to the workers of a cluster).
  py::tuple state() const {
    return py::make_tuple(array_of(lat_), array_of(lon_), array_of(target_lat_),
                          array_of(target_lon_), method_name_,
                          bounds_of(bounds_.lat), bounds_of(bounds_.lon),
                          bounds_of(target_bounds_.lat),
                          bounds_of(target_bounds_.lon));
  }

 private:
  static std::vector<float> values(const py::handle& obj,
                                   const std::string& name) {
    const Input<float> c = coordinates(obj, name);
    return std::vector<float>(c.data(), c.data() + c.shape(0));
  }

  static py::array_t<float> array_of(const std::vector<float>& v) {
    return py::array_t<float>(static_cast<py::ssize_t>(v.size()), v.data());
  }

  // Bounds of one axis: None, or an array of two values per cell (n, 2),
  // as doubles.
  static std::vector<double> bounds(const py::handle& obj,
                                    const std::string& name) {
    if (obj.is_none()) return {};
    const auto a =
        py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(
            obj);
    if (!a || a.ndim() != 2 || a.shape(1) != 2)
      value_error(name + " should be an array of the shape (n, 2)");
    return std::vector<double>(a.data(), a.data() + a.size());
  }

  static py::object bounds_of(const std::vector<double>& v) {
    if (v.empty()) return py::none();
    py::array_t<double> a(
        {static_cast<py::ssize_t>(v.size() / 2), static_cast<py::ssize_t>(2)});
    std::memcpy(a.mutable_data(), v.data(), v.size() * sizeof(double));
    return std::move(a);
  }

  static bool is_missing(float cell, const std::vector<float>& marked) {
    if (std::isnan(cell)) return true;
    for (float m : marked)
      if (cell == m) return true;
    return false;
  }

  static bool holds_missing(const float* cells, std::size_t n,
                            const std::vector<float>& marked) {
    for (std::size_t c = 0; c < n; ++c)
      if (is_missing(cells[c], marked)) return true;
    return false;
  }

  std::vector<float> lat_, lon_, target_lat_, target_lon_;
  std::string method_name_;
  GridBounds bounds_, target_bounds_;
  GlobalGridPlan plan_;
  CellRemap cells_;
};

// The missing mode named `name` (a str, byte for byte as the regridding
// tool's --missing takes it); ValueError with the grid library's refusal
// otherwise.
MissingMode missing_mode(const py::handle& name) {
  MissingMode mode = MissingMode::blend;
  const bool known = py::isinstance<py::str>(name) &&
                     text(name).find('\0') == std::string::npos &&
                     find_missing_mode(text(name).c_str(), mode);
  if (!known)
    value_error("missing = " + std::string(py::repr(name)) + ": " +
                MISSING_MODE_REFUSAL);
  return mode;
}

}  // namespace

void bind_source_plan(py::module_& m) {
  py::enum_<MissingMode> modes(m, "MissingMode",
                               "How missing source cells take part in "
                               "regridding (the regridding tool's --missing).");
  for (const MissingModeName& named : MISSING_MODE_NAMES)
    modes.value(named.name, named.mode);
  // The methods and the refusals of the regridding tool's --method and
  // --min-coverage, which the Python package checks its options by.
  py::list methods;
  for (const char* name : REMAP_METHOD_NAMES) methods.append(name);
  m.attr("REMAP_METHODS") = py::tuple(methods);
  m.attr("REMAP_METHOD_REFUSAL") = py::str(REMAP_METHOD_REFUSAL);
  m.attr("MIN_COVERAGE_REFUSAL") = py::str(MIN_COVERAGE_REFUSAL);
  m.def("missing_mode", missing_mode, py::arg("name"),
        "The MissingMode of a name, as the regridding tool's --missing takes "
        "it; ValueError for any other.");
  py::class_<SourcePlan>(m, "SourcePlan",
                         "The grid library's plan of a global source grid "
                         "and a target grid; use it through "
                         "monthgrid.xarray.Regridder.")
      .def(py::init<const py::handle&, const py::handle&, const py::handle&,
                    const py::handle&, const std::string&, const py::handle&,
                    const py::handle&, const py::handle&, const py::handle&>(),
           py::arg("lat"), py::arg("lon"), py::arg("target_lat"),
           py::arg("target_lon"), py::arg("method") = "bilinear",
           py::arg("lat_bounds") = py::none(),
           py::arg("lon_bounds") = py::none(),
           py::arg("target_lat_bounds") = py::none(),
           py::arg("target_lon_bounds") = py::none())
      .def("regrid", &SourcePlan::regrid, py::arg("src"), py::arg("mode"),
           py::arg("missing_values"), py::arg("marker"),
           py::arg("result_missing"), py::arg("extrapolate"),
           py::arg("min_coverage") = 0.0)
      .def("extrapolation_note", &SourcePlan::extrapolation_note)
      .def(py::pickle([](const SourcePlan& p) { return p.state(); },
                      [](const py::tuple& t) {
                        if (t.size() != 9)
                          value_error("a SourcePlan pickle holds 9 items");
                        return SourcePlan(t[0], t[1], t[2], t[3],
                                          t[4].cast<std::string>(), t[5], t[6],
                                          t[7], t[8]);
                      }));
}

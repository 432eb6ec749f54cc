// SourcePlan: the grid library's plan of a global source grid and a target
// grid (global_grid.h), made once from the coordinates, and its regridding
// of stacks of records as stored, for monthgrid.xarray.to_grid and
// Regridder.
//
// Missing cells. The grid library knows one missing value, compared by
// equality; the Python layer has several: NaN, and in data that xarray did
// not decode the variable's "_FillValue" and "missing_value". A record that
// holds any of them is handed over with each such cell set to one marker
// (the first of the missing values that is a number; -inf when there is
// none, since NaN equals nothing), and the marker cells of the result
// become the result's missing value (that first missing value, or NaN).
#include "python/src/source_plan.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "grid/global_grid.h"
#include "python/src/arguments.h"

namespace py = pybind11;
using namespace arguments;

namespace {

class SourcePlan {
 public:
  SourcePlan(const py::handle& lat, const py::handle& lon,
             const py::handle& target_lat, const py::handle& target_lon)
      : lat_(values(lat, "the source latitudes")),
        lon_(values(lon, "the source longitudes")),
        target_lat_(values(target_lat, "the target latitudes")),
        target_lon_(values(target_lon, "the target longitudes")) {
    const auto n_lat = static_cast<py::ssize_t>(target_lat_.size());
    const auto n_lon = static_cast<py::ssize_t>(target_lon_.size());
    if (n_lat * n_lon > std::numeric_limits<int>::max())
      value_error("the target grid of " + std::to_string(n_lat) + " x " +
                  std::to_string(n_lon) +
                  " cells is more than the grid library holds");
    if (const char* fault =
            plan_global_grid(lon_, lat_, target_lon_, target_lat_, plan_))
      value_error(fault);
  }

  // The records of `src` (..., latitudes, longitudes as stored) regridded
  // onto the target, in its order.
  py::array regrid(const py::handle& src_obj, const std::string& missing,
                   const std::vector<double>& missing_values,
                   bool extrapolate) const {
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
    options.missing = mode(missing);
    options.extrapolate = extrapolate;
    // NaN is missing anyway (and cannot be compared): a "_FillValue" of NaN
    // adds nothing.
    std::vector<float> marked;
    for (double v : missing_values)
      if (!std::isnan(v)) marked.push_back(static_cast<float>(v));
    const float result_missing =
        marked.empty() ? std::numeric_limits<float>::quiet_NaN() : marked[0];
    const float marker =
        marked.empty() ? -std::numeric_limits<float>::infinity() : marked[0];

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
        options.missing_value = result_missing;
        const bool marking = options.missing != MissingMode::blend &&
                             holds_missing(from, in_cells, marked);
        if (marking) {
          record.assign(from, from + in_cells);
          for (float& cell : record)
            if (is_missing(cell, marked)) cell = marker;
          stored = record.data();
          options.missing_value = marker;
        }
        plan_.regrid_stored(stored, to, options);
        if (marking && marked.empty())
          for (std::size_t c = 0; c < out_cells; ++c)
            if (to[c] == marker) to[c] = result_missing;
        from += in_cells;
        to += out_cells;
      }
    }
    return std::move(out);
  }

  // What a pickle holds: the coordinates as given, from which the plan is
  // made again (so that Dask ships a plan to the workers of a cluster).
  py::tuple state() const {
    return py::make_tuple(array_of(lat_), array_of(lon_), array_of(target_lat_),
                          array_of(target_lon_));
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

  static MissingMode mode(const std::string& name) {
    if (name == "propagate") return MissingMode::propagate;
    if (name == "fill") return MissingMode::fill;
    if (name == "blend") return MissingMode::blend;
    value_error("missing = '" + name +
                "': it should be one of 'propagate', 'fill' or 'blend'");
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
  GlobalGridPlan plan_;
};

}  // namespace

void bind_source_plan(py::module_& m) {
  py::class_<SourcePlan>(m, "SourcePlan",
                         "The grid library's plan of a global source grid "
                         "and a target grid; use it through "
                         "monthgrid.xarray.Regridder.")
      .def(py::init<const py::handle&, const py::handle&, const py::handle&,
                    const py::handle&>(),
           py::arg("lat"), py::arg("lon"), py::arg("target_lat"),
           py::arg("target_lon"))
      .def("regrid", &SourcePlan::regrid, py::arg("src"), py::arg("missing"),
           py::arg("missing_values"), py::arg("extrapolate"))
      .def(py::pickle([](const SourcePlan& p) { return p.state(); },
                      [](const py::tuple& t) {
                        if (t.size() != 4)
                          value_error("a SourcePlan pickle holds 4 items");
                        return SourcePlan(t[0], t[1], t[2], t[3]);
                      }));
}

// month_statistic(): one calendar month's statistic over its records;
// fold_grids(): a base month folded into a month of a series.
// Stands on: the grid library, pybind11.
#include "python/src/climatology.h"

#include <pybind11/numpy.h>

#include <cstddef>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "grid/array.h"
#include "grid/climatology.h"
#include "grid/fold.h"
#include "grid/regrid_missing.h"
#include "python/src/arguments.h"

namespace py = pybind11;
using arguments::Input;
using arguments::value_error;

namespace {

// The statistic over the first axis of `records` (the month's records in
// the order of the series, float32): an array of the other axes, NaN where
// the tools write -999.0. Cells that are NaN or -999.0 are missing.
py::array_t<float> month_statistic(const py::handle& records_obj,
                                   const std::string& stat_name,
                                   long min_years) {
  MonthStat stat = MonthStat::mean;
  if (!find_month_stat(stat_name.c_str(), stat))
    value_error(MONTH_STAT_REFUSAL);
  if (!valid_min_years(min_years)) value_error(MIN_YEARS_REFUSAL);
  arguments::expect_float_grid(arguments::as_array(records_obj, "records"),
                               "records");
  const Input<float> records = Input<float>::ensure(records_obj);
  if (records.ndim() < 1)
    value_error("records must have at least one dimension");
  std::vector<py::ssize_t> shape(records.shape() + 1,
                                 records.shape() + records.ndim());
  const std::size_t n = static_cast<std::size_t>(records.shape(0));
  std::size_t cells = 1;
  for (py::ssize_t s : shape) cells *= static_cast<std::size_t>(s);
  py::array_t<float> out(shape);
  const float* from = records.data();
  float* to = out.mutable_data();
  const int years = min_years > std::numeric_limits<int>::max()
                        ? std::numeric_limits<int>::max()
                        : static_cast<int>(min_years);
  {
    py::gil_scoped_release unlocked;
    MonthSums sums;
    sums.start(stat, cells);
    for (std::size_t k = 0; k < n; ++k)
      sums.add(from + k * cells, DEFAULT_MISSING);
    sums.finish(years, std::numeric_limits<float>::quiet_NaN(), to);
  }
  return out;
}

// The fold `fold_name` ("add", "subtract", "divide") of `base` into
// `values`, two float32 arrays of one shape, cell by cell as anomfold folds
// them: NaN where either is NaN or -999.0 and, for "divide", where the base
// is 0.
py::array_t<float> fold_grids(const py::handle& values_obj,
                              const py::handle& base_obj,
                              const std::string& fold_name) {
  Fold fold = Fold::add;
  if (!find_fold(fold_name.c_str(), fold))
    value_error("op should be one of add, subtract, divide, not '" + fold_name +
                "'");
  const Input<float> values = Input<float>::ensure(values_obj);
  const Input<float> base = Input<float>::ensure(base_obj);
  if (!values || !base) value_error("values and base must be float arrays");
  if (values.size() != base.size() || values.ndim() != base.ndim())
    value_error("values and base must have one shape");
  std::vector<py::ssize_t> shape(values.shape(),
                                 values.shape() + values.ndim());
  py::array_t<float> out(shape);
  const int n = static_cast<int>(values.size());
  if (static_cast<py::ssize_t>(n) != values.size())
    value_error("values hold more cells than a grid takes");
  if (n == 0) return out;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  {
    py::gil_scoped_release unlocked;
    // NaN is missing here: it becomes the library's missing value on the
    // way in, and the missing value NaN on the way out.
    Array a(n, 1, DEFAULT_MISSING), b(n, 1, DEFAULT_MISSING),
        o(n, 1, DEFAULT_MISSING);
    const float* v = values.data();
    const float* w = base.data();
    for (int k = 0; k < n; ++k) {
      a.data[k] = v[k] != v[k] ? DEFAULT_MISSING : v[k];
      b.data[k] = w[k] != w[k] ? DEFAULT_MISSING : w[k];
    }
    fold_month(fold, b, a, o);
    float* to = out.mutable_data();
    for (int k = 0; k < n; ++k)
      to[k] = o.data[k] == DEFAULT_MISSING ? nan : o.data[k];
  }
  return out;
}

}  // namespace

void bind_climatology(py::module_& m) {
  m.def("fold_grids", fold_grids, py::arg("values"), py::arg("base"),
        py::arg("op"));
  py::tuple folds(std::size(FOLD_NAMES));
  for (std::size_t k = 0; k < std::size(FOLD_NAMES); ++k)
    folds[k] = FOLD_NAMES[k];
  m.attr("FOLDS") = folds;
  m.def("month_statistic", month_statistic, py::arg("records"), py::arg("stat"),
        py::arg("min_years"));
  py::tuple names(std::size(MONTH_STAT_NAMES));
  for (std::size_t k = 0; k < std::size(MONTH_STAT_NAMES); ++k)
    names[k] = MONTH_STAT_NAMES[k];
  m.attr("MONTH_STATS") = names;
  m.attr("MONTH_STAT_REFUSAL") = py::str(MONTH_STAT_REFUSAL);
  m.attr("MIN_YEARS_REFUSAL") = py::str(MIN_YEARS_REFUSAL);
}

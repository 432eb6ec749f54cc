// The binding of the CF vocabulary.
// Stands on: the grid library, pybind11.
#include "python/src/cf_names.h"

#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "grid/cf_names.h"
#include "python/src/arguments.h"

namespace py = pybind11;

namespace {

// The axis that `word` names, or ValueError.
CfAxis axis_of(const std::string& word) {
  // The match is exact, so upper and lower case differ.
  for (CfAxis axis : {CfAxis::latitude, CfAxis::longitude, CfAxis::time})
    if (word == cf_rule(axis).word) return axis;
  arguments::value_error("axis = '" + word +
                         "': should be latitude, longitude or time");
}

std::vector<std::string> texts(const std::vector<const char*>& words) {
  return std::vector<std::string>(words.begin(), words.end());
}

// Builds a new dictionary on each call, so Python code that changes the result leaves the
// library's rule as it was.
py::dict rule_of(const std::string& word) {
  const CfAxisRule& rule = cf_rule(axis_of(word));
  py::dict d;
  d["word"] = rule.word;
  d["layout_name"] = rule.layout_name;
  // The cast of a vector gives a Python list; py::tuple turns it into a sequence that cannot be
  // changed.
  d["names"] = py::tuple(py::cast(texts(rule.names)));
  d["standard_name"] = rule.standard_name;
  d["units"] = py::tuple(py::cast(texts(rule.units)));
  d["axis"] = rule.axis;
  return d;
}

}  // namespace

// Runs while the module _monthgrid is being set up. The py::arg names are the keywords Python
// callers may use, so renaming one changes the interface.
void bind_cf_names(py::module_& m) {
  m.def("cf_rule", rule_of, py::arg("axis"));
  // Python passes the axis as a word, but the library function takes a CfAxis, so the lambda
  // translates it first and an unknown word raises ValueError.
  m.def(
      "cf_names_axis",
      [](const std::string& axis, const std::string& name) {
        return cf_names_axis(axis_of(axis), name);
      },
      py::arg("axis"), py::arg("name"));
  m.def(
      "cf_attributes_say",
      [](const std::string& axis, const std::string& standard_name,
         const std::string& units, const std::string& axis_attribute) {
        return cf_attributes_say(axis_of(axis), standard_name, units,
                                 axis_attribute);
      },
      py::arg("axis"), py::arg("standard_name"), py::arg("units"),
      py::arg("axis_attribute"));
  // Bound directly, since neither this function nor the next takes an axis to translate.
  m.def("cf_is_rotated_name", cf_is_rotated_name, py::arg("standard_name"));
  m.def("cf_default_bounds", cf_default_bounds, py::arg("coordinate"));
  m.attr("CF_ROTATED_MAPPING") = CF_ROTATED_MAPPING;
  m.attr("CF_BOUNDS") = CF_BOUNDS;
  m.attr("CF_MISSING_KEYS") = py::make_tuple(CF_FILL_VALUE, CF_MISSING_VALUE);
}

// The binding of the CF vocabulary (grid/cf_names.h): the rules by which
// the Python package finds the axes, bounds and missing values of an
// xarray object are the file code's own.
// Stands on: pybind11.
#ifndef MONTHGRID_PYTHON_SRC_CF_NAMES_H
#define MONTHGRID_PYTHON_SRC_CF_NAMES_H

#include <pybind11/pybind11.h>

// Adds to `m`: cf_rule(axis), a dict of the rule of "latitude",
// "longitude" or "time" (word, layout_name, names, standard_name, units,
// axis); cf_names_axis(axis, name); cf_attributes_say(axis, standard_name,
// units, axis_attribute); cf_is_rotated_name(standard_name);
// cf_default_bounds(coordinate); and the names CF_ROTATED_MAPPING,
// CF_BOUNDS, CF_MISSING_KEYS (the attributes of declared missing values,
// in the order the file code reads them).
void bind_cf_names(pybind11::module_& m);

#endif  // MONTHGRID_PYTHON_SRC_CF_NAMES_H

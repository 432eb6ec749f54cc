// The global-grid regridding of the extension module (source_plan.cpp).
#ifndef MONTHGRID_PYTHON_SOURCE_PLAN_H
#define MONTHGRID_PYTHON_SOURCE_PLAN_H

#include <pybind11/pybind11.h>

// Adds SourcePlan to the module `m`.
void bind_source_plan(pybind11::module_& m);

#endif  // MONTHGRID_PYTHON_SOURCE_PLAN_H

// The target grids named by a text (grid/target_grid.h), for the Python
// package's to_grid and Regridder (target_grid.cpp).
#ifndef MONTHGRID_PYTHON_TARGET_GRID_H
#define MONTHGRID_PYTHON_TARGET_GRID_H

#include <pybind11/pybind11.h>

// Adds grid_name(), grid_description(), resolutions() and the messages
// RESOLUTION_FAULT and GRID_FORMS to the module `m`.
void bind_target_grid(pybind11::module_& m);

#endif  // MONTHGRID_PYTHON_TARGET_GRID_H

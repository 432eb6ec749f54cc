// The statistics of a calendar month over the years of a series
// (grid/climatology.h), for the Python package's climatology().
// Stands on: pybind11.
#ifndef MONTHGRID_PYTHON_CLIMATOLOGY_H
#define MONTHGRID_PYTHON_CLIMATOLOGY_H

#include <pybind11/pybind11.h>

// Adds month_statistic(), the names of the statistics and the messages
// MONTH_STAT_REFUSAL and MIN_YEARS_REFUSAL to the module `m`.
void bind_climatology(pybind11::module_& m);

#endif  // MONTHGRID_PYTHON_CLIMATOLOGY_H

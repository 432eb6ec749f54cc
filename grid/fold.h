// How a month of a base climatology folds into a month of a series, cell
// by cell in single precision: the sum base + anomaly (anomfold's default),
// the anomaly series - base (--subtract) or series / base (--divide). A
// cell missing (-999.0) in either input, and for the quotient a cell whose
// base is 0, is missing in the result. anomfold and the Python package's
// anomalies() both fold through it.
// Stands on: the C++ standard library.
#ifndef MONTHGRID_GRID_FOLD_H
#define MONTHGRID_GRID_FOLD_H

class Array;

enum class Fold { add, subtract, divide };

// The names of the folds, in the order of Fold.
inline constexpr const char* FOLD_NAMES[] = {"add", "subtract", "divide"};

// The fold named `name`, or false.
bool find_fold(const char* name, Fold& fold);

// out = the fold of a month of the base and the same month of the series,
// three grids of one size; every cell of out is written, missing (out's
// missing value) where the rule above says so.
void fold_month(Fold fold, const Array& base, const Array& anom, Array& out);

#endif  // MONTHGRID_GRID_FOLD_H

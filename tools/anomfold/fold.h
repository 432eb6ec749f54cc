// How anomfold folds a month of the base into a month of the series, cell
// by cell in single precision: the sum base + anomaly (the default), the
// anomaly series - base (--subtract) or series / base (--divide). A cell
// missing (-999.0) in either input, and for --divide a cell whose base is 0,
// is missing in the result.
// Stands on: the grid library.
#ifndef MONTHGRID_TOOLS_ANOMFOLD_FOLD_H
#define MONTHGRID_TOOLS_ANOMFOLD_FOLD_H

class Array;

namespace anomfold {

enum class Fold { add, subtract, divide };

// out = the fold of a month of the base and the same month of the series,
// three grids of one size; every cell of out is written, missing (out's
// missing value) where the rule above says so.
void fold_month(Fold fold, const Array& base, const Array& anom, Array& out);

}  // namespace anomfold

#endif  // MONTHGRID_TOOLS_ANOMFOLD_FOLD_H

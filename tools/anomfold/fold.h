// How anomfold folds a month of the base into a month of the series, cell
// by cell in single precision: the sum base + anomaly (the default), the
// anomaly series - base (--subtract) or series / base (--divide). A cell
// missing (-999.0) in either input, and for --divide a cell whose base is 0,
// is missing in the result.
// Stands on: the grid library.
#ifndef MONTHGRID_TOOLS_ANOMFOLD_FOLD_H
#define MONTHGRID_TOOLS_ANOMFOLD_FOLD_H

class Array3;

namespace anomfold {

enum class Fold { add, subtract, divide };

// Month m of out = the fold of month m of base and of anom; every cell of
// the month is written, missing where the rule above says so.
void fold_month(Fold fold, const Array3& base, const Array3& anom, Array3& out,
                int m);

}  // namespace anomfold

#endif  // MONTHGRID_TOOLS_ANOMFOLD_FOLD_H

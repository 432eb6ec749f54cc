// The statistics of a calendar month over the years of a series.
// Stands on: the C++ standard library.
#include "grid/climatology.h"

#include <cmath>
#include <cstring>

// Builds one statistic for each cell from records added one at a time. start() must come first, as
// it sizes the arrays that add() and finish() index; each record then needs a value for every
// cell. finish() leaves the sums as they are, so further records may follow it. The count is kept
// for every statistic: it tells whether low or high holds a value yet, serves as divisor and
// decides which results are missing.
const char MONTH_STAT_REFUSAL[] =
    "Statistic should be one of mean, std, std1, min or max";
const char MIN_YEARS_REFUSAL[] =
    "Minimum count of years should be a whole number of at least 1";

namespace {

// NaN equals nothing, itself included, so v != v finds it even when the missing value is NaN too.
bool is_missing(float v, float missing) { return v == missing || v != v; }

bool needs_sums(MonthStat s) {
  return s != MonthStat::min && s != MonthStat::max;
}
bool needs_squares(MonthStat s) {
  return s == MonthStat::std || s == MonthStat::std1;
}

}  // namespace

bool find_month_stat(const char* name, MonthStat& stat) {
  // The index is cast to the enum, so both lists must keep one order: "std1" is met at k = 2.
  int k = 0;
  for (const char* n : MONTH_STAT_NAMES) {
    if (std::strcmp(n, name) == 0) {
      stat = static_cast<MonthStat>(k);
      return true;
    }
    ++k;
  }
  return false;
}

bool valid_min_years(long n) { return n >= 1; }

void MonthSums::start(MonthStat which, std::size_t cells) {
  stat = which;
  // assign() overwrites old contents, so the same object can be started again for another month;
  // arrays the statistic does not need become empty.
  count.assign(cells, 0);
  sum.assign(needs_sums(stat) ? cells : 0, 0.0);
  squares.assign(needs_squares(stat) ? cells : 0, 0.0);
  low.assign(stat == MonthStat::min ? cells : 0, 0.0f);
  high.assign(stat == MonthStat::max ? cells : 0, 0.0f);
}

void MonthSums::add(const float* values, float missing) {
  const std::size_t n = count.size();
  switch (stat) {
    case MonthStat::mean:
      for (std::size_t c = 0; c < n; ++c) {
        if (is_missing(values[c], missing)) continue;
        sum[c] += static_cast<double>(values[c]);
        ++count[c];
      }
      break;
    case MonthStat::std:
    case MonthStat::std1:
      for (std::size_t c = 0; c < n; ++c) {
        if (is_missing(values[c], missing)) continue;
        const double v = static_cast<double>(values[c]);
        sum[c] += v;
        squares[c] += v * v;
        ++count[c];
      }
      break;
    case MonthStat::min:
      for (std::size_t c = 0; c < n; ++c) {
        if (is_missing(values[c], missing)) continue;
        // low starts at 0.0, which is no record's value. Without the count test, a cell with 3 and
        // 5 would get a minimum of 0.
        if (count[c] == 0 || values[c] < low[c]) low[c] = values[c];
        ++count[c];
      }
      break;
    case MonthStat::max:
      for (std::size_t c = 0; c < n; ++c) {
        if (is_missing(values[c], missing)) continue;
        if (count[c] == 0 || values[c] > high[c]) high[c] = values[c];
        ++count[c];
      }
      break;
  }
}

void MonthSums::finish(int min_years, float missing, float* out) const {
  const std::size_t n = count.size();
  // Needing at least one value keeps k above 0 in the divisions below.
  const int need = min_years < 1 ? 1 : min_years;
  for (std::size_t c = 0; c < n; ++c) {
    const int k = count[c];
    // With one value std1 would divide by k - 1 = 0.
    if (k < need || (stat == MonthStat::std1 && k < 2)) {
      out[c] = missing;
      continue;
    }
    switch (stat) {
      case MonthStat::mean:
        out[c] = static_cast<float>(sum[c] / k);
        break;
      case MonthStat::std:
      case MonthStat::std1: {
        const double d = stat == MonthStat::std ? k : k - 1;
        // Values 2, 4 and 6 give sum 12 and squares 56, so 56 - 144 / 3 = 8; std1 divides by 2 and
        // yields 2, std divides by 3 and yields about 1.63.
        const double q = (squares[c] - sum[c] * sum[c] / k) / d;
        // For nearly equal values rounding can make q slightly negative, and its root would be
        // NaN.
        out[c] = q > 0.0 ? static_cast<float>(std::sqrt(q)) : 0.0f;
        break;
      }
      case MonthStat::min:
        out[c] = low[c];
        break;
      case MonthStat::max:
        out[c] = high[c];
        break;
    }
  }
}

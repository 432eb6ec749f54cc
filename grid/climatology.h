// The statistics of a calendar month over the years of a series, cell by
// cell: the mean, the standard deviation (divisor n or n - 1), the minimum
// and the maximum of the month's records that hold a value. The climatology
// tool and the Python package both build their twelve months from these
// sums, so both give the same bits.
//
// The sums are double precision and run in record order; each result is
// rounded to float once:
//   mean   sum / n
//   std    sqrt((squares - sum * sum / n) / d), d = n (std) or n - 1 (std1),
//          and 0 where that quotient is not above 0
//   min    the smallest value, max the largest, as stored
// A cell is missing in the result (the missing value) where fewer than
// `min_years` records held a value, where none did, and for std1 where only
// one did. A missing record cell is one equal to the missing value or not a
// number; it never counts.
// Stands on: the C++ standard library.
#ifndef MONTHGRID_GRID_CLIMATOLOGY_H
#define MONTHGRID_GRID_CLIMATOLOGY_H

#include <cstddef>
#include <vector>

enum class MonthStat { mean, std, std1, min, max };

// The names of the statistics, in the order of MonthStat.
inline constexpr const char* MONTH_STAT_NAMES[] = {"mean", "std", "std1", "min",
                                                   "max"};

// The statistic named `name` ("mean", "std", "std1", "min", "max"), or
// false.
bool find_month_stat(const char* name, MonthStat& stat);

// The refusal of a name that find_month_stat() does not know, and of a
// minimum count of years that valid_min_years() refuses.
extern const char MONTH_STAT_REFUSAL[];
extern const char MIN_YEARS_REFUSAL[];

// Whether a minimum count of years is one the statistics take: at least 1.
bool valid_min_years(long n);

// The sums of one month over a run of cells (a band of rows of a grid, or
// a whole grid): start() sizes them, add() takes one record of the month,
// finish() writes the statistic. Only the sums that `stat` needs are held.
struct MonthSums {
  MonthStat stat = MonthStat::mean;
  std::vector<int> count;
  std::vector<double> sum;
  std::vector<double> squares;
  std::vector<float> low;
  std::vector<float> high;

  void start(MonthStat which, std::size_t cells);
  void add(const float* values, float missing);
  void finish(int min_years, float missing, float* out) const;
};

#endif  // MONTHGRID_GRID_CLIMATOLOGY_H

// The statistics of a calendar month over the years of a series.
#include "grid/climatology.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// -999 is exact in float, so whole result vectors can be compared with ==. A NaN could not be
// expected that way, as it never equals itself.
constexpr float M = -999.0f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Four cells over three years: values everywhere; a missing cell and a
// NaN among values; one value only; none.
const std::vector<std::vector<float>> kYears = {
    {1.5f, 2.0f, M, M}, {2.5f, M, 7.0f, kNaN}, {4.0f, kNaN, M, M}};

// start sets the statistic and the number of cells, add takes one year at a time, and finish
// writes the results, so the order is fixed.
std::vector<float> month(MonthStat stat, int min_years = 1) {
  MonthSums sums;
  sums.start(stat, 4);
  for (const auto& year : kYears) sums.add(year.data(), M);
  std::vector<float> out(4);
  sums.finish(min_years, M, out.data());
  return out;
}

// The sum of squares less the squared sum over n, divided by d, which is n for std and n - 1 for
// std1. For 1.5, 2.5 and 4 this is 24.5 - 64 / 3 = 3.17, over 3 or 2, before the root.
float deviation(std::vector<double> v, double d) {
  double s = 0, q = 0;
  for (double x : v) {
    s += x;
    q += x * x;
  }
  return static_cast<float>(std::sqrt((q - s * s / v.size()) / d));
}

}  // namespace

// With a single value std is 0 but std1 is missing, since its divisor n - 1 would be 0.
TEST(MonthSums, EachStatisticOverTheValuesThatCount) {
  const struct {
    MonthStat stat;
    std::vector<float> want;
  } cases[] = {
      {MonthStat::mean, {static_cast<float>(8.0 / 3), 2.0f, 7.0f, M}},
      {MonthStat::std, {deviation({1.5, 2.5, 4.0}, 3), 0.0f, 0.0f, M}},
      {MonthStat::std1, {deviation({1.5, 2.5, 4.0}, 2), M, M, M}},
      {MonthStat::min, {1.5f, 2.0f, 7.0f, M}},
      {MonthStat::max, {4.0f, 2.0f, 7.0f, M}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.stat));
    EXPECT_EQ(month(c.stat), c.want);
  }
}

// The cells have 3, 1, 1 and 0 values that count, so a minimum of 2 or 3 keeps the first cell and
// 4 keeps none.
TEST(MonthSums, FewerValuesThanTheMinimumOfYearsAreMissing) {
  EXPECT_EQ(month(MonthStat::mean, 2),
            (std::vector<float>{static_cast<float>(8.0 / 3), M, M, M}));
  EXPECT_EQ(month(MonthStat::max, 3), (std::vector<float>{4.0f, M, M, M}));
  EXPECT_EQ(month(MonthStat::max, 4), (std::vector<float>{M, M, M, M}));
}

TEST(MonthSums, NamesAndMinimumYears) {
  MonthStat s = MonthStat::mean;
  EXPECT_TRUE(find_month_stat("std1", s));
  EXPECT_EQ(s, MonthStat::std1);
  EXPECT_FALSE(find_month_stat("median", s));
  EXPECT_FALSE(find_month_stat("", s));
  EXPECT_TRUE(valid_min_years(1));
  EXPECT_FALSE(valid_min_years(0));
}

// The plan of a global source grid and a target grid, and the carrying of a
// record through it.
#include "grid/global_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "grid/array.h"
#include "tests/support/fixture.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

std::vector<float> ramp(int n, float a, float step) {
  std::vector<float> v;
  for (int k = 0; k < n; ++k) v.push_back(a + step * static_cast<float>(k));
  return v;
}

// The 1.0 degree target of meshfit: longitudes 0 .. 359, latitudes
// -89.75 .. 89.25.
const std::vector<float> kLon = ramp(360, 0, 1);
const std::vector<float> kLat = ramp(180, -89.75f, 1);

// The value of stored cell (row j, column i): no two cells alike.
float stored_value(int j, int i) {
  return static_cast<float>(std::sin(0.7 * j) + 0.01 * ((i * 37) % 1009));
}

std::vector<float> stored_record(int nlat, int nlon) {
  std::vector<float> cells;
  for (int j = 0; j < nlat; ++j)
    for (int i = 0; i < nlon; ++i) cells.push_back(stored_value(j, i));
  return cells;
}

std::vector<float> regrid_stored(const GlobalGridPlan& plan,
                                 const std::vector<float>& stored,
                                 const RegridOptions& options = {}) {
  std::vector<float> out(static_cast<size_t>(plan.target_nlon()) *
                         static_cast<size_t>(plan.target_nlat()));
  plan.regrid_stored(stored.data(), out.data(), options);
  return out;
}

}  // namespace

// Each layout that the plan takes, with what it says about the source and
// the target columns.
TEST(GlobalGrid, PlansEveryLayout) {
  const struct {
    const char* name;
    std::vector<float> lat, lon;
    bool flip;
    int nlon, column_shift;
    float first_lon, last_lon, x_max;
    int target_shift;  // target columns left of the first source longitude
  } cases[] = {
      {"0 .. 357.5 from south to north",
       {-60, 60},
       ramp(144, 0, 2.5f),
       false,
       144,
       0,
       0,
       357.5f,
       360,
       0},
      {"north to south",
       {60, 0, -60},
       ramp(144, 0, 2.5f),
       true,
       144,
       0,
       0,
       357.5f,
       360,
       0},
      {"-180 .. 177.5",
       {-60, 60},
       ramp(144, -180, 2.5f),
       false,
       144,
       -72,
       0,
       357.5f,
       360,
       0},
      {"-180 .. 180, the seam stored twice",
       {-60, 60},
       ramp(145, -180, 2.5f),
       false,
       144,
       -72,
       0,
       357.5f,
       360,
       0},
      {"1.25 .. 358.75",
       {-60, 60},
       ramp(144, 1.25f, 2.5f),
       false,
       144,
       0,
       1.25f,
       358.75f,
       361.25f,
       2},
      {"1.25 .. 361.25, the seam stored twice",
       {-60, 60},
       ramp(145, 1.25f, 2.5f),
       false,
       144,
       0,
       1.25f,
       358.75f,
       361.25f,
       2},
      {"30 .. 390, the seam stored twice",
       {-60, 60},
       ramp(145, 30, 2.5f),
       false,
       144,
       -132,
       0,
       357.5f,
       360,
       0},
      {"0 .. 360 within one turn, kept as stored",
       {-60, 60},
       {0, 100, 250, 360},
       false,
       4,
       0,
       0,
       360,
       360,
       0},
      {"a single longitude", {-30, 30}, {90}, false, 1, 0, 90, 90, 450, 90},
      {"beyond 720", {-30, 30}, {725, 905}, false, 2, 0, 5, 185, 365, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalGridPlan plan;
    ASSERT_EQ(plan_global_grid(c.lon, c.lat, kLon, kLat, plan), nullptr);
    EXPECT_EQ(plan.stored_nlon, static_cast<int>(c.lon.size()));
    EXPECT_EQ(plan.flip, c.flip);
    EXPECT_EQ(plan.nlon(), c.nlon);
    EXPECT_EQ(plan.nlat(), static_cast<int>(c.lat.size()));
    EXPECT_EQ(plan.column_shift, c.column_shift);
    EXPECT_EQ(plan.lon.front(), c.first_lon);
    EXPECT_EQ(plan.lon.back(), c.last_lon);
    EXPECT_EQ(plan.x_max, c.x_max);
    EXPECT_TRUE(plan.lat.front() < plan.lat.back());
    for (size_t k = 1; k < plan.lon.size(); ++k)
      EXPECT_LT(plan.lon[k - 1], plan.lon[k]) << k;
    // The targets: from the first source longitude on, then those left of
    // it a turn further east; put back by one rotation.
    EXPECT_TRUE(plan.columns_rotate);
    EXPECT_EQ(plan.target_shift, c.target_shift);
    const size_t shift = static_cast<size_t>(c.target_shift);
    EXPECT_EQ(plan.target_lon.front(), kLon[shift]);
    EXPECT_EQ(plan.target_lon.back(),
              shift == 0 ? kLon.back() : kLon[shift - 1] + 360.0f);
    EXPECT_EQ(plan.target_lat, kLat);
    for (int m = 0; m < plan.target_nlat(); ++m)
      EXPECT_EQ(plan.target_row[static_cast<size_t>(m)], m);
  }
}

// What the plan refuses, with the lines that meshfit prints.
TEST(GlobalGrid, RefusesWithTodaysMessages) {
  const std::string lat_order =
      "Latitudes should be finite and strictly ascending";
  const std::string lon_order = "Longitudes should be strictly ascending";
  const std::string lon_span = "Longitudes should span at most 360 degrees";
  const std::string target = "Target longitudes and latitudes should be finite";
  const struct {
    const char* name;
    std::vector<float> lat, lon, target_lon, target_lat;
    std::string fault;
  } cases[] = {
      {"one latitude",
       {0},
       {0, 120},
       kLon,
       kLat,
       "Input has fewer than two latitudes"},
      {"no longitudes", {-45, 45}, {}, kLon, kLat, "Input has no longitudes"},
      {"latitudes in no order", {-45, 45, 0}, {0, 120}, kLon, kLat, lat_order},
      {"equal latitudes", {-45, 0, 0}, {0, 120}, kLon, kLat, lat_order},
      {"not-a-number latitude",
       {-45, kNaN, 45},
       {0, 120},
       kLon,
       kLat,
       lat_order},
      {"infinite latitude", {-kInf, 45}, {0, 120}, kLon, kLat, lat_order},
      {"descending longitudes",
       {-45, 45},
       {240, 120, 0},
       kLon,
       kLat,
       lon_order},
      {"not-a-number longitude",
       {-45, 45},
       {0, kNaN, 240},
       kLon,
       kLat,
       lon_order},
      {"a single not-a-number longitude",
       {-45, 45},
       {kNaN},
       kLon,
       kLat,
       lon_order},
      {"span above 360", {-45, 45}, {0, 180, 360.5f}, kLon, kLat, lon_span},
      {"from -180, span above 360",
       {-45, 45},
       {-180, 0, 180.5f},
       kLon,
       kLat,
       lon_span},
      {"an infinite longitude", {-45, 45}, {0, kInf}, kLon, kLat, lon_span},
      // -0.1 + 360 rounds to the single-precision value of 359.9.
      {"two longitudes one once brought in",
       {-45, 45},
       {-0.1f, 100, 359.9f},
       kLon,
       kLat,
       lon_order},
      {"a not-a-number target longitude",
       {-45, 45},
       {0, 120},
       {0, kNaN},
       kLat,
       target},
      {"an infinite target latitude",
       {-45, 45},
       {0, 120},
       kLon,
       {0, kInf},
       target},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalGridPlan plan;
    const char* fault =
        plan_global_grid(c.lon, c.lat, c.target_lon, c.target_lat, plan);
    ASSERT_NE(fault, nullptr);
    EXPECT_EQ(std::string(fault), c.fault);
  }
}

// A stored record, carried through the plan, gives bit for bit what the
// wrap-around regridding gives on the same data written in its order.
TEST(GlobalGrid, RecordThroughThePlanIsTheRegriddingOfItsReorderedData) {
  const struct {
    const char* name;
    std::vector<float> lat, lon;
  } cases[] = {
      {"north to south from -180 with the seam", ramp(37, 90, -5),
       ramp(73, -180, 5)},
      {"from 1.25", ramp(36, -87.5f, 5), ramp(144, 1.25f, 2.5f)},
      {"30 .. 390 with the seam", ramp(36, -87.5f, 5), ramp(145, 30, 2.5f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalGridPlan plan;
    ASSERT_EQ(plan_global_grid(c.lon, c.lat, kLon, kLat, plan), nullptr);
    const int nlat = static_cast<int>(c.lat.size());
    const int stored_nlon = static_cast<int>(c.lon.size());
    const std::vector<float> stored = stored_record(nlat, stored_nlon);
    const std::vector<float> got = regrid_stored(plan, stored);

    // The same cells in ascending order, built without the plan: latitudes
    // sorted, longitudes brought into 0 .. 360 and sorted, the seam dropped.
    const bool seam = plan.nlon() < stored_nlon;
    std::vector<std::pair<float, int>> columns;
    for (int i = 0; i < stored_nlon - (seam ? 1 : 0); ++i) {
      float x = c.lon[static_cast<size_t>(i)];
      if (x < 0) x += 360;
      if (x >= 360) x -= 360;
      columns.push_back({x, i});
    }
    std::sort(columns.begin(), columns.end());
    const bool flip = c.lat.front() > c.lat.back();
    Array source(plan.nlon(), nlat, 0.0f);
    std::vector<float> lon, lat;
    for (const auto& col : columns) lon.push_back(col.first);
    for (int j = 0; j < nlat; ++j) {
      const int stored_j = flip ? nlat - 1 - j : j;
      lat.push_back(c.lat[static_cast<size_t>(stored_j)]);
      for (int e = 0; e < plan.nlon(); ++e)
        source.rows[j][e] =
            stored_value(stored_j, columns[static_cast<size_t>(e)].second);
    }
    // Targets left of the first source longitude lie a turn further east.
    std::vector<float> target_lon;
    for (float x : kLon) target_lon.push_back(x < lon.front() ? x + 360 : x);
    Array want(360, 180, 0.0f);
    // One target column at a time keeps the targets in their own order.
    for (int l = 0; l < 360; ++l) {
      Array column(1, 180, 0.0f);
      Array::regrid_circular_x(source, lon.data(), lat.data(), column,
                               &target_lon[static_cast<size_t>(l)], kLat.data(),
                               lon.front() + 360.0f);
      for (int m = 0; m < 180; ++m) want.rows[m][l] = column.rows[m][0];
    }
    for (int k = 0; k < want.size; ++k)
      ASSERT_EQ(fixture::bits(got[static_cast<size_t>(k)]),
                fixture::bits(want.data[k]))
          << "cell " << k;
  }
}

// Targets in any order and longitude convention give, cell for cell, the
// value of the same cell of the ascending 0 .. 360 target.
TEST(GlobalGrid, TargetsInAnyOrderGiveTheCellsOfTheAscendingTarget) {
  const std::vector<float> lat = ramp(19, 90, -10);
  const std::vector<float> lon = ramp(36, -180, 10);
  const std::vector<float> stored = stored_record(19, 36);
  GlobalGridPlan ascending;
  ASSERT_EQ(plan_global_grid(lon, lat, kLon, kLat, ascending), nullptr);
  const std::vector<float> want = regrid_stored(ascending, stored);
  auto want_at = [&](float x, float y) {
    while (x < 0) x += 360;
    while (x >= 360) x -= 360;
    const size_t i = static_cast<size_t>(x);
    const size_t j = static_cast<size_t>(y + 89.75f);
    return want[j * 360 + i];
  };

  std::vector<float> descending(kLat.rbegin(), kLat.rend());
  const struct {
    const char* name;
    std::vector<float> target_lon, target_lat;
    bool columns_rotate;
  } cases[] = {
      {"latitudes descending", kLon, descending, true},
      {"longitudes -180 .. 179", ramp(360, -180, 1), kLat, true},
      {"longitudes 360 .. 719, latitudes descending", ramp(360, 360, 1),
       descending, true},
      {"columns and rows in no order",
       {350, -10, 0, 720, 100, -355, 5},
       {10.25f, -89.75f, 89.25f, 0.25f},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalGridPlan plan;
    ASSERT_EQ(plan_global_grid(lon, lat, c.target_lon, c.target_lat, plan),
              nullptr);
    EXPECT_EQ(plan.columns_rotate, c.columns_rotate);
    const std::vector<float> got = regrid_stored(plan, stored);
    const size_t nx = c.target_lon.size();
    for (size_t m = 0; m < c.target_lat.size(); ++m)
      for (size_t l = 0; l < nx; ++l)
        ASSERT_EQ(fixture::bits(got[m * nx + l]),
                  fixture::bits(want_at(c.target_lon[l], c.target_lat[m])))
            << "row " << m << " column " << l;
  }
}

// Which sources close the circle: every global shape, however it is stored
// or spaced, and neither a box of 120 degrees nor a window round an island.
TEST(GlobalGrid, ClassifiesGlobalAndRegionalSources) {
  std::vector<float> uneven;  // steps of 1 and 2 degrees in turn
  for (float x = 0; x < 359; x += uneven.size() % 2 == 0 ? 1.0f : 2.0f)
    uneven.push_back(x);
  std::vector<float> gaussian_lat;
  for (int k = 0; k < 94; ++k)
    gaussian_lat.push_back(
        static_cast<float>(88.54 * std::cos(M_PI * (k + 0.5) / 94)));
  std::vector<float> across_zero = ramp(11, 0, 1);
  for (float x : ramp(10, 350, 1)) across_zero.push_back(x);
  const struct {
    const char* name;
    std::vector<float> lat, lon;
    bool regional;
    float west, east;
  } cases[] = {
      {"0 .. 357.5", {-60, 60}, ramp(144, 0, 2.5f), false, 0, 357.5f},
      {"0 .. 360 with the seam", {-60, 60}, ramp(145, 0, 2.5f), false, 0, 360},
      {"-180 .. 177.5", {-60, 60}, ramp(144, -180, 2.5f), false, -180, 177.5f},
      {"-180 .. 180 with the seam",
       {-60, 60},
       ramp(145, -180, 2.5f),
       false,
       -180,
       180},
      {"1.25 .. 358.75",
       {-60, 60},
       ramp(144, 1.25f, 2.5f),
       false,
       1.25f,
       358.75f},
      {"1.25 .. 361.25 with the seam",
       {-60, 60},
       ramp(145, 1.25f, 2.5f),
       false,
       1.25f,
       361.25f},
      {"30 .. 387.5", {-60, 60}, ramp(144, 30, 2.5f), false, 30, 387.5f},
      {"30 .. 390 with the seam",
       {-60, 60},
       ramp(145, 30, 2.5f),
       false,
       30,
       390},
      {"Gaussian T62", gaussian_lat, ramp(192, 0, 1.875f), false, 0, 358.125f},
      {"unevenly spaced", {-60, 60}, uneven, false, 0, uneven.back()},
      {"a global grid short of one column",
       {-60, 60},
       ramp(143, 0, 2.5f),
       false,
       0,
       355},
      {"a single longitude", {-60, 60}, {90}, false, 90, 90},
      {"a box of 120 degrees, 190 .. 310",
       {15, 60},
       ramp(49, 190, 2.5f),
       true,
       190,
       310},
      {"a box across the prime meridian, -10 .. 10",
       {-5, 5},
       ramp(21, -10, 1),
       true,
       -10,
       10},
      {"an island window of 2 degrees",
       {19.0f, 19.5f, 20.0f},
       ramp(201, 204, 0.01f),
       true,
       204,
       206},
      {"a box across 0 stored from 0, 0 .. 10 and 350 .. 359",
       {-5, 5},
       across_zero,
       true,
       350,
       10},
      {"a global grid short of three columns",
       {-60, 60},
       ramp(141, 0, 2.5f),
       true,
       0,
       350},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalGridPlan plan;
    ASSERT_EQ(plan_global_grid(c.lon, c.lat, kLon, kLat, plan), nullptr);
    EXPECT_EQ(plan.regional, c.regional);
    EXPECT_EQ(plan.west, c.west);
    EXPECT_EQ(plan.east, c.east);
    EXPECT_EQ(plan.south, std::min(c.lat.front(), c.lat.back()));
    EXPECT_EQ(plan.north, std::max(c.lat.front(), c.lat.back()));
    EXPECT_EQ(plan.target_outside.size(), c.regional ? kLon.size() : 0u);
  }
}

// A regional source: every target outside its box is missing, in every
// missing mode and with or without extrapolation; every target inside it
// keeps the value of the wrap-around regridding, bit for bit.
TEST(GlobalGrid, TargetsOutsideARegionalBoxAreMissing) {
  std::vector<float> across_zero = ramp(11, 0, 1);
  for (float x : ramp(10, 350, 1)) across_zero.push_back(x);
  const struct {
    const char* name;
    std::vector<float> lat, lon;
    float west, east;  // the box in 0 .. 360, west > east across 0
  } cases[] = {
      {"190 .. 310, north to south", ramp(19, 60, -2.5f), ramp(49, 190, 2.5f),
       190, 310},
      {"-10 .. 10", ramp(11, -5, 1), ramp(21, -10, 1), 350, 10},
      {"350 .. 370", ramp(11, -5, 1), ramp(21, 350, 1), 350, 10},
      {"0 .. 10 and 350 .. 359", ramp(11, -5, 1), across_zero, 350, 10},
  };
  const MissingMode modes[] = {MissingMode::blend, MissingMode::propagate,
                               MissingMode::fill};
  std::vector<float> descending(kLat.rbegin(), kLat.rend());
  const std::vector<float> from_m180 = ramp(360, -180, 1);
  for (const auto& c : cases) {
    const int nlat = static_cast<int>(c.lat.size());
    const int nlon = static_cast<int>(c.lon.size());
    std::vector<float> stored = stored_record(nlat, nlon);
    stored[5] = stored[static_cast<size_t>(nlon) + 7] = -999.0f;
    for (const auto* target_lon : {&kLon, &from_m180}) {
      GlobalGridPlan plan;
      ASSERT_EQ(plan_global_grid(c.lon, c.lat, *target_lon, descending, plan),
                nullptr);
      ASSERT_TRUE(plan.regional);
      GlobalGridPlan as_global = plan;
      as_global.regional = false;
      for (MissingMode mode : modes) {
        for (bool extrapolate : {true, false}) {
          SCOPED_TRACE(std::string(c.name) + " mode " +
                       std::to_string(static_cast<int>(mode)) +
                       (extrapolate ? "" : " without extrapolation"));
          RegridOptions o;
          o.missing = mode;
          o.extrapolate = extrapolate;
          const std::vector<float> got = regrid_stored(plan, stored, o);
          const std::vector<float> today = regrid_stored(as_global, stored, o);
          long inside = 0, outside = 0;
          for (size_t m = 0; m < descending.size(); ++m)
            for (size_t l = 0; l < target_lon->size(); ++l) {
              float x = (*target_lon)[l];
              if (x < 0) x += 360;
              const float y = descending[m];
              const bool in_lon = c.west < c.east ? x >= c.west && x <= c.east
                                                  : x >= c.west || x <= c.east;
              const bool in = in_lon && y >= plan.south && y <= plan.north;
              const size_t k = m * target_lon->size() + l;
              if (in) {
                ++inside;
                ASSERT_EQ(fixture::bits(got[k]), fixture::bits(today[k]))
                    << "row " << m << " column " << l;
              } else {
                ++outside;
                ASSERT_EQ(got[k], -999.0f) << "row " << m << " column " << l;
              }
            }
          EXPECT_GT(inside, 0);
          EXPECT_GT(outside, 0);
        }
      }
    }
  }
}

// A hole across the ends of a global row in the regridding's order (the
// first and last columns of 0 .. 315) is one run of the ring, filled from
// both sides: 315 from 270 to the west, 0 from 45 to the east.
TEST(GlobalGrid, FillTakesAHoleAcrossTheSeamFromBothSides) {
  const std::vector<float> lon = ramp(8, 0, 45);
  const std::vector<float> lat = {-30, 30};
  std::vector<float> stored = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8};
  for (size_t row : {0u, 8u}) stored[row + 7] = stored[row] = -999.0f;
  // 292.5 halfway from 270 (7) to 315, its nearest column 270; 337.5 and
  // 15 nearest the holes; 30 two thirds from 0 to 45 (2), nearest 45.
  GlobalGridPlan plan;
  ASSERT_EQ(
      plan_global_grid(lon, lat, {292.5f, 337.5f, 15.0f, 30.0f}, {0}, plan),
      nullptr);
  RegridOptions o;
  o.missing = MissingMode::fill;
  const std::vector<float> got = regrid_stored(plan, stored, o);
  EXPECT_EQ(got[0], 7.0f);  // 315 took 7 from the west (from 2: 4.5)
  EXPECT_EQ(got[1], -999.0f);
  EXPECT_EQ(got[2], -999.0f);
  EXPECT_EQ(got[3], 2.0f);  // 0 took 2 from the east (from 7: 3.67)
}

// The target a band of rows at a time (regrid_rows, put_back_columns, each
// row to its place target_row), as the regridding tool writes a large
// target, gives the bits of the whole-target regridding in every mode: a
// source with holes, one with the seam column kept (its own fill ring) and
// a regional one, onto targets ascending, from -180 from north to south,
// and in no order, in bands of one row, of a few rows and of all of them.
TEST(GlobalGrid, TargetInBandsOfRowsIsTheWholeTargetBitForBit) {
  const struct {
    const char* name;
    std::vector<float> lat, lon;
  } sources[] = {
      {"0 .. 345", ramp(12, -82.5f, 15), ramp(24, 0, 15)},
      {"0 .. 360, the seam kept", ramp(12, -82.5f, 15), ramp(25, 0, 15)},
      {"regional 190 .. 310", ramp(19, 60, -2.5f), ramp(49, 190, 2.5f)},
  };
  const std::vector<float> unsorted = {10, -89, 3, 88, -40, 41, 0, 75, -75};
  const struct {
    const char* name;
    std::vector<float> lon, lat;
  } targets[] = {
      {"ascending", ramp(72, 2.5f, 5), ramp(36, -87.5f, 5)},
      {"-180, north to south", ramp(72, -180, 5), ramp(36, 87.5f, -5)},
      {"unsorted", {300, -20, 5, 190, 359, 0}, unsorted},
  };
  for (const auto& s : sources) {
    const int nlat = static_cast<int>(s.lat.size());
    const int nlon = static_cast<int>(s.lon.size());
    std::vector<float> stored = stored_record(nlat, nlon);
    for (size_t k : {0u, 5u, 23u, 24u, 40u, 41u, 100u}) stored[k] = -999.0f;
    for (const auto& t : targets) {
      GlobalGridPlan plan;
      ASSERT_EQ(plan_global_grid(s.lon, s.lat, t.lon, t.lat, plan), nullptr);
      const int tnlon = plan.target_nlon();
      const int tnlat = plan.target_nlat();
      Array source(plan.nlon(), plan.nlat(), 0.0f);
      plan.take_source(stored.data(), source);
      for (MissingMode mode :
           {MissingMode::blend, MissingMode::propagate, MissingMode::fill}) {
        for (bool extrapolate : {true, false}) {
          RegridOptions o;
          o.missing = mode;
          o.extrapolate = extrapolate;
          const std::vector<float> whole = regrid_stored(plan, stored, o);
          Array filled(plan.nlon(), plan.nlat(), o.missing_value);
          const bool fill = plan.fill_source(source, filled, o);
          EXPECT_EQ(fill, mode == MissingMode::fill);
          for (int rows : {1, 4, tnlat}) {
            SCOPED_TRACE(std::string(s.name) + ", " + t.name + ", mode " +
                         std::to_string(static_cast<int>(mode)) +
                         (extrapolate ? "" : ", no extrapolation") +
                         ", bands of " + std::to_string(rows));
            std::vector<float> banded(whole.size(), kNaN);
            for (int first = 0; first < tnlat; first += rows) {
              Array band(tnlon, std::min(rows, tnlat - first), 0.0f);
              plan.regrid_rows(source, fill ? &filled : nullptr, band, first,
                               o);
              plan.put_back_columns(band);
              for (int m = 0; m < band.ny; ++m) {
                const size_t row = static_cast<size_t>(
                    plan.target_row[static_cast<size_t>(first + m)]);
                std::copy(band.rows[m], band.rows[m] + tnlon,
                          banded.begin() + static_cast<long>(row) * tnlon);
              }
            }
            for (size_t k = 0; k < whole.size(); ++k)
              ASSERT_EQ(fixture::bits(banded[k]), fixture::bits(whole[k]))
                  << "cell " << k;
          }
        }
      }
    }
  }
}

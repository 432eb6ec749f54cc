// The conservative and nearest-cell remappings on a planned global grid,
// and the cell edges they work on.
#include "grid/cell_remap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "grid/array.h"
#include "grid/global_grid.h"

namespace {

constexpr float MISSING = -999.0f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<float> ramp(int n, float a, float step) {
  std::vector<float> v;
  for (int k = 0; k < n; ++k) v.push_back(a + step * static_cast<float>(k));
  return v;
}

// A regular global grid of `step` degrees with cell centres from step / 2.
std::vector<float> centred_lon(float step) {
  return ramp(static_cast<int>(std::lround(360 / step)), step / 2, step);
}
std::vector<float> centred_lat(float step) {
  return ramp(static_cast<int>(std::lround(180 / step)), -90 + step / 2, step);
}

// A smooth field without two cells alike, as stored on (lat, lon).
float field(double lat, double lon) {
  const double r = 3.14159265358979 / 180;
  return static_cast<float>(280 + 20 * std::cos(lat * r) +
                            5 * std::sin(3 * lon * r) * std::cos(lat * r) +
                            0.3 * std::sin(7 * lat * r));
}

std::vector<float> stored_field(const std::vector<float>& lat,
                                const std::vector<float>& lon) {
  std::vector<float> cells;
  for (float y : lat)
    for (float x : lon) cells.push_back(field(y, x));
  return cells;
}

struct Remapped {
  GlobalGridPlan plan;
  CellRemap remap;
  CellOptions options;
  std::vector<float> out;

  void again(const std::vector<float>& stored) {
    remap.regrid_stored(plan, stored.data(), out.data(), options);
  }
};

// Plans and remaps one stored record; fails the test on a refusal.
Remapped remap(RemapMethod method, const std::vector<float>& lon,
               const std::vector<float>& lat, const std::vector<float>& stored,
               const std::vector<float>& tlon, const std::vector<float>& tlat,
               double min_coverage = 0, const GridBounds& bounds = {},
               const GridBounds& target_bounds = {}) {
  Remapped r;
  const char* fault = plan_global_grid(lon, lat, tlon, tlat, r.plan);
  EXPECT_EQ(fault, nullptr) << fault;
  fault = plan_cell_remap(r.plan, method, lon, bounds, tlon, target_bounds,
                          r.remap);
  EXPECT_EQ(fault, nullptr) << fault;
  r.options.min_coverage = min_coverage;
  r.options.missing_value = MISSING;
  r.out.assign(tlon.size() * tlat.size(), 0.0f);
  if (fault == nullptr) r.again(stored);
  return r;
}

// The area-weighted mean of a grid on the cells that plan_*_cells give.
double area_mean(const GridCells& cells, const std::vector<float>& values,
                 const std::vector<int>& row_of, const std::vector<int>& col_of,
                 int nlon) {
  const double r = 3.14159265358979323846 / 180;
  double sum = 0, area = 0;
  for (int m = 0; m < cells.lat.size(); ++m)
    for (int c = 0; c < cells.lon.size(); ++c) {
      const double a =
          (cells.lon.hi[c] - cells.lon.lo[c]) *
          (std::sin(cells.lat.hi[m] * r) - std::sin(cells.lat.lo[m] * r));
      sum += a * values[static_cast<size_t>(row_of[m] * nlon + col_of[c])];
      area += a;
    }
  return sum / area;
}

std::vector<int> identity(int n) {
  std::vector<int> v(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) v[static_cast<size_t>(k)] = k;
  return v;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace

// Global means kept within 1e-6 and a constant field kept exactly, polar
// rows and seam included, from fine to coarse and back, and onto meshfit's
// 1.0 degree target whose rows sit a quarter degree off (its top row,
// 88.75 .. 89.75 by halves, reaches the pole).
TEST(Conservative, KeepsTheGlobalMeanAndConstants) {
  const struct {
    const char* name;
    std::vector<float> lon, lat, tlon, tlat;
  } cases[] = {
      {"2.5 -> 0.5", ramp(144, 0, 2.5f), ramp(72, -88.75f, 2.5f),
       centred_lon(0.5f), centred_lat(0.5f)},
      {"0.5 -> r144x72", centred_lon(0.5f), centred_lat(0.5f),
       ramp(144, 0, 2.5f), ramp(72, -88.75f, 2.5f)},
      {"1 -> r360x180", centred_lon(1), centred_lat(1), ramp(360, 0, 1),
       ramp(180, -89.5f, 1)},
      {"2.5 -> 1.0 of meshfit", ramp(144, 0, 2.5f), ramp(72, -88.75f, 2.5f),
       ramp(360, 0, 1), ramp(180, -89.75f, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> src = stored_field(c.lat, c.lon);
    Remapped r =
        remap(RemapMethod::conservative, c.lon, c.lat, src, c.tlon, c.tlat);
    GridCells s, t;
    ASSERT_EQ(plan_source_cells(r.plan, c.lon, {}, s), nullptr);
    ASSERT_EQ(plan_target_cells(r.plan, c.tlon, {}, t), nullptr);
    const int tn = static_cast<int>(c.tlon.size());
    const double source_mean =
        area_mean(s, src, identity(s.lat.size()), identity(s.lon.size()),
                  static_cast<int>(c.lon.size()));
    const double target_mean =
        area_mean(t, r.out, r.plan.target_row, r.plan.target_column, tn);
    // meshfit's 1.0 degree target too: its top row reaches the pole.
    EXPECT_NEAR(target_mean / source_mean, 1.0, 1e-6);

    const std::vector<float> flat(src.size(), 273.15f);
    r.again(flat);
    for (size_t k = 0; k < r.out.size(); ++k)
      ASSERT_EQ(r.out[k], 273.15f) << "cell " << k;
  }
}

// Two source cells under one target: the mean weighted by their overlaps
// (longitude span times the difference of the sines), a missing one left
// out, and the coverage that a target must have.
TEST(Conservative, WeighsOverlapsAndLeavesOutMissingCells) {
  // Source columns at 0, 90, 180, 270 (cells -45 .. 45, ...), rows at -45
  // and 45 (cells -90 .. 0 and 0 .. 90). The target column at 45 spans
  // 0 .. 90, half of source columns 0 and 1.
  const std::vector<float> lon = {0, 90, 180, 270}, lat = {-45, 45};
  const std::vector<float> stored = {0, 10, 20, 30, 100, 110, 120, 130};
  const std::vector<float> tlon = {45, 135, 225, 315}, tlat = {-22.5f, 67.5f};
  Remapped r = remap(RemapMethod::conservative, lon, lat, stored, tlon, tlat);
  // Target rows: edges -90 (-67.5 lies nearer the pole than the row is
  // high), 22.5 and 90 (112.5 clipped).
  const double rad = 3.14159265358979323846 / 180;
  const double below = 0 - std::sin(-90 * rad);
  const double above = std::sin(22.5 * rad) - 0;
  const double row0 =
      (below * (45 * 0.0 + 45 * 10.0) + above * (45 * 100.0 + 45 * 110.0)) /
      (below * 90 + above * 90);
  EXPECT_EQ(r.out[0], static_cast<float>(row0));
  EXPECT_EQ(r.out[4], 105.0f);  // row 1 lies wholly in source row 1

  std::vector<float> holes = stored;
  holes[4] = MISSING;  // source (row 1, column 0)
  holes[5] = kNaN;     // and (row 1, column 1): row 1 of the target empty
  r.again(holes);
  EXPECT_EQ(r.out[0], 5.0f);
  EXPECT_EQ(r.out[4], MISSING);
  // Target row 0 keeps below / (below + above) of its area, 0.72.
  const double kept = below / (below + above);
  r.options.min_coverage = kept;
  r.again(holes);
  EXPECT_EQ(r.out[0], 5.0f);
  r.options.min_coverage = kept + 1e-6;
  r.again(holes);
  EXPECT_EQ(r.out[0], MISSING);
  r.options.min_coverage = 1;  // a whole cell, within rounding
  r.again(stored);
  EXPECT_EQ(r.out[4], 105.0f);
}

// The same bits from every layout of the same data, for both methods and
// for targets given from -180 and from north to south.
TEST(CellRemap, SameBitsInEveryLayout) {
  const std::vector<float> lon = ramp(144, 0, 2.5f);
  const std::vector<float> lat = ramp(72, -88.75f, 2.5f);
  const int nx = 144, ny = 72;
  std::vector<float> base = stored_field(lat, lon);
  for (int k = 0; k < 200; ++k)
    base[static_cast<size_t>(k * 37 % (nx * ny))] = MISSING;
  const auto cell = [&](int j, int i) {
    return base[static_cast<size_t>(j * nx + i)];
  };

  // From -180: columns 72 .. 143 first; with the seam column repeated; rows
  // from north to south.
  std::vector<float> west_lon, seam_lon, west, seam, north;
  for (int i = 0; i < nx; ++i)
    west_lon.push_back(lon[static_cast<size_t>((i + 72) % nx)] -
                       (i < 72 ? 360 : 0));
  seam_lon = west_lon;
  seam_lon.push_back(180);
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) west.push_back(cell(j, (i + 72) % nx));
    for (int i = 0; i <= nx; ++i) seam.push_back(cell(j, (i + 72) % nx));
    for (int i = 0; i < nx; ++i) north.push_back(cell(ny - 1 - j, i));
  }
  std::vector<float> north_lat(lat.rbegin(), lat.rend());

  const std::vector<float> tlon = centred_lon(0.5f), tlat = centred_lat(0.5f);
  for (RemapMethod method : {RemapMethod::conservative, RemapMethod::nearest}) {
    const std::vector<float> want =
        remap(method, lon, lat, base, tlon, tlat).out;
    EXPECT_TRUE(
        same_bits(remap(method, west_lon, lat, west, tlon, tlat).out, want));
    EXPECT_TRUE(
        same_bits(remap(method, seam_lon, lat, seam, tlon, tlat).out, want));
    EXPECT_TRUE(
        same_bits(remap(method, lon, north_lat, north, tlon, tlat).out, want));

    // A target from -180, north to south: the same cells, moved.
    std::vector<float> tw;
    for (float x : tlon) tw.push_back(x < 180 ? x : x - 360);
    std::vector<float> tn(tlat.rbegin(), tlat.rend());
    const std::vector<float> moved = remap(method, lon, lat, base, tw, tn).out;
    bool same = true;
    for (size_t m = 0; m < tlat.size(); ++m)
      for (size_t l = 0; l < tlon.size(); ++l) {
        const float a = moved[(tlat.size() - 1 - m) * tlon.size() + l];
        const float b = want[m * tlon.size() + l];
        same = same && std::memcmp(&a, &b, sizeof a) == 0;
      }
    EXPECT_TRUE(same);
  }
}

// Bounds equal to the edges of the coordinates give the same bits; bounds
// that overlap, leave two gaps, reach beyond a pole or come in the wrong
// number are refused with their line.
TEST(CellEdges, TakesAndChecksBounds) {
  const std::vector<float> lon = ramp(144, -180, 2.5f);    // from -180
  const std::vector<float> lat = ramp(72, 88.75f, -2.5f);  // north to south
  const std::vector<float> src = stored_field(lat, lon);
  GridBounds b;
  for (float x : lon) {
    b.lon.push_back(x + 1.25);  // either order
    b.lon.push_back(x - 1.25);
  }
  for (float y : lat) {
    b.lat.push_back(y + 1.25);
    b.lat.push_back(y - 1.25);
  }
  const std::vector<float> tlon = centred_lon(0.5f), tlat = centred_lat(0.5f);
  const std::vector<float> plain =
      remap(RemapMethod::conservative, lon, lat, src, tlon, tlat).out;
  EXPECT_TRUE(same_bits(
      remap(RemapMethod::conservative, lon, lat, src, tlon, tlat, 0, b).out,
      plain));

  GlobalGridPlan plan;
  ASSERT_EQ(plan_global_grid(lon, lat, tlon, tlat, plan), nullptr);
  const struct {
    const char* name;
    void (*spoil)(GridBounds&);
    const char* line;
  } cases[] = {
      {"overlap", [](GridBounds& g) { g.lon[10] += 1; },
       "Source longitude bounds should be monotone and contiguous"},
      {"two gaps",
       [](GridBounds& g) {
         g.lon[10] -= 0.5;
         g.lon[100] -= 0.5;
       },
       "Source longitude bounds should be monotone and contiguous"},
      {"latitude gap", [](GridBounds& g) { g.lat[9] += 0.5; },
       "Source latitude bounds should be monotone and contiguous"},
      {"empty cell", [](GridBounds& g) { g.lat[3] = g.lat[2]; },
       "Source latitude bounds should be monotone and contiguous"},
      {"beyond the pole", [](GridBounds& g) { g.lat[0] = 91; },
       "Source latitude bounds should lie within -90 and 90"},
      {"count", [](GridBounds& g) { g.lat.pop_back(); },
       "Source bounds should hold two values for each cell"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GridBounds spoilt = b;
    c.spoil(spoilt);
    CellRemap r;
    const char* fault = plan_cell_remap(plan, RemapMethod::conservative, lon,
                                        spoilt, tlon, {}, r);
    ASSERT_NE(fault, nullptr);
    EXPECT_STREQ(fault, c.line);
  }
  // One gap is the outside of a region; the target side has its own lines.
  GridBounds region = b;
  region.lon[10] -= 0.5;
  CellRemap r;
  EXPECT_EQ(plan_cell_remap(plan, RemapMethod::conservative, lon, region, tlon,
                            {}, r),
            nullptr);
  GridBounds target;
  target.lat = {-90, 0, 1, 90};
  GlobalGridPlan two;
  ASSERT_EQ(plan_global_grid(lon, lat, {0}, {-45, 45}, two), nullptr);
  EXPECT_STREQ(
      plan_cell_remap(two, RemapMethod::conservative, lon, {}, {0}, target, r),
      "Target latitude bounds should be monotone and contiguous");
}

// The outer edges of the outermost rows: at the pole when it lies nearer
// than a row's height (meshfit's 1.0 degree rows, -89.75 .. 89.25), half a
// row beyond otherwise (a band from 21.25 to 58.75 by 2.5).
TEST(CellEdges, OuterRowsReachThePoleOrStopHalfARowBeyond) {
  const struct {
    std::vector<float> lat;
    double south, north;
  } cases[] = {{ramp(180, -89.75f, 1), -90, 90},
               {ramp(16, 21.25f, 2.5f), 20, 60},
               {ramp(72, 88.75f, -2.5f), -90, 90}};
  for (const auto& c : cases) {
    GlobalGridPlan plan;
    const std::vector<float> lon = ramp(144, 0, 2.5f);
    ASSERT_EQ(plan_global_grid(lon, c.lat, lon, c.lat, plan), nullptr);
    GridCells cells;
    ASSERT_EQ(plan_source_cells(plan, lon, {}, cells), nullptr);
    EXPECT_EQ(cells.lat.lo.front(), c.south);
    EXPECT_EQ(cells.lat.hi.back(), c.north);
  }
}

// A target box whose columns, once in the plan's order, leave their gap in
// the middle (a box across the first source longitude) or at the wrap:
// every column spans half a step to either side, the outer ones too.
TEST(CellEdges, TargetBoxesAreRegionsWhereverTheirGapLies) {
  const std::vector<float> lon = ramp(144, 0, 2.5f);
  const std::vector<float> lat = ramp(72, -88.75f, 2.5f);
  const struct {
    const char* name;
    std::vector<float> target;
  } cases[] = {{"across 0", ramp(141, -30, 0.5f)},
               {"from 350", ramp(41, 350, 0.5f)},
               {"across 180", ramp(61, 150, 1)},
               {"within one column", ramp(4, 0.375f, 0.25f)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalGridPlan plan;
    ASSERT_EQ(plan_global_grid(lon, lat, c.target, {40, 50}, plan), nullptr);
    EXPECT_FALSE(widest_gap_closes(plan.target_lon));
    GridCells cells;
    ASSERT_EQ(plan_target_cells(plan, c.target, {}, cells), nullptr);
    const double half = (c.target[1] - c.target[0]) / 2.0;
    for (int k = 0; k < cells.lon.size(); ++k) {
      const double x = plan.target_lon[static_cast<std::size_t>(k)];
      EXPECT_EQ(cells.lon.lo[static_cast<std::size_t>(k)], x - half) << k;
      EXPECT_EQ(cells.lon.hi[static_cast<std::size_t>(k)], x + half) << k;
    }
  }
  // Global targets close the circle, from any first longitude.
  EXPECT_TRUE(widest_gap_closes(ramp(144, 0, 2.5f)));
  EXPECT_TRUE(widest_gap_closes({0, 120, 240}));
  EXPECT_FALSE(widest_gap_closes({0, 10}));
}

// Nearest: the value of the containing cell, copied; a point on an edge goes
// east (north); the wrap; a region's outside and its missing cells.
TEST(Nearest, CopiesTheContainingCell) {
  // Columns at 0, 90, 180, 270: edges at -45, 45, 135, 225, 315. Rows at
  // -45 and 45: edges at -90, 0, 90.
  const std::vector<float> lon = {0, 90, 180, 270}, lat = {-45, 45};
  const std::vector<float> codes = {1, 2, 3, 4, 5, 6, 7, MISSING};
  const std::vector<float> tlon = {44.9f, 45, 314.9f, 315, -45, 359},
                           tlat = {-90, 0, 90};
  const Remapped r = remap(RemapMethod::nearest, lon, lat, codes, tlon, tlat);
  const std::vector<float> want = {1, 2, 4,       1, 1, 1,   // the south pole
                                   5, 6, MISSING, 5, 5, 5,   // on the equator
                                   5, 6, MISSING, 5, 5, 5};  // the north pole
  EXPECT_EQ(r.out, want);

  // A region from 10 to 30 east (cells 5 .. 35): outside it nothing.
  const std::vector<float> rlon = {10, 20, 30};
  const std::vector<float> rcodes = {1, 2, 3, 4, 5, 6};
  const Remapped region =
      remap(RemapMethod::nearest, rlon, lat, rcodes, {4, 5, 35, 36, 200}, {10});
  const std::vector<float> inside = {MISSING, 4, 6, MISSING, MISSING};
  EXPECT_EQ(region.out, inside);
  // Columns at 0, 90 and 180 leave a gap of twice their step: global, as
  // the plan classifies them, so the cells close round the circle with an
  // edge at 270.
  const Remapped closed = remap(RemapMethod::nearest, {0, 90, 180}, lat,
                                {1, 2, 3, 4, 5, 6}, {269, 271}, {10});
  const std::vector<float> around = {6, 4};
  EXPECT_EQ(closed.out, around);
  // Conservative on the same region: a target (-80 .. 100 east, a single
  // row from pole to pole) partly outside it is the mean of the part
  // inside, one wholly outside missing.
  const Remapped mean =
      remap(RemapMethod::conservative, rlon, lat, rcodes, {0, 200}, {45});
  EXPECT_EQ(mean.out[0], 3.5f);
  EXPECT_EQ(mean.out[1], MISSING);
}

// meshfit on global source grids stored in other orders than the one that
// the wrap-around regridding takes: latitudes from north to south,
// longitudes from -180, the seam meridian stored twice, and the wrap-around
// cell of grids whose first longitude lies above 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "tests/support/fixture.h"

using fixture::File;
using fixture::Reader;
using fixture::TempDir;

namespace {

const std::string kTool = TOOL_PATH;

// A source grid as stored: its coordinates and the types of their variables.
struct Stored {
  const char* name;
  const char* res;
  std::vector<double> lat, lon;
  nc_type lat_type = NC_FLOAT;
  nc_type lon_type = NC_FLOAT;
};

constexpr long kRecords = 2;

// The value of stored cell (record t, row j, column i): no two cells alike,
// so that a cell taken from the wrong place shows, and one in 13 missing,
// so that the missing modes see holes in every layout.
double stored_value(long t, size_t j, size_t i) {
  if ((i * 7 + j * 3 + static_cast<size_t>(t)) % 13 == 0) return -999.0;
  return 100.0 * static_cast<double>(t) +
         std::sin(0.7 * static_cast<double>(j)) +
         0.01 * static_cast<double>((i * 37) % 1009);
}

// The indices of `values` in ascending order of `values`.
std::vector<size_t> ascending_order(const std::vector<float>& values) {
  std::vector<size_t> order(values.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return values[a] < values[b]; });
  return order;
}

// The same data written already in the regridding's order: latitudes
// ascending, longitudes brought into 0 .. 360 by one single-precision turn
// where they do not all lie there, sorted from the smallest, and a last
// column one turn east of the first dropped.
File reordered(const Stored& s) {
  std::vector<float> lat(s.lat.begin(), s.lat.end());
  std::vector<float> lon(s.lon.begin(), s.lon.end());
  const bool within = lon.front() >= 0 && lon.back() <= 360;
  if (!within && double{lon.back()} - lon.front() == 360) lon.pop_back();
  if (!within)
    for (float& x : lon) x = x < 0 ? x + 360.0f : x >= 360 ? x - 360.0f : x;
  const std::vector<size_t> rows = ascending_order(lat);
  const std::vector<size_t> columns = ascending_order(lon);
  std::vector<double> out_lat, out_lon, data;
  for (size_t j : rows) out_lat.push_back(lat[j]);
  for (size_t i : columns) out_lon.push_back(lon[i]);
  for (long t = 0; t < kRecords; ++t)
    for (size_t j : rows)
      for (size_t i : columns) data.push_back(stored_value(t, j, i));
  return fixture::monthly(out_lat, out_lon, kRecords, "tmp", data);
}

File as_stored(const Stored& s) {
  std::vector<double> data;
  for (long t = 0; t < kRecords; ++t)
    for (size_t j = 0; j < s.lat.size(); ++j)
      for (size_t i = 0; i < s.lon.size(); ++i)
        data.push_back(stored_value(t, j, i));
  File f = fixture::monthly(s.lat, s.lon, kRecords, "tmp", data);
  f.var("lat").type = s.lat_type;
  f.var("lon").type = s.lon_type;
  return f;
}

// The bytes of meshfit's output for `input`, after a run with `options`
// that must succeed.
std::string regridded(const TempDir& dir, const std::string& name,
                      const char* res, const File& input,
                      const std::vector<std::string>& options = {}) {
  const std::string in = dir.path(name + ".nc");
  const std::string out = dir.path(name + "_out.nc");
  fixture::write(in, input);
  std::vector<std::string> args = options;
  args.insert(args.end(), {res, in, "tmp", out});
  const auto r = fixture::run(kTool, args);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "Regridding " + in + "\n");
  return fixture::read_bytes(out);
}

// Latitudes 88.6 .. -88.6 at the cosines of 64 equally spaced angles, as
// the rows of a Gaussian grid lie unevenly.
std::vector<double> uneven_north_to_south() {
  std::vector<double> lat;
  for (int k = 0; k < 64; ++k)
    lat.push_back(88.6 * std::cos(M_PI * (k + 0.5) / 64));
  return lat;
}

}  // namespace

// A grid in any accepted layout gives, bit for bit, the output of the same
// data written already in the regridding's order, with every missing mode
// and without extrapolation too. A column stored twice at the seam holds
// values (and holes) of its own, which must not show.
TEST(MeshfitLayout, EveryLayoutGivesTheOutputOfItsReorderedData) {
  const std::vector<double> south_north = fixture::ramp(72, -88.75, 2.5);
  const std::vector<double> north_south = fixture::ramp(73, 90, -2.5);
  const Stored cases[] = {
      {"longitudes -180 .. 177.5", "0.5", south_north,
       fixture::ramp(144, -180, 2.5)},
      {"longitudes -180 .. 180, the seam stored twice", "1.0", south_north,
       fixture::ramp(145, -180, 2.5)},
      {"longitudes -179.75 .. 179.75 onto 0.5", "0.5",
       fixture::ramp(12, -82.5, 15), fixture::ramp(720, -179.75, 0.5)},
      {"longitudes -179.75 .. 179.75 onto 1.0", "1.0",
       fixture::ramp(12, -82.5, 15), fixture::ramp(720, -179.75, 0.5)},
      {"longitudes 1.25 .. 361.25, the seam stored twice", "1.0", south_north,
       fixture::ramp(145, 1.25, 2.5)},
      {"latitudes 90 .. -90", "0.5", north_south, fixture::ramp(144, 0, 2.5)},
      {"latitudes 90 .. -90 and longitudes -180 .. 177.5", "1.0", north_south,
       fixture::ramp(144, -180, 2.5)},
      {"int coordinates, both reversed", "1.0", fixture::ramp(19, 90, -10),
       fixture::ramp(36, -180, 10), NC_INT, NC_INT},
      {"double coordinates, uneven latitudes, longitudes -180 .. 177.1875",
       "0.5", uneven_north_to_south(), fixture::ramp(128, -180, 2.8125),
       NC_DOUBLE, NC_DOUBLE},
  };
  const std::vector<std::string> options[] = {
      {}, {"--missing=propagate"}, {"--missing=fill"}, {"--no-extrapolate"}};
  for (const Stored& c : cases) {
    for (const auto& o : options) {
      SCOPED_TRACE(std::string(c.name) + (o.empty() ? "" : " " + o[0]));
      TempDir dir;
      const std::string got = regridded(dir, "stored", c.res, as_stored(c), o);
      const std::string want =
          regridded(dir, "reordered", c.res, reordered(c), o);
      EXPECT_FALSE(got.empty());
      EXPECT_TRUE(got == want) << "the outputs differ";
    }
  }
}

// The wrap-around cell of longitudes 1.25 .. 358.75 runs from 358.75 to
// 361.25, where the first column is taken again: on a ramp whose value is
// its longitude, target 0.25 (360.25) is 0.4 of 358.75 and 0.6 of 1.25, and
// target 359.75 is 0.6 of 358.75 and 0.4 of 1.25 (the first column, not
// 361.25).
TEST(MeshfitLayout, WrapsAtTheFirstLongitudePlusATurn) {
  const struct {
    const char* res;
    long nlon;
    std::vector<std::pair<size_t, float>> want;  // column, value
  } cases[] = {
      {"0.5", 720, {{0, 144.25f}, {1, 72.75f}, {719, 215.75f}}},
      {"1.0", 360, {{0, 180.0f}, {1, 37.0f}, {359, 323.0f}}},
  };
  const std::vector<double> lon = fixture::ramp(144, 1.25, 2.5);
  std::vector<double> data;
  for (long t = 0; t < kRecords; ++t)
    for (int j = 0; j < 2; ++j) data.insert(data.end(), lon.begin(), lon.end());
  const File input = fixture::monthly({-60, 60}, lon, kRecords, "tmp", data);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.res);
    TempDir dir;
    regridded(dir, "in", c.res, input);
    const std::vector<float> got = Reader(dir.path("in_out.nc")).floats("tmp");
    ASSERT_EQ(got.size() % static_cast<size_t>(c.nlon), 0u);
    for (size_t row = 0; row < got.size() / static_cast<size_t>(c.nlon); ++row)
      for (const auto& [column, value] : c.want)
        ASSERT_EQ(got[row * static_cast<size_t>(c.nlon) + column], value)
            << "row " << row << " column " << column;
  }
}

namespace {

// The value of meridian k (longitude 2.5 k, k = 0 .. 143) in row j of
// record t, with holes next to the 0 meridian, the 180 meridian and the 30
// meridian (where the layouts below begin their rows and store their
// seams), runs of holes across each of them, a wholly missing row and a
// band of scattered holes.
double meridian_value(long t, size_t j, size_t k) {
  const struct {
    size_t row, first, last;  // meridians first .. last, across 0 circularly
  } holes[] = {{3, 142, 1},    {5, 71, 73}, {7, 11, 12},  {9, 0, 0},
               {11, 143, 143}, {13, 1, 1},  {15, 72, 72}, {17, 12, 12},
               {19, 0, 143},   {23, 140, 2}};
  for (const auto& h : holes) {
    const bool in = h.first <= h.last ? k >= h.first && k <= h.last
                                      : k >= h.first || k <= h.last;
    if (j == h.row && in) return -999.0;
  }
  if (j > 30 && j < 40 && (k * 5 + j + static_cast<size_t>(t)) % 7 == 0)
    return -999.0;
  return 10.0 * static_cast<double>(t) +
         std::cos(0.1 * static_cast<double>(j)) +
         0.001 * static_cast<double>((k * 37) % 1009);
}

// The same field stored from longitude `first` in `n` columns of 2.5
// degrees (145 with the seam stored twice).
File meridians_from(double first, long n) {
  const std::vector<double> lat = fixture::ramp(36, -87.5, 5);
  const std::vector<double> lon = fixture::ramp(n, first, 2.5);
  std::vector<double> data;
  for (long t = 0; t < kRecords; ++t)
    for (size_t j = 0; j < lat.size(); ++j)
      for (double x : lon) {
        const long k = std::lround(std::fmod(x + 720.0, 360.0) / 2.5) % 144;
        data.push_back(meridian_value(t, j, static_cast<size_t>(k)));
      }
  return fixture::monthly(lat, lon, kRecords, "tmp", data);
}

}  // namespace

// The same data in every layout gives the same bytes in every mode, also
// with holes next to the first, the last and the seam column and runs of
// holes across them, which the gap filling of --missing=fill fills from
// both sides in every layout (the ring of a global row has no ends).
TEST(MeshfitLayout, SameDataGivesTheSameOutputInEveryLayout) {
  const struct {
    const char* name;
    double first;
    long n;
  } layouts[] = {
      {"0 .. 360, the seam stored twice", 0, 145},
      {"-180 .. 177.5", -180, 144},
      {"-180 .. 180, the seam stored twice", -180, 145},
      {"30 .. 387.5", 30, 144},
      {"30 .. 390, the seam stored twice", 30, 145},
  };
  const std::vector<std::string> options[] = {
      {},
      {"--missing=propagate"},
      {"--missing=fill"},
      {"--missing=fill", "--no-extrapolate"}};
  for (const char* res : {"0.5", "1.0"}) {
    for (const auto& o : options) {
      TempDir dir;
      const std::string want =
          regridded(dir, "from_0", res, meridians_from(0, 144), o);
      ASSERT_FALSE(want.empty());
      for (const auto& l : layouts) {
        SCOPED_TRACE(std::string(l.name) + " " + res +
                     (o.empty() ? "" : " " + o[0]));
        EXPECT_TRUE(regridded(dir, "stored", res, meridians_from(l.first, l.n),
                              o) == want)
            << "the outputs differ";
      }
    }
  }
}

// meshfit run as a separate process on small fixtures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

#include "tests/support/fixture.h"

using fixture::File;
using fixture::Reader;
using fixture::TempDir;

namespace {

const std::string kTool = TOOL_PATH;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The target grid of one resolution.
struct Target {
  const char* res;
  std::vector<float> lon, lat;
};

Target target(const char* res) {
  Target t{res, {}, {}};
  const bool half = std::string(res) == "0.5";
  for (int i = 0; i < (half ? 720 : 360); ++i)
    t.lon.push_back(half ? 0.25f + 0.5f * static_cast<float>(i)
                         : static_cast<float>(i));
  for (int j = 0; j < (half ? 360 : 180); ++j)
    t.lat.push_back(half ? 0.5f * static_cast<float>(j) - 89.75f
                         : static_cast<float>(j) - 89.75f);
  return t;
}

// A 2 x 3 grid over three records whose time values are not 1..3. Row 0
// starts with -999, then 1: the blend of a missing cell.
File small_file() {
  std::vector<double> data;
  for (double t = 0; t < 3; ++t) {
    const std::vector<double> cells = {-999, 1, 5, 7, 7 + t, 8};
    data.insert(data.end(), cells.begin(), cells.end());
  }
  File f = fixture::monthly({0.25, 10.25}, {0, 2, 180}, 3, "tmp", data);
  f.var("time").values = {7, 3, 100};
  return f;
}

// The grid of the worked example: 144 longitudes 0, 2.5, ..., 357.5 and 72
// latitudes -88.75, ..., 88.75, with values that differ along both axes.
File example_file(long ntime) {
  std::vector<double> data;
  for (long t = 0; t < ntime; ++t)
    for (int j = 0; j < 72; ++j)
      for (int i = 0; i < 144; ++i)
        data.push_back(static_cast<double>(t) + 0.5 * j +
                       0.01 * ((i * 37) % 144));
  return fixture::monthly(fixture::ramp(72, -88.75, 2.5),
                          fixture::ramp(144, 0, 2.5), ntime, "tmp", data);
}

std::vector<float> as_floats(const std::vector<double>& v) {
  return std::vector<float>(v.begin(), v.end());
}

// The lower index k of the pair (k, k + 1) of `axis` that holds x, found by
// search; outside the axis the outermost pair.
size_t pair_below(const std::vector<float>& axis, float x) {
  size_t k = 0;
  while (k + 2 < axis.size() && x > axis[k + 1]) ++k;
  return k;
}

double lerp(double u, double w, double f) { return u + f * (w - u); }

// The value of `want` at target (x, y) computed independently in double
// precision: bilinear between the rows, and between the columns with the
// first column taken again one turn east of itself, right of the last one;
// a target left of the first column lies in that wrap-around cell, one turn
// further east (a single column pairs only with itself).
double reference(const std::vector<float>& lon, const std::vector<float>& lat,
                 const float* cells, float x, float y) {
  const size_t n = lon.size();
  const size_t k = pair_below(lat, y);
  const double fy = (double{y} - lat[k]) / (double{lat[k + 1]} - lat[k]);
  const double east = x < lon[0] ? double{x} + 360 : double{x};
  size_t p, q;
  double fx;
  if (n == 1 || east > lon[n - 1]) {
    p = n - 1, q = 0;
    fx = (east - lon[p]) / (double{lon[0]} + 360 - lon[p]);
  } else {
    p = pair_below(lon, x), q = p + 1;
    fx = (double{x} - lon[p]) / (double{lon[q]} - lon[p]);
  }
  const float* a = cells + k * n;
  const float* b = a + n;
  return lerp(lerp(a[p], a[q], fx), lerp(b[p], b[q], fx), fy);
}

// Every output cell of every record matches the reference within
// 1e-6 * (1 + |value|), about eight single-precision steps: the tool's result
// is the double-precision blend rounded once to single precision.
void expect_regridded(const File& in, const std::vector<float>& out,
                      const Target& t) {
  File copy = in;
  const std::vector<float> lat = as_floats(copy.var("lat").values);
  const std::vector<float> lon = as_floats(copy.var("lon").values);
  const std::vector<float> cells = as_floats(copy.var("tmp").values);
  const size_t src_cells = lat.size() * lon.size();
  const size_t dst_cells = t.lat.size() * t.lon.size();
  ASSERT_EQ(out.size() / dst_cells, cells.size() / src_cells);
  int wrong = 0;
  for (size_t r = 0; r < out.size() / dst_cells; ++r)
    for (size_t j = 0; j < t.lat.size(); ++j)
      for (size_t i = 0; i < t.lon.size(); ++i) {
        const double want = reference(lon, lat, cells.data() + r * src_cells,
                                      t.lon[i], t.lat[j]);
        const float got = out[r * dst_cells + j * t.lon.size() + i];
        if (std::abs(got - want) > 1e-6 * (1 + std::abs(want)) && ++wrong < 5)
          ADD_FAILURE() << "record " << r << " row " << j << " column " << i
                        << ": " << got << " instead of " << want;
      }
  EXPECT_EQ(wrong, 0);
}

}  // namespace

// Both resolutions: the layout, the target coordinates, "time" 1..n whatever
// the input's time values, no attributes on the data variable, the values.
TEST(Meshfit, LayoutCoordinatesAndValuesOfBothResolutions) {
  const struct {
    const char* res;
    long nlon, nlat;
    float last_lon, last_lat;
    int j, i;          // a target cell on source row 0, between columns 0 and 1
    float blend;       // its value: the missing value blended with 1
    const char* rows;  // the note's target rows south of 0.25, north of 10.25
  } cases[] = {
      // lon 0.75
      {"0.5", 720, 360, 359.75f, 89.75f, 180, 1, -624,
       "339 of 360 (180 south, 159 north)"},
      // lon 1, halfway
      {"1.0", 360, 180, 359, 89.25f, 90, 1, -499,
       "169 of 180 (90 south, 79 north)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.res);
    TempDir dir;
    const std::string in = dir.path("in.nc"), out = dir.path("out.nc");
    fixture::write(in, small_file());
    const std::string before = fixture::read_bytes(in);

    const auto r = fixture::run(kTool, {c.res, in, "tmp", out});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "Regridding " + in + "\n");
    // One -999.0 cell in each of the three records of 2 x 3 cells, and
    // the target rows beyond the two source rows: each note once.
    EXPECT_EQ(r.err,
              "meshfit: 3 of 18 source cells hold -999.0 and were blended "
              "with their neighbours; --missing=propagate or --missing=fill "
              "keeps them missing\nmeshfit: target rows extrapolated beyond "
              "the source's outermost latitudes 0.25 and 10.25 from its two "
              "outermost rows: " +
                  std::string(c.rows) +
                  "; --no-extrapolate leaves them missing\n");
    EXPECT_EQ(fixture::read_bytes(in), before);

    Reader nc(out);
    fixture::expect_monthly_layout(nc, c.nlat, c.nlon, 3, "tmp");
    EXPECT_EQ(nc.att_names("tmp"), std::vector<std::string>{});

    const Target t = target(c.res);
    EXPECT_EQ(nc.floats("lon"), t.lon);
    EXPECT_EQ(nc.floats("lat"), t.lat);
    EXPECT_EQ(t.lon.back(), c.last_lon);
    EXPECT_EQ(t.lat.back(), c.last_lat);

    const std::vector<float> got = nc.floats("tmp");
    expect_regridded(small_file(), got, t);
    for (int rec = 0; rec < 3; ++rec)
      EXPECT_EQ(got[static_cast<size_t>((rec * c.nlat + c.j) * c.nlon + c.i)],
                c.blend);
  }
}

// The example run: 144 longitudes, 72 latitudes, 24 records onto 0.5 degree.
TEST(Meshfit, WorkedExampleWrapsAroundAt360) {
  TempDir dir;
  const std::string in = dir.path("in.nc"), out = dir.path("out.nc");
  const File input = example_file(24);
  fixture::write(in, input);
  const auto r = fixture::run(kTool, {"0.5", in, "tmp", out});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "Regridding " + in + "\n");

  Reader nc(out);
  EXPECT_EQ(nc.dim("lat"), 360);
  EXPECT_EQ(nc.dim("lon"), 720);
  EXPECT_EQ(nc.dim("time"), 24);
  const std::vector<int> time = nc.ints("time");
  ASSERT_EQ(time.size(), 24u);
  for (int t = 0; t < 24; ++t) EXPECT_EQ(time[static_cast<size_t>(t)], t + 1);

  const Target t = target("0.5");
  const std::vector<float> got = nc.floats("tmp");
  expect_regridded(input, got, t);

  // The column at 359.75 is 0.1 of the source column at 357.5 and 0.9 of the
  // column at 0, each taken between its two source rows (same tolerance).
  File copy = input;
  const std::vector<float> lat = as_floats(copy.var("lat").values);
  const std::vector<float> cells = as_floats(copy.var("tmp").values);
  for (size_t rec = 0; rec < 24; rec += 23)
    for (size_t j = 0; j < 360; ++j) {
      const size_t k = pair_below(lat, t.lat[j]);
      const double fy = (double{t.lat[j]} - lat[k]) / 2.5;
      const float* a = cells.data() + (rec * 72 + k) * 144;
      auto column = [&](size_t i) { return lerp(a[i], a[i + 144], fy); };
      const double want = 0.1 * column(143) + 0.9 * column(0);
      EXPECT_NEAR(got[(rec * 360 + j) * 720 + 719], want,
                  1e-6 * (1 + std::abs(want)))
          << "record " << rec << " row " << j;
    }
}

// At 1.0 degree, target points that coincide with source points (every
// fifth longitude from 0, latitudes -88.75 + 5 m) reproduce the source
// values bit for bit.
TEST(Meshfit, OneDegreeReproducesSourcePointsExactly) {
  TempDir dir;
  const std::string in = dir.path("in.nc"), out = dir.path("out.nc");
  const File input = example_file(2);
  fixture::write(in, input);
  const auto r = fixture::run(kTool, {"1.0", in, "tmp", out});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<float> got = Reader(out).floats("tmp");
  expect_regridded(input, got, target("1.0"));
  File copy = input;
  const std::vector<float> cells = as_floats(copy.var("tmp").values);
  for (size_t rec = 0; rec < 2; ++rec)
    for (size_t m = 0; m < 36; ++m)
      for (size_t k = 0; k < 72; ++k)
        ASSERT_EQ(got[(rec * 180 + 1 + 5 * m) * 360 + 5 * k],
                  cells[(rec * 72 + 2 * m) * 144 + 2 * k])
            << "record " << rec << " source row " << 2 * m << " column "
            << 2 * k;
}

// Source grids at the limits that the tool still accepts.
TEST(Meshfit, AcceptedSourceGrids) {
  const struct {
    const char* name;
    std::vector<double> lat, lon;
  } cases[] = {
      // Targets left of 1.25 lie in the wrap-around cell.
      {"longitudes starting at 1.25",
       {-60, 0, 60},
       fixture::ramp(144, 1.25, 2.5)},
      {"a last longitude of exactly 360", {-60, 60}, {0, 100, 250, 360}},
      {"a single longitude", {-30, 30}, {90}},
      {"a single longitude at 360", {-30, 30}, {360}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<double> data;
    for (int t = 0; t < 2; ++t)
      for (size_t j = 0; j < c.lat.size(); ++j)
        for (size_t i = 0; i < c.lon.size(); ++i)
          data.push_back(10.0 * t + 3.0 * static_cast<double>(j) +
                         std::sin(static_cast<double>(i)));
    const File input = fixture::monthly(c.lat, c.lon, 2, "tmp", data);
    fixture::write(dir.path("in.nc"), input);
    const auto r = fixture::run(
        kTool, {"0.5", dir.path("in.nc"), "tmp", dir.path("out.nc")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    expect_regridded(input, Reader(dir.path("out.nc")).floats("tmp"),
                     target("0.5"));
  }
}

// Failures: each row is one way for a run to end early.
TEST(Meshfit, FailuresReportOneLineAndStatus) {
  struct Case {
    const char* name;
    std::function<void(File&)> change;  // of the good input, or nullptr
    std::vector<std::string> args;  // "@x" is the path of x in the directory
    int status;
    std::string out;         // expected standard output, or prefix before "..."
    bool cut_short = false;  // the input file loses its last bytes
    std::string err = "";    // expected standard error
  };
  auto coordinates = [](std::vector<double> lat, std::vector<double> lon) {
    return [=](File& f) {
      f = fixture::monthly(lat, lon, 2, "tmp",
                           std::vector<double>(2 * lat.size() * lon.size(), 1));
    };
  };
  auto retype = [](nc_type type) {
    return [=](File& f) {
      f.var("tmp").type = type;
      f.var("tmp").values.clear();  // text takes no numbers
    };
  };
  const std::vector<std::string> run = {"0.5", "@in.nc", "tmp", "@out.nc"};
  const std::string usage = "Usage: meshfit <res> <infile> <var> <outfile>\n";
  const std::string resolution = "Resolution should be one of 0.5 or 1.0\n";
  const std::string forms =
      "Target grid should be 0.5, 1.0, rNxM (such as r360x180), a resolution "
      "in degrees that divides 180 (such as 0.25), a grid description file "
      "or a netCDF file\n";
  auto written_otherwise = [](const std::string& text) {
    return "Resolution " + text +
           " names no grid as written: 0.5 and 1.0 are the tool's grids (1.0 "
           "with rows from -89.75), r360x180 the 1 degree grid with rows from "
           "-89.5\n";
  };
  const std::string regridding = "Regridding @in.nc\n";
  const Case cases[] = {
      {"three arguments", nullptr, {"0.5", "@in.nc", "tmp"}, 1, usage},
      {"five arguments",
       nullptr,
       {"0.5", "@in.nc", "tmp", "@out.nc", "x"},
       1,
       usage},
      {"resolution 0.50",
       nullptr,
       {"0.50", "@in.nc", "tmp", "@out.nc"},
       1,
       written_otherwise("0.50")},
      {"resolution 1",
       nullptr,
       {"1", "@in.nc", "tmp", "@out.nc"},
       1,
       written_otherwise("1")},
      {"resolution 1.00",
       nullptr,
       {"1.00", "@in.nc", "tmp", "@out.nc"},
       1,
       written_otherwise("1.00")},
      {"neither a grid name nor a file",
       nullptr,
       {"half", "@in.nc", "tmp", "@out.nc"},
       1,
       resolution},
      // Text that reads as a file name: a '/', or .txt, .nc or .grid at
      // its end.
      {"a path of no file",
       nullptr,
       {"@grids/europe", "@in.nc", "tmp", "@out.nc"},
       1,
       "Target grid file @grids/europe: no such file\n"},
      {"a .txt of no file",
       nullptr,
       {"europe.txt", "@in.nc", "tmp", "@out.nc"},
       1,
       "Target grid file europe.txt: no such file\n"},
      {"a .nc of no file",
       nullptr,
       {"obs.nc", "@in.nc", "tmp", "@out.nc"},
       1,
       "Target grid file obs.nc: no such file\n"},
      {"a .grid of no file",
       nullptr,
       {"box.grid", "@in.nc", "tmp", "@out.nc"},
       1,
       "Target grid file box.grid: no such file\n"},
      {"a directory, which exists",
       nullptr,
       {"@", "@in.nc", "tmp", "@out.nc"},
       1,
       resolution},
      {"a resolution that does not divide 180",
       nullptr,
       {"0.7", "@in.nc", "tmp", "@out.nc"},
       1,
       forms},
      {"rNxM without columns",
       nullptr,
       {"r0x10", "@in.nc", "tmp", "@out.nc"},
       1,
       forms},
      {"a file that is neither a description nor a netCDF file",
       nullptr,
       {"@notes.txt", "@in.nc", "tmp", "@out.nc"},
       1,
       forms},
      {"a description that is not taken",
       nullptr,
       {"@curvilinear.txt", "@in.nc", "tmp", "@out.nc"},
       1,
       "@curvilinear.txt: Grid description: gridtype should be lonlat or "
       "gaussian\n"},
      {"a description with too few values",
       nullptr,
       {"@short.txt", "@in.nc", "tmp", "@out.nc"},
       1,
       "@short.txt: Grid description: yvals holds 2 values, ysize 3\n"},
      {"a netCDF target without longitudes",
       nullptr,
       {"@nolon.nc", "@in.nc", "tmp", "@out.nc"},
       1,
       "Target file @nolon.nc: the longitude dimension lon has no "
       "coordinate values\n"},
      {"a netCDF target cut short",
       nullptr,
       {"@cut.nc", "@in.nc", "tmp", "@out.nc"},
       1,
       "File @cut.nc is shorter than its header says\n"},
      {"missing input",
       nullptr,
       {"0.5", "@none.nc", "tmp", "@out.nc"},
       3,
       "Regridding @none.nc\nFile @none.nc cannot be opened: no such file\n"},
      {"input without time variable",
       [](File& f) { f.vars.erase(f.vars.begin() + 2); }, run, 3,
       regridding + "File @in.nc has no variable \"time\"\n"},
      {"variable absent",
       nullptr,
       {"0.5", "@in.nc", "rain", "@out.nc"},
       3,
       regridding + "File @in.nc has no variable \"rain\"\n"},
      {"variable named time",
       nullptr,
       {"1.0", "@in.nc", "time", "@out.nc"},
       3,
       regridding + "..."},
      // Numbers of any type are read (formats_test.cpp); text is not.
      {"data stored as text", retype(NC_CHAR), run, 1,
       regridding + "Failed reading data\n", false,
       "@in.nc: variable \"tmp\" is stored as char, which holds no "
       "numbers\n"},
      {"output is the input",
       nullptr,
       {"0.5", "@in.nc", "tmp", "@in.nc"},
       1,
       "Refusing to overwrite input file @in.nc\n"},
      {"output is a link to the input",
       nullptr,
       {"0.5", "@in.nc", "tmp", "@link.nc"},
       1,
       "Refusing to overwrite input file @link.nc\n"},
      {"output in a missing directory",
       nullptr,
       {"0.5", "@in.nc", "tmp", "@no/such/out.nc"},
       1,
       "Couldn't create file @no/such/out.nc\n"},
      {"input cut short", nullptr, run, 1,
       "File @in.nc is shorter than its header says\n", true},
      {"grid too large for the containers",
       [](File& f) {
         // Declared dimensions with no records: a tiny file.
         f = fixture::monthly({}, {}, 0, "tmp", {});
         f.dims[0].second = 50000;
         f.dims[1].second = 50000;
       },
       run, 1, regridding + "Grid too large: 50000 x 50000 cells\n"},
      {"one latitude", coordinates({0}, {0, 120, 240}), run, 1,
       regridding + "Input has fewer than two latitudes\n"},
      {"no longitudes",
       [](File& f) {
         // A fixed dimension cannot be empty, the record dimension can.
         f = fixture::monthly({-45, 45}, {}, 0, "tmp", {});
         f.dims = {{"lat", 2}, {"lon", File::UNLIMITED}, {"time", 2}};
         f.var("tmp").dims = {"lon", "lat", "time"};
       },
       run, 1, regridding + "Input has no longitudes\n"},
      {"latitudes in no order", coordinates({-45, 45, 0}, {0, 120}), run, 1,
       regridding + "Latitudes should be finite and strictly ascending\n"},
      {"equal latitudes", coordinates({-45, 0, 0}, {0, 120}), run, 1,
       regridding + "Latitudes should be finite and strictly ascending\n"},
      {"not-a-number latitude", coordinates({-45, kNaN, 45}, {0, 120}), run, 1,
       regridding + "Latitudes should be finite and strictly ascending\n"},
      {"infinite latitude",
       [](File& f) {
         f = fixture::monthly({-kInf, 45}, {0, 120}, 2, "tmp",
                              std::vector<double>(8, 1));
         f.var("lat").type = NC_DOUBLE;  // a float variable cannot take it
       },
       run, 1,
       regridding + "Latitudes should be finite and strictly ascending\n"},
      {"descending longitudes", coordinates({-45, 45}, {240, 120, 0}), run, 1,
       regridding + "Longitudes should be strictly ascending\n"},
      {"not-a-number longitude", coordinates({-45, 45}, {0, kNaN, 240}), run, 1,
       regridding + "Longitudes should be strictly ascending\n"},
      {"a single not-a-number longitude", coordinates({-45, 45}, {kNaN}), run,
       1, regridding + "Longitudes should be strictly ascending\n"},
      {"longitudes spanning more than 360 degrees",
       coordinates({-45, 45}, {0, 180, 360.5}), run, 1,
       regridding + "Longitudes should span at most 360 degrees\n"},
      {"longitudes from -180 spanning more than 360 degrees",
       coordinates({-45, 45}, {-180, 0, 180.5}), run, 1,
       regridding + "Longitudes should span at most 360 degrees\n"},
      {"an infinite longitude",
       [](File& f) {
         f = fixture::monthly({-45, 45}, {0, kInf}, 2, "tmp",
                              std::vector<double>(8, 1));
         f.var("lon").type = NC_DOUBLE;  // a float variable cannot take it
       },
       run, 1, regridding + "Longitudes should span at most 360 degrees\n"},
      // -0.1 + 360 rounds to the single-precision value of 359.9.
      {"two longitudes that are one once brought into 0 .. 360",
       coordinates({-45, 45}, {-0.1, 100, 359.9}), run, 1,
       regridding + "Longitudes should be strictly ascending\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    File input = small_file();
    if (c.change) c.change(input);
    fixture::write(dir.path("in.nc"), input);
    if (c.cut_short) fixture::cut_short(dir.path("in.nc"), 10);
    ASSERT_EQ(symlink(dir.path("in.nc").c_str(), dir.path("link.nc").c_str()),
              0);
    // Target files that are not taken.
    std::ofstream(dir.path("notes.txt")) << "lon = 0 .. 360\n";
    std::ofstream(dir.path("curvilinear.txt"))
        << "gridtype = curvilinear\nxsize = 2\nysize = 2\n";
    std::ofstream(dir.path("short.txt"))
        << "gridtype = lonlat\nxsize = 2\nysize = 3\nxvals = 0 10\n"
           "yvals = 0\n  10 # a value short\n";
    File nolon = small_file();
    nolon.vars.erase(nolon.vars.begin() + 1);
    fixture::write(dir.path("nolon.nc"), nolon);
    fixture::write(dir.path("cut.nc"), small_file());
    fixture::cut_short(dir.path("cut.nc"), 10);
    const std::string before = fixture::read_bytes(dir.path("in.nc"));
    const auto r = fixture::run(kTool, dir.expand(c.args));
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (fixture::expect_output(r.out, dir.expand(c.out))) {
      EXPECT_EQ(r.err, dir.expand(c.err));
    }
    // The input is never changed, and a failed run leaves no output.
    EXPECT_EQ(fixture::read_bytes(dir.path("in.nc")), before);
    EXPECT_FALSE(fixture::exists(dir.path("out.nc")));
  }
}

// A grid that fits the containers but not in memory ends with one line. The
// input holds one record of 20000 x 20000 cells without writing them (no
// fill), so the file is sparse.
TEST(Meshfit, FailedAllocationIsOneLine) {
  if (fixture::ADDRESS_SANITIZER)
    GTEST_SKIP() << "an address-space limit does not fit a sanitizer build";
  TempDir dir;
  const std::string in = dir.path("in.nc");
  const size_t n = 20000;
  int id = -1, old_mode = 0, lat_dim, lon_dim, time_dim, lat, lon, time, tmp;
  ASSERT_EQ(nc_create(in.c_str(), NC_CLOBBER, &id), NC_NOERR);
  ASSERT_EQ(nc_set_fill(id, NC_NOFILL, &old_mode), NC_NOERR);
  ASSERT_EQ(nc_def_dim(id, "lat", n, &lat_dim), NC_NOERR);
  ASSERT_EQ(nc_def_dim(id, "lon", n, &lon_dim), NC_NOERR);
  ASSERT_EQ(nc_def_dim(id, "time", NC_UNLIMITED, &time_dim), NC_NOERR);
  ASSERT_EQ(nc_def_var(id, "lat", NC_FLOAT, 1, &lat_dim, &lat), NC_NOERR);
  ASSERT_EQ(nc_def_var(id, "lon", NC_FLOAT, 1, &lon_dim, &lon), NC_NOERR);
  ASSERT_EQ(nc_def_var(id, "time", NC_INT, 1, &time_dim, &time), NC_NOERR);
  const int dims[] = {time_dim, lat_dim, lon_dim};
  ASSERT_EQ(nc_def_var(id, "tmp", NC_FLOAT, 3, dims, &tmp), NC_NOERR);
  ASSERT_EQ(nc_enddef(id), NC_NOERR);
  std::vector<float> axis(n);
  for (size_t k = 0; k < n; ++k) axis[k] = 0.01f * static_cast<float>(k);
  ASSERT_EQ(nc_put_var_float(id, lat, axis.data()), NC_NOERR);
  ASSERT_EQ(nc_put_var_float(id, lon, axis.data()), NC_NOERR);
  const size_t first = 0;
  const int one = 1;
  ASSERT_EQ(nc_put_var1_int(id, time, &first, &one), NC_NOERR);
  ASSERT_EQ(nc_close(id), NC_NOERR);

  const auto r = fixture::run(kTool, {"0.5", in, "tmp", dir.path("out.nc")},
                              rlim_t{1} << 30);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.out, "Regridding " + in + "\nOut of memory\n");
}

// Fields with levels or without time: a variable over (lat, lon), over
// (depth, lat, lon) and over (time, plev, lat, lon). Each level of each
// record must come out of meshfit and anomfold with the bits that the tool
// gives for the same values in the layout (the level's records as a
// series over (time, lat, lon)), in every mode and method; the output is
// over the input's dimensions, in its order, with the level's coordinate
// variable; capfield clamps every level in place. Other shapes keep their
// refusals.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/fixture.h"

using fixture::File;
using fixture::Reader;
using fixture::TempDir;
using names = std::vector<std::string>;

namespace {

const std::string kAnomfold = ANOMFOLD_PATH;
const std::string kMeshfit = MESHFIT_PATH;
const std::string kCapfield = CAPFIELD_PATH;

// 4 rows by 8 columns.
const std::vector<double> kLat = {-67.5, -22.5, 22.5, 67.5};
const std::vector<double> kLon = fixture::ramp(8, 0, 45);
constexpr long kCells = 32;
const std::vector<double> kPlev = {100000, 85000, 50000};

// The value of cell `cell` of level `level` of record `record`: a smooth
// field that differs by level and record, -999.0 in a block of cells that
// grows with the level (the ground under the lower pressures, the sea
// floor) and in one cell of record 1.
double value(long record, long level, long cell) {
  if ((cell % 8 < 2 + level && cell / 8 == 1) ||
      (record == 1 && cell == 27 - level))
    return -999.0;
  const double i = static_cast<double>(cell % 8);
  const double j = static_cast<double>(cell / 8);
  return 280.0 - 6.5 * static_cast<double>(level) + 3.0 * std::sin(0.8 * i) +
         2.0 * j + 0.25 * static_cast<double>(record) + 0.125 * i * j;
}

// Every value of a variable over (records, levels, cells), as stored.
std::vector<double> values(long records, long levels) {
  std::vector<double> v;
  for (long t = 0; t < records; ++t)
    for (long l = 0; l < levels; ++l)
      for (long c = 0; c < kCells; ++c) v.push_back(value(t, l, c));
  return v;
}

// The records of level `level` as a series in the layout.
File layout_of_level(long records, long level) {
  std::vector<double> v;
  for (long t = 0; t < records; ++t)
    for (long c = 0; c < kCells; ++c) v.push_back(value(t, level, c));
  return fixture::monthly(kLat, kLon, records, "ta", v);
}

// "ta" over (time, <level>, lat, lon), or without time where `records` is
// 0 (then one record's values), or without a level where `level` is empty,
// with the coordinate variable of the level (double); the other variables
// are the layout's.
File layered(long records, const std::string& level, long levels) {
  File f = fixture::monthly(kLat, kLon, std::max(records, 1L), "ta",
                            values(std::max(records, 1L), levels));
  names dims = {"lat", "lon"};
  if (!level.empty()) dims.insert(dims.begin(), level);
  if (records > 0) dims.insert(dims.begin(), "time");
  f.var("ta").dims = dims;
  if (!level.empty()) {
    f.dims.push_back({level, levels});
    const std::vector<double> values(kPlev.begin(), kPlev.begin() + levels);
    f.vars.insert(f.vars.begin() + 3, {level, NC_DOUBLE, {level}, values});
  }
  if (records == 0) {
    f.dims.erase(f.dims.begin() + 2);
    f.vars.erase(f.vars.begin() + 2);
  }
  return f;
}

// Adds the text attribute `att` = `text` to `var` of a written file.
void label(const std::string& path, const char* var, const char* att,
           const std::string& text) {
  int id = -1;
  int varid = -1;
  ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &id), NC_NOERR);
  ASSERT_EQ(nc_redef(id), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(id, var, &varid), NC_NOERR);
  ASSERT_EQ(nc_put_att_text(id, varid, att, text.size(), text.data()),
            NC_NOERR);
  ASSERT_EQ(nc_close(id), NC_NOERR);
}

// The level's attributes, among them a bounds attribute of a variable that
// the output does not have.
void label_levels(const std::string& path, const char* level) {
  label(path, level, "units", "Pa");
  label(path, level, "positive", "down");
  label(path, level, "bounds", "plev_bnds");
}

// The n floats of field `field` of a variable read whole.
std::vector<float> slice(const std::vector<float>& all, long field, long n) {
  return std::vector<float>(all.begin() + field * n,
                            all.begin() + (field + 1) * n);
}

std::vector<std::uint32_t> bits_of(const std::vector<float>& v) {
  std::vector<std::uint32_t> b;
  for (float x : v) b.push_back(fixture::bits(x));
  return b;
}

void run_ok(const std::string& tool, const std::vector<std::string>& args) {
  const fixture::Result r = fixture::run(tool, args);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
}

// meshfit's options of each mode and method, and a target of several bands
// of rows (band_rows.h).
const std::vector<std::vector<std::string>> kMeshfitRuns = {
    {"1.0"},
    {"--missing=propagate", "1.0"},
    {"--missing=fill", "1.0"},
    {"--no-extrapolate", "1.0"},
    {"--method=conservative", "1.0"},
    {"--method=nearest", "1.0"},
    {"--missing=propagate", "r1440x720"},
};

std::vector<std::string> with(std::vector<std::string> options,
                              const std::vector<std::string>& files) {
  options.insert(options.end(), files.begin(), files.end());
  return options;
}

}  // namespace

// Each shape through each mode and method: the fields of the output, in
// the source's order, are the bits of the layout's records.
TEST(Levels, MeshfitRegridsEveryLevelOfEveryRecordAsTheLayout) {
  const struct {
    const char* name;
    long records;  // 0: no time
    const char* level;
    long levels;
    names dims;  // of the output's data variable
    names vars;  // of the output
  } shapes[] = {
      {"(lat, lon)", 0, "", 1, {"lat", "lon"}, {"lat", "lon", "ta"}},
      {"(depth, lat, lon)",
       0,
       "depth",
       3,
       {"depth", "lat", "lon"},
       {"lat", "lon", "depth", "ta"}},
      {"(time, plev, lat, lon)",
       2,
       "plev",
       3,
       {"time", "plev", "lat", "lon"},
       {"lat", "lon", "time", "plev", "ta"}},
  };
  for (const auto& s : shapes) {
    SCOPED_TRACE(s.name);
    TempDir dir;
    const std::string in = dir.path("in.nc");
    fixture::write(in, layered(s.records, s.level, s.levels));
    if (*s.level != '\0') label_levels(in, s.level);
    const long records = std::max(s.records, 1L);
    // The layout's series of each level; without time, the levels as the
    // records of one series.
    std::vector<std::string> layouts;
    if (s.records > 0) {
      for (long l = 0; l < s.levels; ++l) {
        layouts.push_back(dir.path("level" + std::to_string(l) + ".nc"));
        fixture::write(layouts.back(), layout_of_level(records, l));
      }
    } else {
      layouts.push_back(dir.path("levels.nc"));
      fixture::write(
          layouts.back(),
          fixture::monthly(kLat, kLon, s.levels, "ta", values(1, s.levels)));
    }
    for (const auto& options : kMeshfitRuns) {
      SCOPED_TRACE(options.front());
      const std::string out = dir.path("out.nc");
      const fixture::Result r =
          fixture::run(kMeshfit, with(options, {in, "ta", out}));
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(r.out, "Regridding " + in + "\n");
      const Reader nc(out);
      EXPECT_EQ(nc.format(), NC_FORMAT_CLASSIC);
      EXPECT_EQ(nc.var_names(), s.vars);
      EXPECT_EQ(nc.var_dims("ta"), s.dims);
      if (s.records > 0) {
        EXPECT_TRUE(nc.unlimited("time"));
        EXPECT_EQ(nc.ints("time"), (std::vector<int>{1, 2}));
      }
      if (*s.level != '\0') {
        EXPECT_FALSE(nc.unlimited(s.level));
        EXPECT_EQ(nc.type(s.level), NC_DOUBLE);
        EXPECT_EQ(nc.att_names(s.level), (names{"units", "positive"}));
        EXPECT_EQ(nc.text(s.level, "units"), "Pa");
        const std::vector<float> levels = nc.floats(s.level);
        EXPECT_EQ(levels, std::vector<float>(kPlev.begin(), kPlev.end()));
      }
      const std::vector<float> all = nc.floats("ta");
      const long n = nc.dim("lat") * nc.dim("lon");
      ASSERT_EQ(static_cast<long>(all.size()), records * s.levels * n);
      for (std::size_t k = 0; k < layouts.size(); ++k) {
        const std::string ref = dir.path("ref.nc");
        run_ok(kMeshfit, with(options, {layouts[k], "ta", ref}));
        const std::vector<float> want = Reader(ref).floats("ta");
        const long ref_records = static_cast<long>(want.size()) / n;
        for (long t = 0; t < ref_records; ++t) {
          // Record t of level k's series; without time, level t.
          const long field =
              s.records > 0 ? t * s.levels + static_cast<long>(k) : t;
          EXPECT_EQ(bits_of(slice(all, field, n)), bits_of(slice(want, t, n)))
              << "field " << field;
        }
      }
    }
  }
}

// What the output keeps: --keep-time keeps the time axis of a series with
// levels and is refused for a field without time; --keep-attributes keeps
// the attributes of either.
TEST(Levels, MeshfitKeepsTimeOnlyWhereTheSourceHasIt) {
  TempDir dir;
  const std::string series = dir.path("series.nc");
  File f = layered(2, "plev", 3);
  f.var("time").type = NC_DOUBLE;
  f.var("time").values = {15.5, 45};
  fixture::write(series, f);
  label(series, "time", "units", "days since 2001-01-01");
  label(series, "ta", "units", "K");
  const std::string atlas = dir.path("atlas.nc");
  fixture::write(atlas, layered(0, "depth", 3));
  label(atlas, "ta", "units", "degC");

  const std::string out = dir.path("out.nc");
  run_ok(kMeshfit,
         {"--keep-time", "--keep-attributes", "1.0", series, "ta", out});
  {
    const Reader nc(out);
    EXPECT_EQ(nc.type("time"), NC_DOUBLE);
    EXPECT_EQ(nc.text("time", "units"), "days since 2001-01-01");
    EXPECT_EQ(nc.floats("time"), (std::vector<float>{15.5f, 45.0f}));
    EXPECT_EQ(nc.text("ta", "units"), "K");
    EXPECT_EQ(nc.var_dims("ta"), (names{"time", "plev", "lat", "lon"}));
  }
  run_ok(kMeshfit, {"--keep-attributes", "1.0", atlas, "ta", out});
  EXPECT_EQ(Reader(out).text("ta", "units"), "degC");

  const std::string refused = dir.path("refused.nc");
  const fixture::Result r =
      fixture::run(kMeshfit, {"--keep-time", "1.0", atlas, "ta", refused});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Regridding " + atlas + "\nVariable \"ta\" of " + atlas +
                       " has no time dimension: --keep-time has no time "
                       "axis to keep\n");
  EXPECT_EQ(fixture::entries(dir.dir),
            (names{"atlas.nc", "out.nc", "series.nc"}));
}

// Each level of a series with levels gets its own twelve months of the
// base: the bits of anomfold on the level's series in the layout, by year
// (with an incomplete last year) and --by-date, in each fold.
TEST(Levels, AnomfoldFoldsEachLevelWithItsOwnBase) {
  TempDir dir;
  constexpr long kLevels = 3;
  const auto dated = [](File f, long records) {
    f.var("time").type = NC_DOUBLE;
    f.var("time").values = fixture::ramp(records, 15, 30.4375);
    return f;
  };
  const std::string base = dir.path("base.nc");
  const std::string anom = dir.path("anom.nc");
  fixture::write(base, dated(layered(12, "plev", kLevels), 12));
  fixture::write(anom, dated(layered(30, "plev", kLevels), 30));
  for (const std::string& path : {base, anom}) {
    label_levels(path, "plev");
    label(path, "time", "units", "days since 2001-01-01");
  }
  for (long l = 0; l < kLevels; ++l) {
    const std::string n = std::to_string(l);
    fixture::write(dir.path("base" + n + ".nc"),
                   dated(layout_of_level(12, l), 12));
    fixture::write(dir.path("anom" + n + ".nc"),
                   dated(layout_of_level(30, l), 30));
    label(dir.path("base" + n + ".nc"), "time", "units",
          "days since 2001-01-01");
    label(dir.path("anom" + n + ".nc"), "time", "units",
          "days since 2001-01-01");
  }
  for (const names& options :
       {names{}, names{"--by-date"}, names{"--subtract"}, names{"--divide"}}) {
    SCOPED_TRACE(options.empty() ? "add" : options.front());
    const std::string out = dir.path("out.nc");
    const fixture::Result r =
        fixture::run(kAnomfold, with(options, {base, anom, "ta", out}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "Applying anomalies for ta\n");
    // Once, not once a level.
    EXPECT_EQ(r.err, options == names{"--by-date"}
                         ? ""
                         : "Note: anomaly file " + anom +
                               " holds 30 records; records 24 to 29 form no "
                               "complete year and are written as -999.0; "
                               "--by-date adds them by the months of their "
                               "dates\n");
    const Reader nc(out);
    EXPECT_EQ(nc.var_names(), (names{"lat", "lon", "time", "plev", "ta"}));
    EXPECT_EQ(nc.var_dims("ta"), (names{"time", "plev", "lat", "lon"}));
    EXPECT_EQ(nc.att_names("plev"), (names{"units", "positive"}));
    const std::vector<float> all = nc.floats("ta");
    ASSERT_EQ(all.size(), static_cast<std::size_t>(30 * kLevels * kCells));
    for (long l = 0; l < kLevels; ++l) {
      const std::string n = std::to_string(l);
      const std::string ref = dir.path("ref.nc");
      const fixture::Result rr = fixture::run(
          kAnomfold, with(options, {dir.path("base" + n + ".nc"),
                                    dir.path("anom" + n + ".nc"), "ta", ref}));
      ASSERT_EQ(rr.status, 0) << rr.out;
      const std::vector<float> want = Reader(ref).floats("ta");
      for (long t = 0; t < 30; ++t)
        EXPECT_EQ(bits_of(slice(all, t * kLevels + l, kCells)),
                  bits_of(slice(want, t, kCells)))
            << "record " << t << ", level " << l;
    }
  }
}

// A base whose levels are not the anomalies': refused with one line that
// names both files, before anything is read.
TEST(Levels, AnomfoldRefusesABaseOfOtherLevels) {
  const struct {
    const char* name;
    File base;
    std::string out;  // after "@" is expanded; "": no "Applying" line
  } cases[] = {
      {"fewer levels", layered(12, "plev", 2),
       "Applying anomalies for ta\nBase file @base.nc and anomaly file "
       "@anom.nc have different levels of ta: 2 (plev) and 3 (plev)\n"},
      {"no levels", layered(12, "", 1),
       "Applying anomalies for ta\nBase file @base.nc and anomaly file "
       "@anom.nc have different levels of ta: none and 3 (plev)\n"},
      {"other level values",
       [] {
         File f = layered(12, "plev", 3);
         f.var("plev").values[1] = 70000;
         return f;
       }(),
       "Base file @base.nc and anomaly file @anom.nc have different plev "
       "values (70000 and 85000 at index 1)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fixture::write(dir.path("base.nc"), c.base);
    fixture::write(dir.path("anom.nc"), layered(24, "plev", 3));
    const fixture::Result r = fixture::run(
        kAnomfold, dir.expand(names{"@base.nc", "@anom.nc", "ta", "@out.nc"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, dir.expand(c.out));
    EXPECT_EQ(fixture::entries(dir.dir), (names{"anom.nc", "base.nc"}));
  }
}

// capfield clamps every cell of every level, sparing -999.0 and a declared
// missing value; the file is byte for byte the one written with the clamped
// values.
TEST(Levels, CapfieldClampsFieldsOfTwoToFourDimensions) {
  const struct {
    const char* name;
    File file;
    nc_type type;
  } cases[] = {
      {"(lat, lon)", layered(0, "", 1), NC_FLOAT},
      {"(depth, lat, lon) of doubles", layered(0, "depth", 3), NC_DOUBLE},
      {"(time, plev, lat, lon)", layered(2, "plev", 3), NC_FLOAT},
  };
  constexpr double kFill = 1e20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    File f = c.file;
    f.var("ta").type = c.type;
    // A declared missing value in the last cell of every field, which the
    // clamp must spare.
    std::vector<double>& v = f.var("ta").values;
    for (std::size_t k = kCells - 1; k < v.size(); k += kCells) v[k] = kFill;
    File want = f;
    for (double& x : want.var("ta").values)
      if (x != -999.0 && x != kFill) x = std::min(x, 283.0);
    ASSERT_NE(want.var("ta").values, v);
    fixture::write(dir.path("f.nc"), f);
    fixture::write(dir.path("want.nc"), want);
    for (const char* name : {"f.nc", "want.nc"}) {
      int id = -1, varid = -1;
      ASSERT_EQ(nc_open(dir.path(name).c_str(), NC_WRITE, &id), NC_NOERR);
      ASSERT_EQ(nc_redef(id), NC_NOERR);
      ASSERT_EQ(nc_inq_varid(id, "ta", &varid), NC_NOERR);
      ASSERT_EQ(nc_put_att_double(id, varid, "_FillValue", c.type, 1, &kFill),
                NC_NOERR);
      ASSERT_EQ(nc_close(id), NC_NOERR);
    }
    const fixture::Result r =
        fixture::run(kCapfield, {dir.path("f.nc"), "ta", "max", "283"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fixture::read_bytes(dir.path("f.nc")) ==
                fixture::read_bytes(dir.path("want.nc")));
  }
}

// The shapes that stay refused, with their lines: five dimensions, four
// whose first is not time (meshfit), and two (anomfold, by position).
TEST(Levels, OtherShapesKeepTheirRefusals) {
  const auto five = [] {
    File f = layered(2, "plev", 1);
    f.dims.push_back({"member", 1});
    f.var("ta").dims = {"time", "member", "plev", "lat", "lon"};
    return f;
  };
  const auto member_plev = [] {
    File f = layered(0, "plev", 1);
    f.dims.push_back({"member", 1});
    f.var("ta").dims = {"member", "plev", "lat", "lon"};
    return f;
  };
  const std::string dims = "Variable \"ta\" of @in.nc has the dimensions (";
  const std::string read = "); the tools read (time, lat, lon)\n";
  const struct {
    const char* name;
    const std::string& tool;
    File file;
    names args;
    std::string out;
  } cases[] = {
      {"meshfit, five dimensions", kMeshfit, five(),
       names{"1.0", "@in.nc", "ta", "@out.nc"},
       "Regridding @in.nc\n" + dims + "time, member, plev, lat, lon" + read},
      {"meshfit, four without time", kMeshfit, member_plev(),
       names{"1.0", "@in.nc", "ta", "@out.nc"},
       "Regridding @in.nc\n" + dims + "member, plev, lat, lon" + read},
      {"anomfold, five dimensions", kAnomfold, five(),
       names{"@in.nc", "@in.nc", "ta", "@out.nc"},
       "Applying anomalies for ta\n" + dims + "time, member, plev, lat, lon" +
           read},
      {"anomfold, two dimensions", kAnomfold, layered(0, "", 1),
       names{"@in.nc", "@in.nc", "ta", "@out.nc"},
       "Applying anomalies for ta\nFile @in.nc has no dimension \"time\"\n"},
      {"capfield, five dimensions", kCapfield, five(),
       names{"@in.nc", "ta", "max", "0"},
       "Variable tahas wrong number of dimensions (should be 3)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fixture::write(dir.path("in.nc"), c.file);
    const std::string before = fixture::read_bytes(dir.path("in.nc"));
    const fixture::Result r = fixture::run(c.tool, dir.expand(c.args));
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, dir.expand(c.out));
    EXPECT_EQ(fixture::entries(dir.dir), names{"in.nc"});
    EXPECT_TRUE(fixture::read_bytes(dir.path("in.nc")) == before);
  }
}

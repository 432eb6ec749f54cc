// anomfold run as a separate process on small fixtures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "tests/support/fixture.h"

using fixture::File;
using fixture::Reader;
using fixture::TempDir;

namespace {

const std::string kTool = TOOL_PATH;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The grid of both inputs. The base's coordinates lie within the tolerance
// of 1e-4 degrees of the anomaly file's, which the output carries.
const std::vector<double> kAnomLat = {-45.5, 44.5}, kAnomLon = {10, 130, 250};
const std::vector<double> kBaseLat = {-45.5 + 4e-5, 44.5},
                          kBaseLon = {10, 130 - 8e-5, 250};

// A 2 x 3 grid: base month m holds 100 m + cell, with -999 and NaN cells.
File base_file(long months = 12) {
  std::vector<double> data;
  for (long m = 0; m < months; ++m)
    for (int k = 0; k < 6; ++k)
      data.push_back(100.0 * static_cast<double>(m) + k);
  // Month 0 carries the worked example in its first four cells.
  data[0] = -999.0;
  data[1] = 2.5;
  data[2] = 10.0;
  data[3] = 4.0;
  data[5] = kNaN;
  return fixture::monthly(kBaseLat, kBaseLon, months, "tmp", data);
}

// ntime records over a 2 x 3 grid: record t holds 0.25 t + 0.5 cell.
File anom_file(long ntime) {
  std::vector<double> data;
  for (long t = 0; t < ntime; ++t)
    for (int k = 0; k < 6; ++k)
      data.push_back(0.25 * static_cast<double>(t) + 0.5 * k);
  if (ntime > 0) {
    data[0] = 1.0;
    data[1] = -999.0;
    data[2] = -0.5;
    data[3] = 0.0;
  }
  return fixture::monthly(kAnomLat, kAnomLon, ntime, "tmp", data);
}

// The bytes of the run on the layout's base and 24 anomaly records, written
// in `ref`: what runs on other forms of the same data must give.
std::string layout_run_bytes(const TempDir& ref) {
  fixture::write(ref.path("base.nc"), base_file());
  fixture::write(ref.path("anom.nc"), anom_file(24));
  const auto r = fixture::run(kTool, {ref.path("base.nc"), ref.path("anom.nc"),
                                      "tmp", ref.path("out.nc")});
  EXPECT_EQ(r.status, 0) << r.out;
  return fixture::read_bytes(ref.path("out.nc"));
}

}  // namespace

TEST(Anomfold, ThirtyRecordsGiveTwoYearsAndFillTheRest) {
  TempDir dir;
  const std::string base = dir.path("base.nc"), anom = dir.path("anom.nc"),
                    out = dir.path("out.nc");
  fixture::write(base, base_file());
  fixture::write(anom, anom_file(30));

  const auto r = fixture::run(kTool, {base, anom, "tmp", out});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "Applying anomalies for tmp\n");
  EXPECT_EQ(r.err, "Note: anomaly file " + anom +
                       " holds 30 records; records 24 to 29 form no complete "
                       "year and are written as -999.0; --by-date adds them "
                       "by the months of their dates\n");

  Reader nc(out);
  fixture::expect_monthly_layout(nc, 2, 3, 30, "tmp");
  EXPECT_EQ(nc.att_names("tmp"),
            (std::vector<std::string>{"missing_value", "_FillValue"}));
  EXPECT_EQ(nc.att_type("tmp", "missing_value"), NC_FLOAT);
  EXPECT_EQ(nc.float_att("tmp", "missing_value"), std::vector<float>{-999.0f});
  EXPECT_EQ(nc.float_att("tmp", "_FillValue"), std::vector<float>{-999.0f});

  // The grid comes from the anomaly file.
  EXPECT_EQ(nc.floats("lat"), (std::vector<float>{-45.5f, 44.5f}));
  EXPECT_EQ(nc.floats("lon"), (std::vector<float>{10, 130, 250}));

  const File b = base_file();
  const File a = anom_file(30);
  const std::vector<double>& bv = b.vars[3].values;
  const std::vector<double>& av = a.vars[3].values;
  const std::vector<float> got = nc.floats("tmp");
  ASSERT_EQ(got.size(), 180u);
  for (int t = 0; t < 30; ++t)
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE(testing::Message() << "record " << t << " cell " << k);
      const float x = static_cast<float>(bv[(t % 12) * 6 + k]);
      const float y = static_cast<float>(av[t * 6 + k]);
      const float v = got[t * 6 + k];
      if (t >= 24 || x == -999.0f || y == -999.0f) {
        EXPECT_EQ(v, -999.0f);
      } else if (std::isnan(x) || std::isnan(y)) {
        EXPECT_TRUE(std::isnan(v));
      } else {
        EXPECT_EQ(v, x + y);  // the single-precision sum, exactly
      }
    }
  // The worked example: -999 + 1, 2.5 + -999, 10 + -0.5, 4 + 0.
  EXPECT_EQ((std::vector<float>(got.begin(), got.begin() + 4)),
            (std::vector<float>{-999.0f, -999.0f, 9.5f, 4.0f}));
}

// --subtract and --divide: series - base and series / base in single
// precision, -999.0 where either is missing and, dividing, where the base
// is 0; the two exclude each other.
TEST(Anomfold, SubtractAndDivide) {
  TempDir dir;
  File b = base_file();
  b.vars[3].values[4] = 0.0;
  fixture::write(dir.path("base.nc"), b);
  const File a = anom_file(24);
  fixture::write(dir.path("anom.nc"), a);
  const std::vector<double>& bv = b.vars[3].values;
  const std::vector<double>& av = a.vars[3].values;
  for (const char* option : {"--subtract", "--divide"}) {
    SCOPED_TRACE(option);
    const bool divide = std::string(option) == "--divide";
    const auto r =
        fixture::run(kTool, {option, dir.path("base.nc"), dir.path("anom.nc"),
                             "tmp", dir.path("out.nc")});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<float> got = Reader(dir.path("out.nc")).floats("tmp");
    ASSERT_EQ(got.size(), 144u);
    for (int t = 0; t < 24; ++t)
      for (int k = 0; k < 6; ++k) {
        const float x = static_cast<float>(bv[(t % 12) * 6 + k]);
        const float y = static_cast<float>(av[t * 6 + k]);
        const float v = got[t * 6 + k];
        if (x == -999.0f || y == -999.0f || (divide && x == 0.0f))
          EXPECT_EQ(v, -999.0f) << t << " " << k;
        else if (std::isnan(x) || std::isnan(y))
          EXPECT_TRUE(std::isnan(v)) << t << " " << k;
        else
          EXPECT_EQ(v, divide ? y / x : y - x) << t << " " << k;
      }
  }
  const auto both =
      fixture::run(kTool, {"--subtract", "--divide", dir.path("base.nc"),
                           dir.path("anom.nc"), "tmp", dir.path("both.nc")});
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.out, "--subtract and --divide exclude each other\n");
  EXPECT_FALSE(fixture::exists(dir.path("both.nc")));
}

TEST(Anomfold, FewerThanTwelveRecordsWriteOnlyFillValues) {
  TempDir dir;
  fixture::write(dir.path("base.nc"), base_file());
  fixture::write(dir.path("anom.nc"), anom_file(7));
  const auto r = fixture::run(kTool, {dir.path("base.nc"), dir.path("anom.nc"),
                                      "tmp", dir.path("out.nc")});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.err,
            dir.expand("Note: anomaly file @anom.nc holds 7 records; records "
                       "0 to 6 form no complete year and are written as "
                       "-999.0; --by-date adds them by the months of their "
                       "dates\n"));
  Reader nc(dir.path("out.nc"));
  EXPECT_EQ(nc.dim("time"), 7);
  EXPECT_EQ(nc.ints("time"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  for (float v : nc.floats("tmp")) EXPECT_EQ(v, -999.0f);
}

TEST(Anomfold, LargerBaseGridAndDoubleCoordinates) {
  TempDir dir;
  // The base is 3 x 4 with 13 months; only its first 2 rows, 3 columns and
  // 12 months are used, which lie on the anomaly grid.
  std::vector<double> base_data;
  for (int m = 0; m < 13; ++m)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 4; ++i) base_data.push_back(1000 * m + 10 * j + i);
  fixture::write(dir.path("base.nc"),
                 fixture::monthly({0.1, 0.2, 0.3}, {0.3, 1.7, 2.9, 4.1}, 13,
                                  "pr", base_data));
  File anom = fixture::monthly({0.1, 0.2}, {0.3, 1.7, 2.9}, 12, "pr",
                               std::vector<double>(72, 0.5));
  anom.var("lat").type = NC_DOUBLE;
  anom.var("lon").type = NC_DOUBLE;
  fixture::write(dir.path("anom.nc"), anom);

  const auto r = fixture::run(kTool, {dir.path("base.nc"), dir.path("anom.nc"),
                                      "pr", dir.path("out.nc")});
  EXPECT_EQ(r.status, 0) << r.out;
  // Both differences from the anomaly file are noted on standard error.
  EXPECT_EQ(r.err,
            dir.expand("Note: base file @base.nc has 3 lat and 4 lon values, "
                       "anomaly file @anom.nc 2 and 3; the base is read on "
                       "the anomaly grid, through its first rows and columns\n"
                       "Note: base file @base.nc holds 13 records of pr; only "
                       "the first 12 are read as the base climatology (are "
                       "the base and anomaly files swapped?)\n"));
  Reader nc(dir.path("out.nc"));
  EXPECT_EQ(nc.floats("lat"), (std::vector<float>{0.1f, 0.2f}));
  EXPECT_EQ(nc.floats("lon"), (std::vector<float>{0.3f, 1.7f, 2.9f}));
  const std::vector<float> got = nc.floats("pr");
  ASSERT_EQ(got.size(), 72u);
  for (int m = 0; m < 12; ++m)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(got[(m * 2 + j) * 3 + i], 1000 * m + 10 * j + i + 0.5f);
}

// The base's own coordinates against the anomaly grid: a base whose first
// rows and columns lie on another grid, of the same size or larger, is
// refused before any output exists; a larger base that starts on the grid,
// or one of more than twelve records, is read as it comes with a note; a
// base without coordinates is read as it comes, silently.
TEST(Anomfold, BaseOnAnotherGrid) {
  const std::string refused = "Base file @base.nc and anomaly file @anom.nc ";
  const std::string sized_note =
      "Note: base file @base.nc has 3 lat values, anomaly file @anom.nc 2; "
      "the base is read on the anomaly grid, through its first rows and "
      "columns\n";
  const std::string records_note =
      "Note: base file @base.nc holds 24 records of tmp; only the first 12 "
      "are read as the base climatology (are the base and anomaly files "
      "swapped?)\n";
  struct Case {
    const char* name;
    std::function<File()> base;
    int status;
    std::string out;  // on refusal; a run prints its starting line
    std::string err;
  };
  // The base of the other cases with one more row at the north; its first
  // two rows are those of base_file(), so the sums are the same.
  auto taller = [] {
    File f = base_file();
    f.dims[0].second = 3;
    f.var("lat").values = {kBaseLat[0], kBaseLat[1], 60};
    std::vector<double> data;
    const std::vector<double> v = base_file().var("tmp").values;
    for (int m = 0; m < 12; ++m) {
      data.insert(data.end(), v.begin() + m * 6, v.begin() + m * 6 + 6);
      data.insert(data.end(), {7, 8, 9});
    }
    f.var("tmp").values = data;
    return f;
  };
  // A base of four columns, at the longitudes `lon`.
  auto wider = [](std::vector<double> lon) {
    return [=] {
      File f = base_file();
      f.dims[1].second = 4;
      f.var("lon").values = lon;
      std::vector<double> data;
      const std::vector<double> v = base_file().var("tmp").values;
      for (int r = 0; r < 24; ++r) {
        data.insert(data.end(), v.begin() + r * 3, v.begin() + r * 3 + 3);
        data.push_back(7);
      }
      f.var("tmp").values = data;
      return f;
    };
  };
  auto with = [](const char* axis, std::vector<double> values) {
    return [=] {
      File f = base_file();
      f.var(axis).values = values;
      return f;
    };
  };
  const Case cases[] = {
      {"north to south", with("lat", {44.5, -45.5}), 1,
       refused + "have different lat values (44.5 and -45.5 at index 0)\n", ""},
      {"longitudes from -180", with("lon", {-170, -50, 70}), 1,
       refused + "have different lon values (-170 and 10 at index 0)\n", ""},
      {"one longitude off by 2e-4", with("lon", {10, 130.0002, 250}), 1,
       refused + "have different lon values (130.0002 and 130 at index 1)\n",
       ""},
      {"a not-a-number latitude", with("lat", {-45.5, kNaN}), 1,
       refused + "have different lat values (nan and 44.5 at index 1)\n", ""},
      {"coordinates within 1e-4", [] { return base_file(); }, 0, "", ""},
      {"coordinates stored as double",
       [] {
         File f = base_file();
         f.var("lat").type = NC_DOUBLE;
         f.var("lon").type = NC_DOUBLE;
         return f;
       },
       0, "", ""},
      {"a larger base", taller, 0, "", sized_note},
      {"a wider base from another longitude", wider({-110, 10, 130, 250}), 1,
       refused + "have different lon values (-110 and 10 at index 0)\n", ""},
      {"a wider base from the same longitude", wider({10, 130, 250, 370}), 0,
       "",
       "Note: base file @base.nc has 4 lon values, anomaly file @anom.nc 3; "
       "the base is read on the anomaly grid, through its first rows and "
       "columns\n"},
      {"a base of 24 records", [] { return base_file(24); }, 0, "",
       records_note},
      {"a base without coordinate variables, north to south",
       [] {
         File f = base_file();
         f.vars.erase(f.vars.begin(), f.vars.begin() + 2);
         return f;
       },
       0, "", ""},
  };
  // What the run gives with the base on the anomaly file's grid.
  TempDir ref;
  const std::string expected = layout_run_bytes(ref);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fixture::write(dir.path("base.nc"), c.base());
    fixture::write(dir.path("anom.nc"), anom_file(24));
    const auto r = fixture::run(
        kTool,
        {dir.path("base.nc"), dir.path("anom.nc"), "tmp", dir.path("out.nc")});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(r.err, dir.expand(c.err));
    if (c.status != 0) {
      EXPECT_EQ(r.out, dir.expand(c.out));
      // Nothing was created, not even the hidden temporary file.
      EXPECT_EQ(fixture::entries(dir.dir),
                (std::vector<std::string>{"anom.nc", "base.nc"}));
    } else {
      EXPECT_EQ(r.out, "Applying anomalies for tmp\n");
      EXPECT_TRUE(fixture::read_bytes(dir.path("out.nc")) == expected);
    }
  }
}

namespace {

// Stores cell `index` (row-major over records, rows and columns) of the float
// variable `var` with exactly the bits `bits`: the fixture writes doubles,
// whose conversion would quiet a signalling not-a-number.
void put_bits(const std::string& path, const char* var, size_t index,
              std::uint32_t bits) {
  int id = -1;
  int varid = -1;
  ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &id), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(id, var, &varid), NC_NOERR);
  const size_t cols = 3;
  const size_t rows = 2;
  const size_t at[] = {index / (rows * cols), index / cols % rows,
                       index % cols};
  const float value = fixture::from_bits(bits);
  ASSERT_EQ(nc_put_var1_float(id, varid, at, &value), NC_NOERR);
  ASSERT_EQ(nc_close(id), NC_NOERR);
}

}  // namespace

// Not-a-number cells keep their bits: a base value that is not a number
// passes on, quieted, whatever the anomaly holds; otherwise an anomaly that
// is not a number passes on, quieted; sign and payload stay. A missing value
// on the other side still makes the cell missing.
TEST(Anomfold, NotANumberBitsPassOn) {
  const std::uint32_t missing = fixture::bits(-999.0f);
  const struct {
    const char* name;
    size_t cell;  // the same in both inputs and the output (one year)
    std::uint32_t base, anom, want;
  } cases[] = {
      {"quiet base, finite anomaly", 0, 0x7fc01234u, 0x3f800000u, 0x7fc01234u},
      {"signalling base comes out quiet", 1, 0x7f800321u, 0x3f800000u,
       0x7fc00321u},
      {"base before anomaly, sign kept", 2, 0xffc00042u, 0x7fc00777u,
       0xffc00042u},
      {"signalling base before signalling anomaly", 3, 0x7f800321u, 0xff800999u,
       0x7fc00321u},
      {"finite base, signalling anomaly", 4, 0x40000000u, 0xff800555u,
       0xffc00555u},
      {"base not a number, anomaly missing", 5, 0x7fc01234u, missing, missing},
      {"base missing, anomaly not a number", 6, missing, 0x7f800321u, missing},
  };
  TempDir dir;
  const std::string base = dir.path("base.nc"), anom = dir.path("anom.nc"),
                    out = dir.path("out.nc");
  fixture::write(base, base_file());
  fixture::write(anom, anom_file(12));
  for (const auto& c : cases) {
    put_bits(base, "tmp", c.cell, c.base);
    put_bits(anom, "tmp", c.cell, c.anom);
  }
  const auto r = fixture::run(kTool, {base, anom, "tmp", out});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<float> got = Reader(out).floats("tmp");
  ASSERT_EQ(got.size(), 72u);
  for (const auto& c : cases)
    EXPECT_EQ(fixture::bits(got[c.cell]), c.want)
        << c.name << ": " << std::hex << fixture::bits(got[c.cell]);
}

// Failures: each row is one way for a run to end early.
TEST(Anomfold, FailuresReportOneLineAndStatus) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> setup;  // beyond the good inputs
    std::vector<std::string> args;  // "@x" is the path of x in the directory
    int status;
    std::string out;       // expected standard output, or prefix before "..."
    std::string err = "";  // expected standard error, where a check gives one
  };
  auto retype = [](const char* file, nc_type type, long months) {
    return [=](const TempDir& d) {
      File f =
          std::string(file) == "base.nc" ? base_file(months) : anom_file(24);
      f.var("tmp").type = type;
      // Text takes no numbers: the variable is defined, but not written.
      f.var("tmp").values.clear();
      fixture::write(d.path(file), f);
    };
  };
  const std::string usage =
      "Usage: anomfold <basefile> <anomfile> <var> <outfile>\n";
  const std::string applying = "Applying anomalies for tmp\n";
  const Case cases[] = {
      {"three arguments", nullptr, {"@base.nc", "@anom.nc", "tmp"}, 1, usage},
      {"five arguments",
       nullptr,
       {"@base.nc", "@anom.nc", "tmp", "@out.nc", "x"},
       1,
       usage},
      {"an option after the arguments",
       nullptr,
       {"@base.nc", "@anom.nc", "tmp", "@out.nc", "--by-date"},
       1,
       usage,
       "anomfold: options go before <basefile>\n"},
      // Numbers of any type are read (formats_test.cpp); text is not.
      {"base stored as text",
       retype("base.nc", NC_CHAR, 12),
       {"@base.nc", "@anom.nc", "tmp", "@out.nc"},
       1,
       applying + "Failed reading base data\n",
       "@base.nc: variable \"tmp\" is stored as char, which holds no "
       "numbers\n"},
      // A base smaller than the anomaly grid, or of fewer than twelve
      // months, is refused before anything is read.
      {"base of eleven fixed months",
       [](const TempDir& d) {
         File f = base_file(11);
         f.dims[2] = {"month", 11};
         f.vars[2].dims = {"month"};
         f.vars[3].dims = {"month", "lat", "lon"};
         fixture::write(d.path("base.nc"), f);
       },
       {"@base.nc", "@anom.nc", "tmp", "@out.nc"},
       1,
       applying + "Base file @base.nc holds 11 records of tmp; the base "
                  "climatology needs 12\n"},
      {"base of two records",
       [](const TempDir& d) {
         fixture::write(d.path("base.nc"), base_file(2));
       },
       {"@base.nc", "@anom.nc", "tmp", "@out.nc"},
       1,
       applying + "Base file @base.nc holds 2 records of tmp; the base "
                  "climatology needs 12\n"},
      {"base of one row, without coordinates",
       [](const TempDir& d) {
         File f = base_file();
         f.vars.erase(f.vars.begin(), f.vars.begin() + 2);
         f.dims[0].second = 1;
         f.var("tmp").values.resize(12 * 3);
         fixture::write(d.path("base.nc"), f);
       },
       {"@base.nc", "@anom.nc", "tmp", "@out.nc"},
       1,
       applying + "Base file @base.nc holds 1 row of tmp; the anomaly grid "
                  "needs 2\n"},
      {"base of two columns",
       [](const TempDir& d) {
         File f = base_file();
         f.dims[1].second = 2;
         f.var("lon").values.resize(2);
         f.var("tmp").values.resize(12 * 4);
         fixture::write(d.path("base.nc"), f);
       },
       {"@base.nc", "@anom.nc", "tmp", "@out.nc"},
       1,
       applying + "Base file @base.nc holds 2 columns of tmp; the anomaly "
                  "grid needs 3\n"},
      {"base with levels, anomalies without",
       [](const TempDir& d) {
         File f = base_file(12);
         f.dims.push_back({"level", 1});
         f.vars[3].dims = {"time", "level", "lat", "lon"};
         fixture::write(d.path("base.nc"), f);
       },
       {"@base.nc", "@anom.nc", "tmp", "@out.nc"},
       1,
       applying + "Base file @base.nc and anomaly file @anom.nc have "
                  "different levels of tmp: 1 (level) and none\n"},
      {"anomaly file without time variable",
       [](const TempDir& d) {
         File f = anom_file(24);
         f.vars.erase(f.vars.begin() + 2);
         fixture::write(d.path("anom.nc"), f);
       },
       {"@base.nc", "@anom.nc", "tmp", "@out.nc"},
       3,
       applying + "File @anom.nc has no variable \"time\"\n"},
      {"missing anomaly file",
       nullptr,
       {"@base.nc", "@none.nc", "tmp", "@out.nc"},
       3,
       applying + "File @none.nc cannot be opened: no such file\n"},
      {"variable absent",
       nullptr,
       {"@base.nc", "@anom.nc", "rain", "@out.nc"},
       3,
       "Applying anomalies for rain\nFile @base.nc has no variable \"rain\"\n"},
      {"variable named time",
       nullptr,
       {"@base.nc", "@anom.nc", "time", "@out.nc"},
       3,
       "Applying anomalies for time\n..."},
      {"output in a missing directory",
       nullptr,
       {"@base.nc", "@anom.nc", "tmp", "@no/such/out.nc"},
       1,
       "Couldn't create file @no/such/out.nc\n"},
      {"output is the anomaly file",
       nullptr,
       {"@base.nc", "@anom.nc", "tmp", "@anom.nc"},
       1,
       "Refusing to overwrite input file @anom.nc\n"},
      {"output is a link to the base file",
       [](const TempDir& d) {
         ASSERT_EQ(
             symlink(d.path("base.nc").c_str(), d.path("link.nc").c_str()), 0);
       },
       {"@base.nc", "@anom.nc", "tmp", "@link.nc"},
       1,
       "Refusing to overwrite input file @link.nc\n"},
      {"anomaly file cut short",
       [](const TempDir& d) { fixture::cut_short(d.path("anom.nc"), 10); },
       {"@base.nc", "@anom.nc", "tmp", "@out.nc"},
       1,
       "File @anom.nc is shorter than its header says\n"},
      {"grid too large for the containers",
       [](const TempDir& d) {
         // Declared dimensions with no records: a tiny file.
         File f = fixture::monthly({}, {}, 0, "tmp", {});
         f.dims[0].second = 50000;
         f.dims[1].second = 50000;
         fixture::write(d.path("anom.nc"), f);
       },
       {"@base.nc", "@anom.nc", "tmp", "@out.nc"},
       1,
       applying + "Grid too large: 50000 x 50000 cells\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fixture::write(dir.path("base.nc"), base_file());
    fixture::write(dir.path("anom.nc"), anom_file(24));
    if (c.setup) c.setup(dir);
    const std::string base_before = fixture::read_bytes(dir.path("base.nc"));
    const std::string anom_before = fixture::read_bytes(dir.path("anom.nc"));
    const auto r = fixture::run(kTool, dir.expand(c.args));
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (fixture::expect_output(r.out, dir.expand(c.out))) {
      EXPECT_EQ(r.err, dir.expand(c.err));
    }
    // The inputs are never changed, and a failed run leaves no output.
    EXPECT_EQ(fixture::read_bytes(dir.path("base.nc")), base_before);
    EXPECT_EQ(fixture::read_bytes(dir.path("anom.nc")), anom_before);
    EXPECT_FALSE(fixture::exists(dir.path("out.nc")));
  }
}

// A grid that fits the containers but not in memory ends with one line.
TEST(Anomfold, FailedAllocationIsOneLine) {
  if (fixture::ADDRESS_SANITIZER)
    GTEST_SKIP() << "an address-space limit does not fit a sanitizer build";
  TempDir dir;
  // 12 x 6000 x 6000 floats, 1.7 GB, for a 1 GiB address space: the base
  // is a sparse file that holds only its last value.
  const long n = 6000;
  File f = fixture::monthly({}, {}, 0, "tmp", {});
  f.dims[0].second = n;
  f.dims[1].second = n;
  fixture::write(dir.path("anom.nc"), f);
  int id = -1, varid = -1, old_fill = 0;
  int dims[3];
  ASSERT_EQ(nc_create(dir.path("base.nc").c_str(), NC_CLOBBER, &id), NC_NOERR);
  ASSERT_EQ(nc_set_fill(id, NC_NOFILL, &old_fill), NC_NOERR);
  ASSERT_EQ(nc_def_dim(id, "month", 12, &dims[0]), NC_NOERR);
  ASSERT_EQ(nc_def_dim(id, "lat", n, &dims[1]), NC_NOERR);
  ASSERT_EQ(nc_def_dim(id, "lon", n, &dims[2]), NC_NOERR);
  ASSERT_EQ(nc_def_var(id, "tmp", NC_FLOAT, 3, dims, &varid), NC_NOERR);
  ASSERT_EQ(nc_enddef(id), NC_NOERR);
  const size_t last[] = {11, n - 1, n - 1};
  const float value = 0;
  ASSERT_EQ(nc_put_var1_float(id, varid, last, &value), NC_NOERR);
  ASSERT_EQ(nc_close(id), NC_NOERR);
  const auto r = fixture::run(
      kTool,
      {dir.path("base.nc"), dir.path("anom.nc"), "tmp", dir.path("out.nc")},
      rlim_t{1} << 30);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.out, "Applying anomalies for tmp\nOut of memory\n");
}

namespace {

// Gives the "time" of the fixture file at `path` the attribute "units" and,
// unless empty, "calendar".
void put_time_units(const std::string& path, const std::string& units,
                    const std::string& calendar = "") {
  int id = -1;
  int varid = -1;
  ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &id), NC_NOERR);
  ASSERT_EQ(nc_redef(id), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(id, "time", &varid), NC_NOERR);
  ASSERT_EQ(nc_put_att_text(id, varid, "units", units.size(), units.c_str()),
            NC_NOERR);
  if (!calendar.empty()) {
    ASSERT_EQ(nc_put_att_text(id, varid, "calendar", calendar.size(),
                              calendar.c_str()),
              NC_NOERR);
  }
  ASSERT_EQ(nc_close(id), NC_NOERR);
}

// `file` with its "time" stored as double and holding `values`.
File with_time(File file, std::vector<double> values) {
  file.var("time").type = NC_DOUBLE;
  file.var("time").values = std::move(values);
  return file;
}

// The base of base_file() with its twelve months stored in the order
// `months` (1 to 12) and dated by them, in months since 1979-01-15.
File reordered_base(const std::vector<int>& months) {
  const File b = base_file();
  const std::vector<double>& v = b.vars[3].values;
  std::vector<double> data, time;
  for (int m : months) {
    data.insert(data.end(), v.begin() + (m - 1) * 6, v.begin() + m * 6);
    time.push_back(m >= 7 ? m - 7 : m + 5);  // July 1979 to June 1980
  }
  File f = with_time(b, time);
  f.var("tmp").values = data;
  return f;
}

}  // namespace

// The dates of both inputs: units that carry a date the decoder cannot read
// are refused before any output, with or without --by-date; a dated series
// or base out of step with the base's January to December is refused
// without --by-date; with it, a base is matched by its months and must hold
// each once. Units that name no date, and dated inputs in step, give the
// bytes of the undated run.
TEST(Anomfold, DatesOfBothInputs) {
  const std::vector<double> months_0_23 = fixture::ramp(24, 0, 1);
  const std::vector<int> july_to_june = {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
  std::vector<double> digits;  // 2001-01-15 12:00 to 2002-12-15 12:00
  for (int t = 0; t < 24; ++t)
    digits.push_back(20010115.5 + 10000 * (t / 12) + 100 * (t % 12));
  struct Input {
    std::vector<double> time;  // none: the fixture's 1, 2, ... without units
    std::string units, calendar;
  };
  struct Case {
    const char* name;
    Input anom;
    std::function<File()> base;  // base_file() where not given
    Input base_time;             // over the base's own time values if none
    std::vector<std::string> options;
    std::string out;  // the refusal, or none for a run
  };
  const std::string unread =
      " has dates that cannot be read: its \"time\" has ";
  const std::string base_way_out =
      "; its twelve records are read as January to December: use --by-date "
      "to match them to the anomalies by their months\n";
  const Input none;
  const Case cases[] = {
      {"weeks since a date",
       {{}, "weeks since 2001-01-01", ""},
       nullptr,
       none,
       {},
       "Anomaly file @anom.nc" + unread +
           "the units \"weeks since 2001-01-01\"; fix the units (see DATES "
           "in man anomfold), or remove them to add the records by position "
           "(the first as January)\n"},
      {"weeks since a date, --by-date",
       {{}, "weeks since 2001-01-01", ""},
       nullptr,
       none,
       {"--by-date"},
       "Anomaly file @anom.nc" + unread +
           "the units \"weeks since 2001-01-01\"; fix the units (see DATES "
           "in man anomfold), or remove them to add the records by position "
           "(the first as January)\n"},
      {"a date that does not exist",
       {{}, "days since 2001-02-30", ""},
       nullptr,
       none,
       {},
       "Anomaly file @anom.nc" + unread +
           "the units \"days since 2001-02-30\"; fix the units (see DATES "
           "in man anomfold), or remove them to add the records by position "
           "(the first as January)\n"},
      {"an unknown calendar",
       {{}, "days since 2001-01-01", "lunar"},
       nullptr,
       none,
       {},
       "Anomaly file @anom.nc" + unread +
           "the calendar \"lunar\"; fix the calendar (see DATES in man "
           "anomfold), or remove the units to add the records by position "
           "(the first as January)\n"},
      {"months since April",
       {months_0_23, "months since 2001-04-15", ""},
       nullptr,
       none,
       {},
       "Anomaly file @anom.nc starts in April 2001 (record 0: 2001-04-15); "
       "the base's first record is January: cut the series to its first "
       "January, or use --by-date\n"},
      {"half a month",
       {fixture::ramp(24, 0.5, 1), "months since 2001-01-15", ""},
       nullptr,
       none,
       {"--by-date"},
       "Anomaly file @anom.nc has no date for record 0: time value 0.5 in "
       "\"months since 2001-01-15\", which counts whole months only\n"},
      {"a base in weeks",
       {},
       nullptr,
       {{}, "weeks since 1979-01-01", ""},
       {},
       "Base file @base.nc" + unread +
           "the units \"weeks since 1979-01-01\"; fix the units (see DATES "
           "in man anomfold), or remove them to read its records as January "
           "to December\n"},
      {"a base from July",
       {},
       [&] { return reordered_base(july_to_june); },
       {{}, "months since 1979-07-15", ""},
       {},
       "Base file @base.nc starts in July 1979 (record 0: 1979-07-15)" +
           base_way_out},
      {"a base out of order",
       {},
       [] {
         return reordered_base({1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11, 12});
       },
       {{}, "months since 1979-07-15", ""},
       {},
       "Base file @base.nc holds its months out of order: record 2 is in April "
       "1980 (1980-04-15), not March" +
           base_way_out},
      {"a base with March twice, --by-date",
       {months_0_23, "months since 2001-01-15", ""},
       [] {
         return reordered_base({1, 2, 3, 3, 5, 6, 7, 8, 9, 10, 11, 12});
       },
       {{}, "months since 1979-07-15", ""},
       {"--by-date"},
       "Base file @base.nc holds March twice (records 2 and 3) and no April: "
       "--by-date needs each month once among the twelve records read\n"},
      // Runs with the bytes of the undated one.
      {"units that name no date", {{}, "month", ""}, nullptr, none, {}, ""},
      {"months since January",
       {months_0_23, "months since 2001-01-15", ""},
       nullptr,
       none,
       {},
       ""},
      {"the digits of the dates",
       {digits, "day as %Y%m%d.%f", ""},
       nullptr,
       none,
       {},
       ""},
      {"a base from July, --by-date",
       {months_0_23, "months since 2001-01-15", ""},
       [&] { return reordered_base(july_to_june); },
       {{}, "months since 1979-07-15", ""},
       {"--by-date"},
       ""},
      {"a dated base in order",
       {},
       [] {
         return reordered_base({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
       },
       {{}, "months since 1979-07-15", ""},
       {},
       ""},
  };
  TempDir ref;
  const std::string expected = layout_run_bytes(ref);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    File anom = anom_file(24);
    if (!c.anom.time.empty()) anom = with_time(anom, c.anom.time);
    fixture::write(dir.path("anom.nc"), anom);
    if (!c.anom.units.empty())
      put_time_units(dir.path("anom.nc"), c.anom.units, c.anom.calendar);
    fixture::write(dir.path("base.nc"), c.base ? c.base() : base_file());
    if (!c.base_time.units.empty())
      put_time_units(dir.path("base.nc"), c.base_time.units,
                     c.base_time.calendar);
    std::vector<std::string> args = c.options;
    for (const char* a : {"@base.nc", "@anom.nc", "tmp", "@out.nc"})
      args.push_back(a);
    const auto r = fixture::run(kTool, dir.expand(args));
    if (!c.out.empty()) {
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_EQ(r.out, dir.expand(c.out));
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(fixture::entries(dir.dir),
                (std::vector<std::string>{"anom.nc", "base.nc"}));
    } else {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(r.out, "Applying anomalies for tmp\n");
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(fixture::read_bytes(dir.path("out.nc")) == expected);
    }
  }
}

// The note on an incomplete last year: once, naming the records that get
// no sums, and only where some do not; --by-date sums every record.
TEST(Anomfold, NoteOnAnIncompleteLastYear) {
  const struct {
    long records;
    bool by_date;
    std::string err;
  } cases[] = {
      {12, false, ""},
      {13, false,
       "Note: anomaly file @anom.nc holds 13 records; record 12 forms no "
       "complete year and is written as -999.0; --by-date adds them by the "
       "months of their dates\n"},
      {30, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.records);
    TempDir dir;
    fixture::write(dir.path("base.nc"), base_file());
    fixture::write(
        dir.path("anom.nc"),
        with_time(anom_file(c.records), fixture::ramp(c.records, 0, 1)));
    put_time_units(dir.path("anom.nc"), "months since 2001-01-15");
    std::vector<std::string> args = {"@base.nc", "@anom.nc", "tmp", "@out.nc"};
    if (c.by_date) args.insert(args.begin(), "--by-date");
    const auto r = fixture::run(kTool, dir.expand(args));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, dir.expand(c.err));
    // --by-date sums the last year's records too: no cell of record 24 is
    // missing in both inputs.
    if (c.by_date) {
      EXPECT_NE(Reader(dir.path("out.nc")).floats("tmp")[24 * 6 + 4], -999.0f);
    }
  }
}

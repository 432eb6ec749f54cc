// capfield run as a separate process on small fixtures, each case on its own
// copy of the file in its own directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <filesystem>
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

// "tmp" over (time, lat, lon): nt records of ny rows of nx cells.
File grid(long nt, long ny, long nx, const std::vector<double>& data) {
  return fixture::monthly(fixture::ramp(ny, -45, 10), fixture::ramp(nx, 0, 30),
                          nt, "tmp", data);
}

File retyped(File f, const std::string& var, nc_type type) {
  f.var(var).type = type;
  return f;
}

// Bit patterns, so that not-a-number cells and -0.0 compare exactly too.
std::vector<std::uint32_t> bits(const std::vector<float>& values) {
  std::vector<std::uint32_t> out(values.size());
  if (!values.empty())
    std::memcpy(out.data(), values.data(), values.size() * sizeof(float));
  return out;
}

std::vector<float> singles(const std::vector<double>& values) {
  std::vector<float> out;
  for (double v : values) out.push_back(static_cast<float>(v));
  return out;
}

// Writes all of `values` into the float variable `var` of an existing file
// through the C library: the file that an in-place clamp should leave.
void overwrite(const std::string& path, const std::string& var,
               const std::vector<float>& values) {
  int id = -1;
  int varid = -1;
  ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &id), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(id, var.c_str(), &varid), NC_NOERR);
  ASSERT_EQ(nc_put_var_float(id, varid, values.data()), NC_NOERR);
  ASSERT_EQ(nc_close(id), NC_NOERR);
}

// Sets a file's modification time far into the past, so that any write by a
// run shows in it.
const time_t kLongAgo = 1000000000;
void backdate(const std::string& path) {
  const timespec times[2] = {{kLongAgo, 0}, {kLongAgo, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}
bool written_since_backdate(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mtim.tv_sec != kLongAgo || st.st_mtim.tv_nsec != 0;
}

}  // namespace

// Runs that end with status 0. A case that replaces nothing must leave the
// file untouched: same bytes and no write at all (the modification time).
TEST(Capfield, ClampsInPlace) {
  struct Case {
    const char* name;
    File file;
    std::vector<std::string> args;  // variable, clamp type, bound
    std::vector<double> want;       // the variable's values afterwards
    bool written;
  };
  const File max_example = grid(1, 1, 5, {12.5, 31.0, -999.0, 30.0, 45.2});
  const std::vector<double> max_result = {12.5, 30.0, -999.0, 30.0, 30.0};
  const File min_example = grid(1, 1, 4, {-3.0, -999.0, 0.0, 2.0});
  const std::vector<double> min_result = {0.0, -999.0, 0.0, 2.0};
  const File mixed = grid(1, 1, 4, {1e30, -999.0, kNaN, -5.0});
  // The dimensions are taken by position: row length 3, from "band".
  File positional;
  positional.dims = {{"band", 3}, {"step", 2}, {"cell", 2}};
  positional.vars = {
      {"v", NC_FLOAT, {"step", "cell", "band"}, fixture::ramp(12, 0, 1)}};
  // A netCDF-4 file whose middle dimension has no entries.
  File empty_middle;
  empty_middle.netcdf4 = true;
  empty_middle.dims = {{"t", 2}, {"y", File::UNLIMITED}, {"x", 3}};
  empty_middle.vars = {{"v", NC_DOUBLE, {"t", "y", "x"}, {}}};

  const Case cases[] = {
      {"maximum, worked example",
       max_example,
       {"tmp", "max", "30"},
       max_result,
       true},
      {"MAX is maximum", max_example, {"tmp", "MAX", "30"}, max_result, true},
      {"minimum, worked example",
       min_example,
       {"tmp", "min", "0"},
       min_result,
       true},
      {"MIN is minimum", min_example, {"tmp", "MIN", "0"}, min_result, true},
      {"maximum below the missing value spares it",
       grid(1, 1, 5, {12.5, -999.0, -999.5, -1000.0, -2000.0}),
       {"tmp", "max", "-1000"},
       {-1000.0, -999.0, -1000.0, -1000.0, -2000.0},
       true},
      {"minimum above the missing value spares it",
       grid(1, 1, 3, {-999.0, 5.0, 20.0}),
       {"tmp", "min", "10"},
       {-999.0, 10.0, 20.0},
       true},
      {"rows without a replaced cell keep their bits",
       grid(2, 2, 3, {1, 2, 3, 6, kNaN, -999, -0.0, 5, kNaN, -999, 4, 100}),
       {"tmp", "max", "5"},
       {1, 2, 3, 5, kNaN, -999, -0.0, 5, kNaN, -999, 4, 5},
       true},
      {"any three dimensions, by position",
       positional,
       {"v", "max", "4.5"},
       {0, 1, 2, 3, 4, 4.5, 4.5, 4.5, 4.5, 4.5, 4.5, 4.5},
       true},
      {"25.5",
       grid(1, 1, 3, {30, 25.5, 20}),
       {"tmp", "max", "25.5"},
       {25.5, 25.5, 20},
       true},
      {"-3",
       grid(1, 1, 3, {-5, -3, 0}),
       {"tmp", "min", "-3"},
       {-3, -3, 0},
       true},
      {"hexadecimal, as strtod reads it",
       grid(1, 1, 2, {5, 2}),
       {"tmp", "max", "0x1.8p1"},
       {3, 2},
       true},
      {"an underflowing bound is zero",
       grid(1, 1, 2, {-1, 1}),
       {"tmp", "min", "1e-50"},
       {0, 1},
       true},
      {"the largest float written out rounds to it",
       grid(1, 1, 2, {1, -999}),
       {"tmp", "min", "3.4028235e38"},
       {FLT_MAX, -999},
       true},
      {"beyond half a step above it is infinity",
       grid(1, 1, 2, {1, -999}),
       {"tmp", "min", "3.4028236e38"},
       {kInf, -999},
       true},
      {"the lowest float written out rounds to it",
       grid(1, 1, 2, {1, -999}),
       {"tmp", "max", "-3.4028235e38"},
       {-FLT_MAX, -999},
       true},
      {"1e39 is infinity, maximum",
       mixed,
       {"tmp", "max", "1e39"},
       mixed.vars[3].values,
       false},
      {"1e39 is infinity, minimum",
       mixed,
       {"tmp", "min", "1e39"},
       {kInf, -999.0, kNaN, kInf},
       true},
      {"-1e39 is minus infinity, maximum",
       mixed,
       {"tmp", "max", "-1e39"},
       {-kInf, -999.0, kNaN, -kInf},
       true},
      {"inf, minimum",
       mixed,
       {"tmp", "min", "inf"},
       {kInf, -999.0, kNaN, kInf},
       true},
      {"nan replaces nothing, maximum",
       mixed,
       {"tmp", "max", "nan"},
       mixed.vars[3].values,
       false},
      {"nan replaces nothing, minimum",
       mixed,
       {"tmp", "min", "nan"},
       mixed.vars[3].values,
       false},
      {"a cell equal to the bound, maximum",
       grid(1, 1, 3, {30, 1, -999}),
       {"tmp", "max", "30"},
       {30, 1, -999},
       false},
      {"a cell equal to the bound, minimum",
       grid(1, 1, 3, {0.5, 1, -999}),
       {"tmp", "min", "0.5"},
       {0.5, 1, -999},
       false},
      // 0.7f lies below the double 0.7: only the test in single precision
      // finds them equal.
      {"compared in single precision",
       grid(1, 1, 2, {0.7, 0.8}),
       {"tmp", "min", "0.7"},
       {0.7, 0.8},
       false},
      {"no records, stored as double",
       retyped(grid(0, 2, 3, {}), "tmp", NC_DOUBLE),
       {"tmp", "max", "1"},
       {},
       false},
      {"middle dimension of length 0, stored as double",
       empty_middle,
       {"v", "min", "1"},
       {},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.path("f.nc");
    fixture::write(path, c.file);
    const std::string before = fixture::read_bytes(path);
    backdate(path);

    const auto r = fixture::run(kTool, {path, c.args[0], c.args[1], c.args[2]});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(bits(Reader(path).floats(c.args[0])), bits(singles(c.want)));
    if (c.written) {
      // Nothing but the replaced cells differs from the original file.
      const std::string want_path = dir.path("want.nc");
      fixture::write(want_path, c.file);
      overwrite(want_path, c.args[0], singles(c.want));
      EXPECT_EQ(fixture::read_bytes(path), fixture::read_bytes(want_path));
    } else {
      EXPECT_EQ(fixture::read_bytes(path), before);
      // The netCDF-4 library stamps a file that it opens for writing.
      if (!c.file.netcdf4) {
        EXPECT_FALSE(written_since_backdate(path));
      }
    }
  }
}

// Runs that fail with one line and status 1, leaving the file untouched.
TEST(Capfield, FailuresReportOneLineAndChangeNothing) {
  // Every data cell but the missing one would change under "max 0".
  const File standard =
      grid(2, 2, 3, {1, -2, 3, -999, 5, -6, 7, 8, -9, 10, -11, 12});
  auto with = [&](std::function<void(File&)> edit) {
    return [=](const TempDir& d) {
      File f = standard;
      edit(f);
      fixture::write(d.path("f.nc"), f);
    };
  };
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> setup;  // beyond the standard file
    std::vector<std::string> args;  // "@x" is the path of x in the directory
    std::string out;
    std::string err = "";  // why, beside a line that stays as it was
  };
  const std::string usage = "Usage: capfield <file> <var> <max/min> <value>\n";
  const std::string wrong_dims =
      "Variable tmphas wrong number of dimensions (should be 3)\n";
  const Case cases[] = {
      {"no arguments", nullptr, {}, usage},
      {"three arguments", nullptr, {"@f.nc", "tmp", "max"}, usage},
      {"five arguments", nullptr, {"@f.nc", "tmp", "max", "0", "x"}, usage},
      {"Max",
       nullptr,
       {"@f.nc", "tmp", "Max", "0"},
       "Invalid clamp type: Max\n"},
      {"maxx",
       nullptr,
       {"@f.nc", "tmp", "maxx", "0"},
       "Invalid clamp type: maxx\n"},
      {"mIN",
       nullptr,
       {"@f.nc", "tmp", "mIN", "0"},
       "Invalid clamp type: mIN\n"},
      {"empty clamp type",
       nullptr,
       {"@f.nc", "tmp", "", "0"},
       "Invalid clamp type: \n"},
      {"abc", nullptr, {"@f.nc", "tmp", "max", "abc"}, "Invalid value: abc\n"},
      {"3O", nullptr, {"@f.nc", "tmp", "max", "3O"}, "Invalid value: 3O\n"},
      {"empty bound",
       nullptr,
       {"@f.nc", "tmp", "max", ""},
       "Invalid value: \n"},
      {"25.5xyz",
       nullptr,
       {"@f.nc", "tmp", "max", "25.5xyz"},
       "Invalid value: 25.5xyz\n"},
      {"blank before",
       nullptr,
       {"@f.nc", "tmp", "max", " 25.5"},
       "Invalid value:  25.5\n"},
      {"blank after",
       nullptr,
       {"@f.nc", "tmp", "max", "25.5 "},
       "Invalid value: 25.5 \n"},
      {"the bound is checked before the clamp type",
       nullptr,
       {"@f.nc", "tmp", "Max", "abc"},
       "Invalid value: abc\n"},
      {"the clamp type is checked before the open",
       nullptr,
       {"@none.nc", "tmp", "Max", "0"},
       "Invalid clamp type: Max\n"},
      {"missing file",
       nullptr,
       {"@none.nc", "tmp", "max", "0"},
       "Couldn't open file @none.nc for reading and writing\n",
       "capfield: @none.nc: no such file\n"},
      {"file cut short",
       [](const TempDir& d) { fixture::cut_short(d.path("f.nc"), 8); },
       {"@f.nc", "tmp", "max", "0"},
       "File @f.nc is shorter than its header says\n"},
      {"not a netCDF file",
       [](const TempDir& d) {
         std::FILE* f = std::fopen(d.path("f.nc").c_str(), "w");
         ASSERT_NE(f, nullptr);
         std::fputs("lat lon time\n", f);
         std::fclose(f);
       },
       {"@f.nc", "tmp", "max", "0"},
       "Couldn't open file @f.nc for reading and writing\n",
       "capfield: @f.nc: not a netCDF file\n"},
      // Two to four are clamped (levels_test.cpp).
      {"five dimensions",
       with([](File& f) {
         f.dims.push_back({"member", 1});
         f.dims.push_back({"level", 1});
         f.var("tmp").dims = {"time", "member", "level", "lat", "lon"};
       }),
       {"@f.nc", "tmp", "max", "0"},
       wrong_dims},
      {"one dimension",
       nullptr,
       {"@f.nc", "lat", "max", "0"},
       "Variable lathas wrong number of dimensions (should be 3)\n"},
      {"stored as text",
       with([](File& f) {
         f.var("tmp").type = NC_CHAR;
         f.var("tmp").values.clear();  // text takes no numbers
       }),
       {"@f.nc", "tmp", "max", "0"},
       "Failed to read data!\n",
       "@f.nc: variable \"tmp\" is stored as char, which holds no numbers\n"},
      // A clamp in place cannot keep packed or integer values exact.
      {"stored as short",
       with([](File& f) { f.var("tmp").type = NC_SHORT; }),
       {"@f.nc", "tmp", "min", "0"},
       "Variable \"tmp\" of @f.nc is stored as short: capfield clamps only "
       "float and double variables in place\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.path("f.nc");
    fixture::write(path, standard);
    if (c.setup) c.setup(dir);
    const std::string before = fixture::read_bytes(path);
    backdate(path);
    const auto r = fixture::run(kTool, dir.expand(c.args));
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out, dir.expand(c.out));
    EXPECT_EQ(r.err, dir.expand(c.err));
    EXPECT_EQ(fixture::read_bytes(path), before);
    EXPECT_FALSE(written_since_backdate(path));
    EXPECT_FALSE(fixture::exists(dir.path("none.nc")));
  }
}

// A name that the file lacks is named, with the status of the library's own
// lookup, which would end the run otherwise.
TEST(Capfield, MissingVariableIsNamed) {
  TempDir dir;
  const std::string path = dir.path("f.nc");
  fixture::write(path, grid(1, 1, 3, {1, 2, 3}));
  const std::string before = fixture::read_bytes(path);
  const auto r = fixture::run(kTool, {path, "rain", "max", "0"});
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  EXPECT_EQ(r.out, "File " + path + " has no variable \"rain\"\n");
  EXPECT_EQ(fixture::read_bytes(path), before);
}

// The file's permissions decide, also when the tests run as root: the tool
// then runs as an unprivileged user, with a writable file as the control.
// The tool is copied into the open directory, so that the user can start it
// wherever the build lies.
TEST(Capfield, ReadOnlyFileIsRefused) {
  const struct {
    const char* name;
    mode_t mode;
    int status;
    bool changed;
  } cases[] = {
      {"writable by all", 0666, 0, true},
      {"read-only", 0444, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_EQ(chmod(dir.dir.c_str(), 0755), 0);
    const std::string tool = dir.path("capfield");
    std::filesystem::copy_file(kTool, tool);
    const std::string path = dir.path("f.nc");
    fixture::write(path, grid(1, 1, 3, {1, 2, 3}));
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    const std::string before = fixture::read_bytes(path);

    const auto r = fixture::run(tool, {path, "tmp", "max", "1.5"}, 0, true);
    if (c.changed && r.status == 127)
      GTEST_SKIP() << "the unprivileged user cannot reach " << dir.dir;
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(r.out, c.changed ? ""
                               : "Couldn't open file " + path +
                                     " for reading and writing\n");
    // Standard error says why.
    EXPECT_EQ(
        r.err,
        c.changed ? "" : "capfield: " + path + ": no permission to write it\n");
    EXPECT_EQ(Reader(path).floats("tmp"),
              c.changed ? (std::vector<float>{1, 1.5f, 1.5f})
                        : (std::vector<float>{1, 2, 3}));
    if (!c.changed) {
      EXPECT_EQ(fixture::read_bytes(path), before);
    }
  }
}

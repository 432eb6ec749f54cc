// Files from outside the monthly grid file layout: every refusal is one
// line that names the file and what it lacks, with the status that scripts
// rely on, and no output is left behind; a declared missing value that no
// cell holds changes nothing (cf_inputs_test.cpp has the cells that do).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/fixture.h"

using fixture::File;
using fixture::TempDir;

namespace {

const std::string kAnomfold = ANOMFOLD_PATH;
const std::string kMeshfit = MESHFIT_PATH;
const std::string kCapfield = CAPFIELD_PATH;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// "tmp" over a 2 x 3 grid, `records` records of a ramp. Its rows lie at the
// poles, so that meshfit extrapolates no target row and notes none.
File grid(long records) {
  return fixture::monthly({-90, 90}, {0, 120, 240}, records, "tmp",
                          fixture::ramp(records * 6, 1, 0.5));
}

// The dimension `from` named `to`, also where the variables use it.
File dim_renamed(File f, const std::string& from, const std::string& to) {
  for (auto& dim : f.dims)
    if (dim.first == from) dim.first = to;
  for (auto& var : f.vars)
    for (auto& d : var.dims)
      if (d == from) d = to;
  return f;
}

File var_renamed(File f, const std::string& from, const std::string& to) {
  f.var(from).name = to;
  return f;
}

// "tmp" over (time, level, lat, lon), with one level.
File four_dimensional(File f) {
  f.dims.push_back({"level", 1});
  f.var("tmp").dims = {"time", "level", "lat", "lon"};
  return f;
}

// "tmp" over (time, member, level, lat, lon), one member of one level: one
// dimension more than the tools take.
File five_dimensional(File f) {
  f.dims.push_back({"member", 1});
  f.dims.push_back({"level", 1});
  f.var("tmp").dims = {"time", "member", "level", "lat", "lon"};
  return f;
}

// "tmp" over (lat, lon): the first record only.
File two_dimensional(File f) {
  f.var("tmp").dims = {"lat", "lon"};
  f.var("tmp").values.resize(6);
  return f;
}

// "tmp" over (lat): the first column of the first record only.
File one_dimensional(File f) {
  f.var("tmp").dims = {"lat"};
  f.var("tmp").values.resize(2);
  return f;
}

// "tmp" over (time, lon, lat): read by position, its rows would be its
// columns.
File transposed(File f) {
  f.var("tmp").dims = {"time", "lon", "lat"};
  return f;
}

// The base of anomfold over (month, y, x), dimensions of other names, which
// are read by position.
File month_y_x(File f) {
  return dim_renamed(dim_renamed(dim_renamed(f, "time", "month"), "lat", "y"),
                     "lon", "x");
}

// Adds the attribute `att` of `type` holding `value` to `var` of a written
// file, through the C library.
void declare(const std::string& path, const char* var, const char* att,
             nc_type type, double value) {
  int id = -1;
  int varid = -1;
  ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &id), NC_NOERR);
  ASSERT_EQ(nc_redef(id), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(id, var, &varid), NC_NOERR);
  ASSERT_EQ(nc_put_att_double(id, varid, att, type, 1, &value), NC_NOERR);
  ASSERT_EQ(nc_close(id), NC_NOERR);
}

// Adds the text attribute `att` holding `text` to `var` of a written file.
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

// The refusal of a "lat" or "lon" variable of rotated-pole coordinates.
std::string rotated(const std::string& file, const char* var,
                    const char* standard_name) {
  return std::string("Variable \"") + var + "\" of " + file +
         " holds rotated-pole coordinates (standard_name " + standard_name +
         "); the tools read only geographic latitude/longitude grids\n";
}

// One run of a tool on the files that `setup` leaves in a directory.
struct Case {
  const char* name;
  std::function<void(const TempDir&)> setup;
  std::vector<std::string> args;  // "@x" is the path of x in the directory
  int status;
  std::string out;       // all of standard output
  std::string err = "";  // all of standard error
};

// Runs every case in a directory of its own. A refused run changes no
// input and leaves no file behind, not even the hidden temporary output;
// a run with status 0 writes the same output as the same run on `clean`
// inputs, which `reference` writes.
void run_cases(const std::string& tool, const std::vector<Case>& cases,
               const std::function<void(const TempDir&)>& clean,
               const std::vector<std::string>& reference_args,
               const std::string& output) {
  TempDir reference;
  clean(reference);
  const auto ref = fixture::run(tool, reference.expand(reference_args));
  ASSERT_EQ(ref.status, 0) << ref.out << ref.err;
  const std::string expected = fixture::read_bytes(reference.path(output));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.setup(dir);
    if (::testing::Test::HasFatalFailure()) return;
    const auto before = fixture::entries(dir.dir);
    // The bytes of each input file (a directory has none).
    auto contents_of = [&](const std::string& name) {
      const std::string path = dir.path(name);
      return std::filesystem::is_regular_file(path) ? fixture::read_bytes(path)
                                                    : "";
    };
    std::vector<std::string> contents;
    for (const std::string& name : before)
      contents.push_back(contents_of(name));
    const auto r = fixture::run(tool, dir.expand(c.args));
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(r.out, dir.expand(c.out));
    EXPECT_EQ(r.err, dir.expand(c.err));
    if (c.status == 0) {
      EXPECT_EQ(fixture::read_bytes(dir.path(output)), expected);
      continue;
    }
    EXPECT_EQ(fixture::entries(dir.dir), before);
    for (std::size_t k = 0; k < before.size(); ++k)
      EXPECT_EQ(contents_of(before[k]), contents[k]) << before[k];
  }
}

// Writes base.nc and anom.nc, each from `grid(12)` changed by its function.
std::function<void(const TempDir&)> inputs(
    std::function<File(File)> base = [](File f) { return f; },
    std::function<File(File)> anom = [](File f) { return f; }) {
  return [=](const TempDir& d) {
    fixture::write(d.path("base.nc"), base(grid(12)));
    fixture::write(d.path("anom.nc"), anom(grid(12)));
  };
}

// The inputs of `inputs()` with `att` = `value` declared on "tmp" of `file`.
std::function<void(const TempDir&)> declaring(
    std::function<void(const TempDir&)> files, const char* file,
    const char* att, nc_type type, double value) {
  return [=](const TempDir& d) {
    files(d);
    declare(d.path(file), "tmp", att, type, value);
  };
}

// The files of `files` with the standard_name `name` on `var` of `file`.
std::function<void(const TempDir&)> naming(
    std::function<void(const TempDir&)> files, const char* file,
    const char* var, const char* name) {
  return [=](const TempDir& d) {
    files(d);
    label(d.path(file), var, "standard_name", name);
  };
}

File same(File f) { return f; }

}  // namespace

TEST(OutsideLayout, AnomfoldNamesTheFileAndWhatItLacks) {
  const std::vector<std::string> args = {"@base.nc", "@anom.nc", "tmp",
                                         "@out.nc"};
  const std::string applying = "Applying anomalies for tmp\n";
  auto missing = [](const char* file, const char* what) {
    return std::string("File @") + file + " has no " + what + "\n";
  };
  auto renamed_dim = [](const char* from) {
    return inputs(same, [=](File f) { return dim_renamed(f, from, "x"); });
  };
  auto renamed_var = [](const char* from) {
    return inputs(same, [=](File f) { return var_renamed(f, from, "x"); });
  };
  auto without_file = [](const char* name) {
    return [=](const TempDir& d) {
      inputs()(d);
      std::filesystem::remove(d.path(name));
    };
  };
  const std::string five_dims =
      "Variable \"tmp\" of @anom.nc has the dimensions (time, member, level, "
      "lat, lon); the tools read (time, lat, lon)\n";
  const std::vector<Case> cases = {
      {"no dimension lat", renamed_dim("lat"), args, 3,
       applying + missing("anom.nc", "dimension \"lat\"")},
      {"no dimension lon", renamed_dim("lon"), args, 3,
       applying + missing("anom.nc", "dimension \"lon\"")},
      {"no dimension time", renamed_dim("time"), args, 3,
       applying + missing("anom.nc", "dimension \"time\"")},
      {"no variable lat", renamed_var("lat"), args, 3,
       applying + missing("anom.nc", "variable \"lat\"")},
      {"no variable lon", renamed_var("lon"), args, 3,
       applying + missing("anom.nc", "variable \"lon\"")},
      {"no variable time", renamed_var("time"), args, 3,
       applying + missing("anom.nc", "variable \"time\"")},
      {"no data variable in the base",
       inputs([](File f) { return var_renamed(f, "tmp", "tas"); }), args, 3,
       applying + missing("base.nc", "variable \"tmp\"")},
      {"no data variable in the anomalies",
       inputs(same, [](File f) { return var_renamed(f, "tmp", "tas"); }), args,
       3, applying + missing("anom.nc", "variable \"tmp\"")},
      // The first name that the lookups miss: the anomaly file's
      // dimensions, then its variables, then the base's data variable.
      {"the anomaly file's dimension before the base's variable",
       inputs([](File f) { return var_renamed(f, "tmp", "tas"); },
              [](File f) {
                return var_renamed(dim_renamed(f, "lon", "x"), "lat", "y");
              }),
       args, 3, applying + missing("anom.nc", "dimension \"lon\"")},
      {"no anomaly file", without_file("anom.nc"), args, 3,
       applying + "File @anom.nc cannot be opened: no such file\n"},
      {"no base file", without_file("base.nc"), args, 3,
       applying + "File @base.nc cannot be opened: no such file\n"},
      {"neither input: the anomaly file is looked at first",
       [](const TempDir&) {}, args, 3,
       applying + "File @anom.nc cannot be opened: no such file\n"},
      {"base not a netCDF file",
       [](const TempDir& d) {
         inputs()(d);
         std::FILE* f = std::fopen(d.path("base.nc").c_str(), "w");
         std::fputs("lat,lon,tmp\n", f);
         std::fclose(f);
       },
       args, 3,
       applying + "File @base.nc cannot be opened: not a netCDF file\n"},
      {"anomaly file a directory",
       [](const TempDir& d) {
         fixture::write(d.path("base.nc"), grid(12));
         std::filesystem::create_directory(d.path("anom.nc"));
       },
       args, 3,
       applying + "File @anom.nc cannot be opened: it is a directory\n"},
      {"anomaly variable of five dimensions", inputs(same, five_dimensional),
       args, 1, applying + five_dims},
      // A series with levels takes a base with as many (levels_test.cpp).
      {"anomalies with levels, a base without", inputs(same, four_dimensional),
       args, 1,
       applying + "Base file @base.nc and anomaly file @anom.nc have "
                  "different levels of tmp: none and 1 (level)\n"},
      {"base variable of two dimensions", inputs(two_dimensional), args, 1,
       applying +
           "Variable \"tmp\" of @base.nc has the dimensions (lat, lon); the "
           "tools read (time, lat, lon)\n"},
      {"anomalies over (time, lon, lat)", inputs(same, transposed), args, 1,
       applying + "Variable \"tmp\" of @anom.nc has the dimensions (time, lon, "
                  "lat); the tools read (time, lat, lon)\n"},
      {"base over (time, lon, lat)", inputs(transposed), args, 1,
       applying + "Variable \"tmp\" of @base.nc has the dimensions (time, lon, "
                  "lat); the tools read (time, lat, lon)\n"},
      {"base over (month, y, x): read by position", inputs(month_y_x), args, 0,
       applying},
      {"rotated-pole latitudes",
       naming(inputs(), "anom.nc", "lat", "grid_latitude"), args, 1,
       applying + rotated("@anom.nc", "lat", "grid_latitude")},
      {"geographic latitudes by standard_name",
       naming(inputs(), "anom.nc", "lat", "latitude"), args, 0, applying},
      {"missing_value 1e20 in the anomalies",
       declaring(inputs(), "anom.nc", "missing_value", NC_FLOAT, 1e20), args, 0,
       applying},
      {"_FillValue NaN in the base",
       declaring(inputs(), "base.nc", "_FillValue", NC_FLOAT, kNaN), args, 0,
       applying},
      {"missing_value -32767 as a short",
       declaring(inputs(), "base.nc", "missing_value", NC_SHORT, -32767), args,
       0, applying},
      {"both attributes -999.0",
       declaring(
           declaring(inputs(), "anom.nc", "missing_value", NC_FLOAT, -999),
           "anom.nc", "_FillValue", NC_DOUBLE, -999),
       args, 0, applying},
      {"both attributes 1e20 on the anomalies",
       declaring(
           declaring(inputs(), "anom.nc", "missing_value", NC_DOUBLE, 1e20),
           "anom.nc", "_FillValue", NC_FLOAT, 1e20),
       args, 0, applying},
  };
  run_cases(kAnomfold, cases, inputs(), args, "out.nc");
}

TEST(OutsideLayout, MeshfitNamesTheFileAndWhatItLacks) {
  const std::vector<std::string> args = {"1.0", "@in.nc", "tmp", "@out.nc"};
  const std::string regridding = "Regridding @in.nc\n";
  auto input = [](std::function<File(File)> change) {
    return [=](const TempDir& d) {
      fixture::write(d.path("in.nc"), change(grid(2)));
    };
  };
  auto missing = [&](const char* what) {
    return regridding + "File @in.nc has no " + what + "\n";
  };
  auto renamed_dim = [&](const char* from) {
    return input([=](File f) { return dim_renamed(f, from, "x"); });
  };
  auto renamed_var = [&](const char* from) {
    return input([=](File f) { return var_renamed(f, from, "x"); });
  };
  // A file without time is read as a field without time (levels_test.cpp).
  const std::vector<Case> cases = {
      {"no dimension lat (named hlat)",
       input([](File f) { return dim_renamed(f, "lat", "hlat"); }), args, 3,
       missing("dimension \"lat\"")},
      {"no dimension lon", renamed_dim("lon"), args, 3,
       missing("dimension \"lon\"")},
      {"no variable lat", renamed_var("lat"), args, 3,
       missing("variable \"lat\"")},
      {"no variable lon", renamed_var("lon"), args, 3,
       missing("variable \"lon\"")},
      {"no variable time", renamed_var("time"), args, 3,
       missing("variable \"time\"")},
      {"no data variable",
       input(same),
       {"1.0", "@in.nc", "U", "@out.nc"},
       3,
       missing("variable \"U\"")},
      {"the dimension before the variables", input([](File f) {
         return var_renamed(dim_renamed(f, "lon", "x"), "lat", "y");
       }),
       args, 3, missing("dimension \"lon\"")},
      {"no input", [](const TempDir&) {}, args, 3,
       regridding + "File @in.nc cannot be opened: no such file\n"},
      {"input not a netCDF file",
       [](const TempDir& d) {
         std::FILE* f = std::fopen(d.path("in.nc").c_str(), "w");
         std::fputs("not netCDF\n", f);
         std::fclose(f);
       },
       args, 3,
       regridding + "File @in.nc cannot be opened: not a netCDF file\n"},
      {"variable of five dimensions", input(five_dimensional), args, 1,
       regridding +
           "Variable \"tmp\" of @in.nc has the dimensions (time, member, "
           "level, lat, lon); the tools read (time, lat, lon)\n"},
      {"variable of one dimension", input(one_dimensional), args, 1,
       regridding +
           "Variable \"tmp\" of @in.nc has the dimensions (lat); the tools "
           "read (time, lat, lon)\n"},
      {"variable over (time, lon, lat)", input(transposed), args, 1,
       regridding +
           "Variable \"tmp\" of @in.nc has the dimensions (time, lon, lat); "
           "the tools read (time, lat, lon)\n"},
      {"rotated-pole longitudes",
       naming(input(same), "in.nc", "lon", "grid_longitude"), args, 1,
       regridding + rotated("@in.nc", "lon", "grid_longitude")},
      {"geographic longitudes by standard_name",
       naming(input(same), "in.nc", "lon", "longitude"), args, 0, regridding},
      {"_FillValue 1e36 (a sea-ice field)",
       declaring(input(same), "in.nc", "_FillValue", NC_FLOAT, 1e36), args, 0,
       regridding},
      {"missing_value NaN",
       declaring(input(same), "in.nc", "missing_value", NC_DOUBLE, kNaN), args,
       0, regridding},
      {"missing_value -999.0",
       declaring(input(same), "in.nc", "missing_value", NC_FLOAT, -999), args,
       0, regridding},
  };
  run_cases(kMeshfit, cases, input(same), args, "out.nc");
}

// capfield keeps its own messages for a file that does not open and for a
// variable that is not three-dimensional; a missing variable is named.
TEST(OutsideLayout, CapfieldNamesTheFileAndWhatItLacks) {
  const std::vector<std::string> args = {"@f.nc", "tmp", "max", "3"};
  auto file = [](std::function<File(File)> change) {
    return [=](const TempDir& d) {
      fixture::write(d.path("f.nc"), change(grid(2)));
    };
  };
  const std::vector<Case> cases = {
      {"no such variable",
       file(same),
       {"@f.nc", "U", "max", "3"},
       3,
       "File @f.nc has no variable \"U\"\n"},
      {"no file", [](const TempDir&) {}, args, 1,
       "Couldn't open file @f.nc for reading and writing\n",
       "capfield: @f.nc: no such file\n"},
      {"a directory",
       [](const TempDir& d) {
         ASSERT_EQ(mkdir(d.path("f.nc").c_str(), 0755), 0);
       },
       args, 1, "Couldn't open file @f.nc for reading and writing\n",
       "capfield: @f.nc: it is a directory\n"},
      {"not a netCDF file",
       [](const TempDir& d) {
         std::FILE* f = std::fopen(d.path("f.nc").c_str(), "w");
         std::fputs("lat lon time\n", f);
         std::fclose(f);
       },
       args, 1, "Couldn't open file @f.nc for reading and writing\n",
       "capfield: @f.nc: not a netCDF file\n"},
      {"variable of five dimensions", file(five_dimensional), args, 1,
       "Variable tmphas wrong number of dimensions (should be 3)\n"},
      {"missing_value 1e20",
       declaring(file(same), "f.nc", "missing_value", NC_FLOAT, 1e20), args, 0,
       ""},
  };
  // The clamp rewrites its file in place, so the reference is the clamped
  // values rather than the file's bytes.
  TempDir reference;
  fixture::write(reference.path("f.nc"), grid(2));
  ASSERT_EQ(fixture::run(kCapfield, reference.expand(args)).status, 0);
  const std::vector<float> clamped =
      fixture::Reader(reference.path("f.nc")).floats("tmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.setup(dir);
    if (HasFatalFailure()) return;
    const auto before = fixture::entries(dir.dir);
    const std::string bytes = std::filesystem::is_regular_file(dir.path("f.nc"))
                                  ? fixture::read_bytes(dir.path("f.nc"))
                                  : "";
    const auto r = fixture::run(kCapfield, dir.expand(c.args));
    const bool clamps = c.status == 0;
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(r.out, dir.expand(c.out));
    EXPECT_EQ(r.err, dir.expand(c.err));
    EXPECT_EQ(fixture::entries(dir.dir), before);
    if (clamps) {
      EXPECT_EQ(fixture::Reader(dir.path("f.nc")).floats("tmp"), clamped);
    } else if (!bytes.empty()) {
      EXPECT_EQ(fixture::read_bytes(dir.path("f.nc")), bytes);
    }
  }
}

// An input that the user may not read names the reason. The tests may run
// as root: the tools then run as an unprivileged user, copied into the
// directory so that the user can start them wherever the build lies.
TEST(OutsideLayout, UnreadableInputIsNamed) {
  for (const std::string& tool : {kAnomfold, kMeshfit}) {
    SCOPED_TRACE(tool);
    TempDir dir;
    ASSERT_EQ(chmod(dir.dir.c_str(), 0777), 0);
    const std::string copy = dir.path("tool");
    std::filesystem::copy_file(tool, copy);
    fixture::write(dir.path("base.nc"), grid(12));
    fixture::write(dir.path("in.nc"), grid(12));
    ASSERT_EQ(chmod(dir.path("in.nc").c_str(), 0), 0);
    const bool anomfold = tool == kAnomfold;
    const std::vector<std::string> args =
        anomfold
            ? std::vector<std::string>{"@base.nc", "@in.nc", "tmp", "@out.nc"}
            : std::vector<std::string>{"1.0", "@in.nc", "tmp", "@out.nc"};
    const auto before = fixture::entries(dir.dir);
    const auto r = fixture::run(copy, dir.expand(args), 0, true);
    if (r.status == 127)
      GTEST_SKIP() << "the unprivileged user cannot reach " << dir.dir;
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_EQ(r.out, dir.expand((anomfold ? "Applying anomalies for tmp\n"
                                          : "Regridding @in.nc\n") +
                                std::string("File @in.nc cannot be opened: no "
                                            "permission to read it\n")));
    EXPECT_EQ(fixture::entries(dir.dir), before);
  }
}

// Inputs as files from elsewhere hold them: axes named otherwise and found
// by their CF attributes, declared missing values of every kind, data
// stored as double, int, byte or packed shorts. Each raw form must give,
// byte for byte, what the tools give on the same values in the layout
// (lat, lon, time; float; -999.0 in the missing cells), in every mode and
// method; capfield must clamp the stored values and leave the declared
// missing cells as they are.
#include <gtest/gtest.h>

#include <cmath>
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

// Every case: 4 rows by 8 columns, 12 records.
const std::vector<double> kLat = {-67.5, -22.5, 22.5, 67.5};
const std::vector<double> kLon = fixture::ramp(8, 0, 45);
constexpr long kRecords = 12;
constexpr long kValues = kRecords * 32;

// The missing cells: a block of "land" and a few cells of later records.
bool is_missing(long k) {
  const long cell = k % 32;
  return cell == 9 || cell == 10 || cell == 17 || k == 100 || k == 301;
}

// The stored integer of value k (-20 .. 20); `shift` makes another field.
double stored(long k, int shift) {
  return static_cast<double>((k * 7 + shift) % 41 - 20);
}

// An attribute to add to a written file: numbers of `type`, or a text (of
// netCDF-4 strings with `string`).
struct Att {
  std::string var;
  std::string name;
  nc_type type;
  std::vector<double> values;
  std::string text = "";
  bool string = false;
};

void add_attributes(const std::string& path, const std::vector<Att>& atts) {
  int id = -1;
  ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &id), NC_NOERR);
  ASSERT_EQ(nc_redef(id), NC_NOERR);
  for (const Att& a : atts) {
    int varid = -1;
    ASSERT_EQ(nc_inq_varid(id, a.var.c_str(), &varid), NC_NOERR) << a.var;
    const char* text = a.text.c_str();
    const int status =
        a.type == NC_CHAR
            ? (a.string ? nc_put_att_string(id, varid, a.name.c_str(), 1, &text)
                        : nc_put_att_text(id, varid, a.name.c_str(),
                                          a.text.size(), text))
            : nc_put_att_double(id, varid, a.name.c_str(), a.type,
                                a.values.size(), a.values.data());
    ASSERT_EQ(status, NC_NOERR) << a.var << ":" << a.name;
  }
  ASSERT_EQ(nc_close(id), NC_NOERR);
}

Att text(const std::string& var, const std::string& name,
         const std::string& value, bool string = false) {
  return {var, name, NC_CHAR, {}, value, string};
}

// The dimension and coordinate variable `from` named `to`.
void rename_axis(File& f, const std::string& from, const std::string& to) {
  for (auto& dim : f.dims)
    if (dim.first == from) dim.first = to;
  for (auto& var : f.vars) {
    if (var.name == from) var.name = to;
    for (auto& d : var.dims)
      if (d == from) d = to;
  }
}

// One raw form of an input: the file it writes for the stored integers of
// `shift`, and the value in the layout of each stored integer.
struct Form {
  const char* name;
  std::function<void(const std::string& path, int shift)> write;
  std::function<double(double s)> value = [](double s) {
    return 0.5 * s + 250;
  };
};

// The values of a form's file: `value` of each stored integer, `marker(k)`
// in the missing cells.
std::vector<double> data(int shift, const std::function<double(double)>& value,
                         const std::function<double(long)>& marker) {
  std::vector<double> v(static_cast<std::size_t>(kValues));
  for (long k = 0; k < kValues; ++k)
    v[static_cast<std::size_t>(k)] =
        is_missing(k) ? marker(k) : value(stored(k, shift));
  return v;
}

double unpacked(double s) { return 0.5 * s + 250; }
double layout_missing(long) { return -999.0; }

// The file in the layout, float and -999.0, that a form stands for.
void write_layout(const std::string& path, int shift, const Form& form) {
  fixture::write(path,
                 fixture::monthly(kLat, kLon, kRecords, "tas",
                                  data(shift, form.value, layout_missing)));
}

// A float file in the layout's names whose missing cells hold `marker`,
// with the attributes `atts` on "tas".
Form declaring(const char* name, std::function<double(long)> marker,
               std::vector<Att> atts) {
  return {name, [=](const std::string& path, int shift) {
            fixture::write(path,
                           fixture::monthly(kLat, kLon, kRecords, "tas",
                                            data(shift, unpacked, marker)));
            add_attributes(path, atts);
          }};
}

// Mid-month days of 2001, in `unit`s since 2001-01-01 (days or seconds):
// dates that run January, February, ... as anomfold wants them.
std::vector<double> months_of_2001(double unit) {
  std::vector<double> t;
  for (double day : {15, 45, 74, 105, 135, 166, 196, 227, 258, 288, 319, 349})
    t.push_back(day * unit);
  return t;
}

// The layout's values on axes renamed to `lat`, `lon`, `time`, with the
// attributes `atts`, in netCDF-4 with `netcdf4`; the time values are
// months_of_2001(`unit`).
Form renamed(const char* name, const char* lat, const char* lon,
             const char* time, std::vector<Att> atts, bool netcdf4 = false,
             double unit = 1) {
  return {name, [=](const std::string& path, int shift) {
            File f = fixture::monthly(kLat, kLon, kRecords, "tas",
                                      data(shift, unpacked, layout_missing));
            f.var("time").type = NC_DOUBLE;
            f.var("time").values = months_of_2001(unit);
            rename_axis(f, "lat", lat);
            rename_axis(f, "lon", lon);
            rename_axis(f, "time", time);
            f.netcdf4 = netcdf4;
            fixture::write(path, f);
            add_attributes(path, atts);
          }};
}

// Data stored as `type`, holding `value_of` each stored integer and
// `marker` in the missing cells, with the attributes `atts` on "tas".
Form typed(const char* name, nc_type type,
           std::function<double(double)> stored_value, double marker,
           std::vector<Att> atts, std::function<double(double)> value) {
  return {name,
          [=](const std::string& path, int shift) {
            File f = fixture::monthly(
                kLat, kLon, kRecords, "tas",
                data(shift, stored_value, [=](long) { return marker; }));
            f.var("tas").type = type;
            fixture::write(path, f);
            add_attributes(path, atts);
          },
          value};
}

double same(double s) { return s; }

std::vector<Form> forms() {
  const auto alternate = [](double a, double b) {
    return [=](long k) { return k % 2 == 0 ? a : b; };
  };
  return {
      renamed("axes named XAX1, YAX1, T by their units", "YAX1", "XAX1", "T",
              {text("YAX1", "units", "degree_N"),
               text("XAX1", "units", "degrees_east"),
               text("T", "units", "days since 2001-01-01")}),
      renamed("latitude, longitude and valid_time", "latitude", "longitude",
              "valid_time",
              {text("valid_time", "units", "seconds since 2001-01-01")}, false,
              86400),
      renamed("standard_name and axis", "j", "i", "t",
              {text("j", "standard_name", "latitude"), text("i", "axis", "X"),
               text("t", "standard_name", "time")}),
      renamed("netCDF-4 string attributes", "y", "x", "t",
              {text("y", "units", "degrees_north", true),
               text("x", "units", "degrees_east", true),
               text("t", "axis", "T", true)},
              true),
      declaring("_FillValue -1e34", [](long) { return -1e34; },
                {{"tas", "_FillValue", NC_FLOAT, {-1e34}}}),
      declaring("missing_value 1e20 as a double", [](long) { return 1e20; },
                {{"tas", "missing_value", NC_DOUBLE, {1e20}}}),
      declaring("missing_value of two values", alternate(-1e34, 1e20),
                {{"tas", "missing_value", NC_FLOAT, {-1e34, 1e20}}}),
      declaring("_FillValue and missing_value apart", alternate(-1e34, 1e34),
                {{"tas", "_FillValue", NC_FLOAT, {-1e34}},
                 {"tas", "missing_value", NC_FLOAT, {1e34}}}),
      declaring("_FillValue NaN", [](long) { return kNaN; },
                {{"tas", "_FillValue", NC_FLOAT, {kNaN}}}),
      typed("double with _FillValue -1e34", NC_DOUBLE, unpacked, -1e34,
            {{"tas", "_FillValue", NC_DOUBLE, {-1e34}}}, unpacked),
      typed("packed short", NC_SHORT, same, -32767,
            {{"tas", "scale_factor", NC_DOUBLE, {0.5}},
             {"tas", "add_offset", NC_DOUBLE, {250}},
             {"tas", "_FillValue", NC_SHORT, {-32767}},
             {"tas", "missing_value", NC_SHORT, {-32767}}},
            unpacked),
      // A float scale_factor: the unpacking is made in double from the
      // float's own value, then rounded once.
      typed("packed short, float attributes", NC_SHORT, same, -999,
            {{"tas", "scale_factor", NC_FLOAT, {0.01}},
             {"tas", "add_offset", NC_FLOAT, {270}},
             {"tas", "missing_value", NC_SHORT, {-999}}},
            [](double s) {
              return static_cast<float>(s * static_cast<double>(0.01f) + 270.0);
            }),
      typed("packed byte", NC_BYTE, same, -127,
            {{"tas", "scale_factor", NC_FLOAT, {0.5}},
             {"tas", "add_offset", NC_FLOAT, {250}},
             {"tas", "_FillValue", NC_BYTE, {-127}}},
            unpacked),
      typed("int, missing_value -2147483647", NC_INT, same, -2147483647,
            {{"tas", "missing_value", NC_INT, {-2147483647}}}, same),
  };
}

// The output of a tool run that must succeed.
std::string output_of(const std::string& tool,
                      const std::vector<std::string>& args,
                      const std::string& out, const std::string& say,
                      std::string* err = nullptr) {
  const auto r = fixture::run(tool, args);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, say + "\n");
  if (err != nullptr) *err = r.err;
  return fixture::read_bytes(out);
}

TEST(CfInputs, MeshfitGivesTheBytesOfTheLayout) {
  const std::vector<std::vector<std::string>> runs = {
      {},
      {"--missing=propagate"},
      {"--missing=fill"},
      {"--no-extrapolate"},
      {"--method=conservative"},
      {"--method=nearest"},
  };
  for (const Form& form : forms()) {
    TempDir dir;
    form.write(dir.path("raw.nc"), 0);
    write_layout(dir.path("layout.nc"), 0, form);
    for (const auto& options : runs) {
      SCOPED_TRACE(std::string(form.name) +
                   ", options: " + (options.empty() ? "none" : options[0]));
      auto args = [&](const char* in, const char* out) {
        std::vector<std::string> a = options;
        for (const std::string& s : {std::string("1.0"), dir.path(in),
                                     std::string("tas"), dir.path(out)})
          a.push_back(s);
        return a;
      };
      std::string want_err, err;
      const std::string want =
          output_of(kMeshfit, args("layout.nc", "a.nc"), dir.path("a.nc"),
                    "Regridding " + dir.path("layout.nc"), &want_err);
      EXPECT_EQ(output_of(kMeshfit, args("raw.nc", "b.nc"), dir.path("b.nc"),
                          "Regridding " + dir.path("raw.nc"), &err),
                want);
      // The note of the blended cells counts the declared ones too.
      EXPECT_EQ(err, want_err);
    }
  }
}

TEST(CfInputs, AnomfoldGivesTheBytesOfTheLayout) {
  for (const Form& form : forms()) {
    SCOPED_TRACE(form.name);
    TempDir dir;
    form.write(dir.path("base.nc"), 0);
    form.write(dir.path("anom.nc"), 5);
    write_layout(dir.path("layout_base.nc"), 0, form);
    write_layout(dir.path("layout_anom.nc"), 5, form);
    const std::string say = "Applying anomalies for tas";
    const std::string want =
        output_of(kAnomfold,
                  {dir.path("layout_base.nc"), dir.path("layout_anom.nc"),
                   "tas", dir.path("a.nc")},
                  dir.path("a.nc"), say);
    EXPECT_EQ(output_of(kAnomfold,
                        {dir.path("base.nc"), dir.path("anom.nc"), "tas",
                         dir.path("b.nc")},
                        dir.path("b.nc"), say),
              want);
  }
}

// The refusals of the layout hold for axes found by their attributes: a
// rotated pole (also named by a netCDF-4 string, which an earlier reader of
// only classic text let through), a variable over (time, lon, lat) by the
// file's own names, and two dimensions that say one axis.
TEST(CfInputs, RefusalsHoldOnAxesFoundByAttributes) {
  const auto rotated = [](bool string) {
    return [=](const std::string& path) {
      File f = fixture::monthly(kLat, kLon, 1, "tas", fixture::ramp(32, 0, 1));
      rename_axis(f, "lat", "rlat");
      rename_axis(f, "lon", "rlon");
      f.netcdf4 = string;
      fixture::write(path, f);
      add_attributes(path,
                     {text("rlat", "axis", "Y", string),
                      text("rlat", "standard_name", "grid_latitude", string),
                      text("rlon", "axis", "X", string)});
    };
  };
  const struct {
    const char* name;
    std::function<void(const std::string&)> write;
    std::string line;  // after "Regridding <path>", naming the file as @
    int status;
  } cases[] = {
      {"rotated pole, classic text", rotated(false),
       "Variable \"rlat\" of @ holds rotated-pole coordinates (standard_name "
       "grid_latitude); the tools read only geographic latitude/longitude "
       "grids",
       1},
      {"rotated pole, netCDF-4 strings", rotated(true),
       "Variable \"rlat\" of @ holds rotated-pole coordinates (standard_name "
       "grid_latitude); the tools read only geographic latitude/longitude "
       "grids",
       1},
      {"over (time, longitude, latitude)",
       [](const std::string& path) {
         File f =
             fixture::monthly(kLat, kLon, 1, "tas", fixture::ramp(32, 0, 1));
         rename_axis(f, "lat", "latitude");
         rename_axis(f, "lon", "longitude");
         f.var("tas").dims = {"time", "longitude", "latitude"};
         fixture::write(path, f);
       },
       "Variable \"tas\" of @ has the dimensions (time, longitude, "
       "latitude); the tools read (time, lat, lon)",
       1},
      {"two latitudes",
       [](const std::string& path) {
         File f =
             fixture::monthly(kLat, kLon, 1, "tas", fixture::ramp(32, 0, 1));
         rename_axis(f, "lat", "y1");
         f.dims.push_back({"y2", 4});
         f.vars.push_back({"y2", NC_FLOAT, {"y2"}, kLat});
         fixture::write(path, f);
         add_attributes(path, {text("y1", "units", "degrees_north"),
                               text("y2", "standard_name", "latitude")});
       },
       "File @ has more than one latitude dimension (y1, y2)", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.path("in.nc");
    c.write(path);
    const auto r =
        fixture::run(kMeshfit, {"1.0", path, "tas", dir.path("out.nc")});
    std::string line = c.line;
    line.replace(line.find('@'), 1, path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "Regridding " + path + "\n" + line + "\n");
    EXPECT_FALSE(fixture::exists(dir.path("out.nc")));
  }
}

// The dates of a time axis named otherwise: --by-date reads its months and
// --keep-time keeps it, as they do for "time".
TEST(CfInputs, AnomfoldReadsTheDatesOfATimeAxisNamedOtherwise) {
  TempDir dir;
  // Fourteen months from March 2001: mid-month days since 2001-01-01.
  const std::vector<double> days = {74,  105, 135, 166, 196, 227, 258,
                                    288, 319, 349, 380, 410, 439, 470};
  const auto anomalies = [&](const char* time, const char* lat,
                             const char* lon) {
    File f = fixture::monthly(kLat, kLon, 14, "tas", fixture::ramp(448, 0, 1));
    f.var("time").type = NC_DOUBLE;
    f.var("time").values = days;
    rename_axis(f, "time", time);
    rename_axis(f, "lat", lat);
    rename_axis(f, "lon", lon);
    return f;
  };
  write_layout(dir.path("base.nc"), 0, forms()[0]);
  fixture::write(dir.path("layout.nc"), anomalies("time", "lat", "lon"));
  fixture::write(dir.path("raw.nc"),
                 anomalies("valid_time", "latitude", "longitude"));
  for (const char* file : {"layout.nc", "raw.nc"})
    add_attributes(dir.path(file), {text(file[0] == 'r' ? "valid_time" : "time",
                                         "units", "days since 2001-01-01")});
  const std::string say = "Applying anomalies for tas";
  auto run = [&](const char* anom, const char* out) {
    return output_of(kAnomfold,
                     {"--by-date", "--keep-time", dir.path("base.nc"),
                      dir.path(anom), "tas", dir.path(out)},
                     dir.path(out), say);
  };
  EXPECT_EQ(run("raw.nc", "b.nc"), run("layout.nc", "a.nc"));
}

// The base check on axes found by their attributes, in both files: a base
// whose columns are shifted was added to the wrong cells without a word.
TEST(CfInputs, AnomfoldComparesTheGridsOfAxesNamedOtherwise) {
  TempDir dir;
  const Form anom = forms()[0];
  anom.write(dir.path("anom.nc"), 5);
  File base = fixture::monthly(kLat, fixture::ramp(8, 10, 45), kRecords, "tas",
                               data(0, unpacked, layout_missing));
  rename_axis(base, "lat", "latitude");
  rename_axis(base, "lon", "LON180");
  fixture::write(dir.path("base.nc"), base);
  add_attributes(dir.path("base.nc"),
                 {text("LON180", "standard_name", "longitude")});
  const auto r = fixture::run(
      kAnomfold,
      {dir.path("base.nc"), dir.path("anom.nc"), "tas", dir.path("out.nc")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Base file " + dir.path("base.nc") + " and anomaly file " +
                       dir.path("anom.nc") +
                       " have different lon values (10 and 0 at index 0)\n");
  EXPECT_FALSE(fixture::exists(dir.path("out.nc")));
}

// capfield clamps the stored values in their own type and leaves the
// declared missing cells, byte for byte: the file equals one written with
// the clamped values. It destroyed -1e34 land cells of a clamp to a
// minimum in place.
TEST(CfInputs, CapfieldSparesDeclaredMissingCells) {
  const struct {
    const char* name;
    nc_type type;
    std::vector<double> cells;
    std::vector<Att> atts;
    const char* mode;
    const char* bound;
    std::vector<double> clamped;
  } cases[] = {
      {"float, _FillValue -1e34, min",
       NC_FLOAT,
       {-1e34, -2.5, 3, -999, -1e34, -1.8},
       {{"tmp", "_FillValue", NC_FLOAT, {-1e34}}},
       "min",
       "-1.8",
       {-1e34, -1.8, 3, -999, -1e34, -1.8}},
      {"float, missing_value 1e20 and 1e36, max",
       NC_FLOAT,
       {1e20, 40, 1e36, 2, 31, 1e30},
       {{"tmp", "missing_value", NC_DOUBLE, {1e20, 1e36}}},
       "max",
       "30",
       {1e20, 30, 1e36, 2, 30, 30}},
      {"float, _FillValue NaN",
       NC_FLOAT,
       {kNaN, 5, -5, kNaN, 0, 1},
       {{"tmp", "_FillValue", NC_FLOAT, {kNaN}}},
       "max",
       "0.5",
       {kNaN, 0.5, -5, kNaN, 0, 0.5}},
      // In double: a bound that float would round is kept as given.
      {"double, _FillValue -1e34, min",
       NC_DOUBLE,
       {-1e34, 0.1, 0.3, -999, 0.2, 0.25},
       {{"tmp", "_FillValue", NC_DOUBLE, {-1e34}}},
       "min",
       "0.2",
       {-1e34, 0.2, 0.3, -999, 0.2, 0.25}},
      {"double, nothing declared",
       NC_DOUBLE,
       {1, 2, 3, 4, 5, 6},
       {},
       "max",
       "3.5",
       {1, 2, 3, 3.5, 3.5, 3.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto write = [&](const std::string& path, const std::vector<double>& v) {
      File f = fixture::monthly({-45, 45}, {0, 120, 240}, 1, "tmp", v);
      f.var("tmp").type = c.type;
      fixture::write(path, f);
      add_attributes(path, c.atts);
    };
    write(dir.path("f.nc"), c.cells);
    write(dir.path("want.nc"), c.clamped);
    const auto r =
        fixture::run(kCapfield, {dir.path("f.nc"), "tmp", c.mode, c.bound});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(fixture::read_bytes(dir.path("f.nc")),
              fixture::read_bytes(dir.path("want.nc")));
  }
}

// A clamp in place cannot keep packed or integer values exact: refused
// with one line, the file unchanged.
TEST(CfInputs, CapfieldRefusesPackedAndIntegerData) {
  const struct {
    const char* name;
    nc_type type;
    std::vector<Att> atts;
    std::string line;
  } cases[] = {
      {"packed short",
       NC_SHORT,
       {{"tmp", "scale_factor", NC_DOUBLE, {0.01}},
        {"tmp", "add_offset", NC_DOUBLE, {270}}},
       " is stored as short, packed with scale_factor and add_offset: "
       "capfield clamps only unpacked float and double variables in place\n"},
      {"packed float",
       NC_FLOAT,
       {{"tmp", "scale_factor", NC_FLOAT, {2}}},
       " is stored as float, packed with scale_factor and add_offset: "
       "capfield clamps only unpacked float and double variables in place\n"},
      {"byte",
       NC_BYTE,
       {},
       " is stored as byte: capfield clamps only float and double variables "
       "in place\n"},
      {"int",
       NC_INT,
       {},
       " is stored as int: capfield clamps only float and double variables "
       "in place\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.path("f.nc");
    File f = fixture::monthly({-45, 45}, {0, 120, 240}, 1, "tmp",
                              {1, 2, 3, 4, 5, 6});
    f.var("tmp").type = c.type;
    fixture::write(path, f);
    add_attributes(path, c.atts);
    const std::string before = fixture::read_bytes(path);
    const auto r = fixture::run(kCapfield, {path, "tmp", "max", "3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Variable \"tmp\" of " + path + c.line);
    EXPECT_EQ(fixture::read_bytes(path), before);
  }
}

}  // namespace

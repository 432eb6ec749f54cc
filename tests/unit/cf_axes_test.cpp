// The axes of a file found by the CF vocabulary (gridfile/cf_axes.h), with
// text attributes of both kinds: classic characters and netCDF-4 strings,
// read through the one reader (gridfile/attributes.h).
#include "gridfile/cf_axes.h"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <string>
#include <vector>

#include "gridfile/attributes.h"
#include "tests/support/fixture.h"

namespace {

using fixture::TempDir;

// One one-dimensional variable and its text attributes (name, value).
struct Coord {
  std::string name;
  // Must be one of the names passed to open_file as `dims`, since the dimension is looked up there
  // by name. It may differ from `name`, as for nav_lat along "j".
  std::string dim;
  std::vector<std::pair<std::string, std::string>> atts;
};

// A netCDF-4 file of the dimensions `dims` (each of length 2) and the
// variables `coords`, whose attributes are strings or, with `chars`,
// classic characters.
int open_file(const TempDir& dir, const std::vector<std::string>& dims,
              const std::vector<Coord>& coords, bool chars) {
  // The file name is fixed and NC_CLOBBER replaces an existing file, so a second call with the
  // same directory would overwrite the first file. Each case therefore makes its own directory.
  const std::string path = dir.path("f.nc");
  int id = -1;
  // The netCDF-4 format is needed for the string attributes: the classic formats have no string
  // type, and nc_put_att_string would fail on them.
  EXPECT_EQ(nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4, &id), NC_NOERR);
  for (const std::string& d : dims) {
    int dimid = -1;
    EXPECT_EQ(nc_def_dim(id, d.c_str(), 2, &dimid), NC_NOERR);
  }
  for (const Coord& c : coords) {
    int dimid = -1, varid = -1;
    EXPECT_EQ(nc_inq_dimid(id, c.dim.c_str(), &dimid), NC_NOERR);
    EXPECT_EQ(nc_def_var(id, c.name.c_str(), NC_FLOAT, 1, &dimid, &varid),
              NC_NOERR);
    for (const auto& [att, text] : c.atts) {
      // nc_put_att_string takes an array of C strings, so the address of this pointer with a count
      // of 1 makes an attribute of one string. nc_put_att_text takes a length instead, and
      // text.size() leaves the terminating zero out of the file.
      const char* value = text.c_str();
      EXPECT_EQ(
          chars ? nc_put_att_text(id, varid, att.c_str(), text.size(), value)
                : nc_put_att_string(id, varid, att.c_str(), 1, &value),
          NC_NOERR);
    }
  }
  // No values are written, as only names and attributes matter here. Closing ends define mode and
  // writes the file out; the tests then read it under a new, read-only id, which the caller has to
  // close.
  EXPECT_EQ(nc_close(id), NC_NOERR);
  EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &id), NC_NOERR);
  return id;
}

// The name of the one dimension found, "(none)" or "(several)".
std::string found(int id, CfAxis axis) {
  // No dimension in these tests has a name in brackets, so one string comparison tells none, one
  // and several apart.
  const std::vector<int> dims = gridfile::axis_dimensions(id, axis);
  if (dims.empty()) return "(none)";
  if (dims.size() > 1) return "(several)";
  return gridfile::dimension_name(id, dims[0]);
}

TEST(CfAxes, EachFormInBothKindsOfText) {
  // `lat`, `lon` and `time` are the results expected of found(). In the second case "lat" wins
  // although "latitude" comes first in `dims`, and "LONGITUDE" is found with no variable in the
  // file at all. In the fourth, nav_lat leads to "j": the answer is the variable's dimension, not
  // its own name.
  const struct {
    const char* name;
    std::vector<std::string> dims;
    std::vector<Coord> coords;
    const char* lat;
    const char* lon;
    const char* time;
  } cases[] = {
      {"the layout's names",
       {"lat", "lon", "time"},
       {{"lat", "lat", {}}, {"lon", "lon", {}}, {"time", "time", {}}},
       "lat",
       "lon",
       "time"},
      {"the layout's name before the vocabulary's others",
       {"latitude", "lat", "LONGITUDE"},
       {},
       "lat",
       "LONGITUDE",
       "(none)"},
      {"units on axes named otherwise",
       {"YAX1", "XAX1", "T"},
       {{"YAX1", "YAX1", {{"units", "degree_N"}}},
        {"XAX1", "XAX1", {{"units", "degrees_east"}}},
        {"T", "T", {{"units", "months since 1960-01-01"}}}},
       "YAX1",
       "XAX1",
       "T"},
      {"standard_name and axis",
       {"j", "i", "t"},
       {{"nav_lat", "j", {{"standard_name", "latitude"}}},
        {"nav_lon", "i", {{"axis", "X"}}},
        {"t", "t", {{"axis", "T"}}}},
       "j",
       "i",
       "t"},
      {"attributes that say nothing",
       {"y", "x", "t"},
       {{"y", "y", {{"units", "degrees"}}},
        {"x", "x", {{"long_name", "longitude"}}},
        {"t", "t", {{"units", "days"}}}},
       "(none)",
       "(none)",
       "(none)"},
      {"two dimensions that say latitude",
       {"y1", "y2", "lon"},
       {{"y1", "y1", {{"units", "degrees_north"}}},
        {"y2", "y2", {{"standard_name", "latitude"}}}},
       "(several)",
       "lon",
       "(none)"},
  };
  for (const auto& c : cases) {
    // The expected names are shared by both runs: how a text is stored must not change which axis
    // it names.
    for (const bool chars : {true, false}) {
      SCOPED_TRACE(std::string(c.name) +
                   (chars ? ", characters" : ", strings"));
      TempDir dir;
      const int id = open_file(dir, c.dims, c.coords, chars);
      EXPECT_EQ(found(id, CfAxis::latitude), c.lat);
      EXPECT_EQ(found(id, CfAxis::longitude), c.lon);
      EXPECT_EQ(found(id, CfAxis::time), c.time);
      nc_close(id);
    }
  }
}

TEST(CfAxes, CoordinateVariableOfADimension) {
  TempDir dir;
  // "lat" over "lat" without attributes; "latitude" the one variable along
  // "y" that says latitude, beside one that says nothing; "x" has two.
  const int id = open_file(dir, {"lat", "y", "x"},
                           {{"lat", "lat", {}},
                            {"other", "y", {}},
                            {"latitude", "y", {{"units", "degrees_north"}}},
                            {"lon_a", "x", {{"units", "degrees_east"}}},
                            {"lon_b", "x", {{"axis", "X"}}}},
                           false);
  // A negative result stands for no variable and must not reach nc_inq_varname. The buffer has one
  // char beyond NC_MAX_NAME for the terminating zero.
  auto var_name = [&](int dim) {
    const int var = gridfile::axis_variable(id, CfAxis::latitude, dim, false);
    if (var < 0) return std::string("(none)");
    char name[NC_MAX_NAME + 1] = "";
    nc_inq_varname(id, var, name);
    return std::string(name);
  };
  int lat = -1, y = -1, x = -1;
  ASSERT_EQ(nc_inq_dimid(id, "lat", &lat), NC_NOERR);
  ASSERT_EQ(nc_inq_dimid(id, "y", &y), NC_NOERR);
  ASSERT_EQ(nc_inq_dimid(id, "x", &x), NC_NOERR);
  EXPECT_EQ(var_name(lat), "lat");
  EXPECT_EQ(var_name(y), "latitude");
  // lon_a says longitude by its units and lon_b by its axis attribute, so neither is picked: the
  // result is -1, not the first match.
  EXPECT_EQ(gridfile::axis_variable(id, CfAxis::longitude, x, false), -1);
  nc_close(id);
}

// A classic text up to a zero byte written with it, and the strings of a
// netCDF-4 attribute joined by a line break.
TEST(CfAxes, TextAttributesOfBothKinds) {
  TempDir dir;
  const std::string path = dir.path("t.nc");
  int id = -1, varid = -1;
  ASSERT_EQ(nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4, &id), NC_NOERR);
  ASSERT_EQ(nc_def_var(id, "v", NC_FLOAT, 0, nullptr, &varid), NC_NOERR);
  // The 13 characters and the zero written after them make 14, so the stored attribute really ends
  // in a zero byte that the reader has to drop.
  ASSERT_EQ(nc_put_att_text(id, varid, "units", 14, "degrees_north\0"),
            NC_NOERR);
  const char* two[] = {"first", "second"};
  ASSERT_EQ(nc_put_att_string(id, varid, "history", 2, two), NC_NOERR);
  const double number = 1;
  // A numeric attribute to set against the texts: each reader below returns false for the other's
  // kind, and text_attribute also for a name that is absent.
  ASSERT_EQ(nc_put_att_double(id, varid, "scale", NC_DOUBLE, 1, &number),
            NC_NOERR);
  std::string text;
  EXPECT_TRUE(gridfile::text_attribute(id, varid, "units", text));
  EXPECT_EQ(text, "degrees_north");
  EXPECT_TRUE(gridfile::text_attribute(id, varid, "history", text));
  EXPECT_EQ(text, "first\nsecond");
  EXPECT_FALSE(gridfile::text_attribute(id, varid, "scale", text));
  EXPECT_FALSE(gridfile::text_attribute(id, varid, "absent", text));
  std::vector<double> values;
  EXPECT_TRUE(gridfile::number_attribute(id, varid, "scale", values));
  EXPECT_EQ(values, std::vector<double>{1});
  EXPECT_FALSE(gridfile::number_attribute(id, varid, "units", values));
  nc_close(id);
}

}  // namespace

// The CF vocabulary: each form by which a latitude, longitude or time axis
// is recognised, and the forms that must not pass for one.
#include "grid/cf_names.h"

#include <gtest/gtest.h>

namespace {

// Names are compared whole and without regard to case: "LAT" and "Latitude" pass, but "hlat",
// "LON180" and "valid_time" show that containing the word is not enough. "x" and "y" fail as
// names; those letters count only as an axis attribute.
TEST(CfNames, DimensionNames) {
  const struct {
    CfAxis axis;
    const char* name;
    bool named;
  } cases[] = {
      {CfAxis::latitude, "lat", true},
      {CfAxis::latitude, "latitude", true},
      {CfAxis::latitude, "Latitude", true},
      {CfAxis::latitude, "LAT", true},
      {CfAxis::latitude, "hlat", false},
      {CfAxis::latitude, "y", false},
      {CfAxis::latitude, "lon", false},
      {CfAxis::longitude, "lon", true},
      {CfAxis::longitude, "LONGITUDE", true},
      {CfAxis::longitude, "LON180", false},
      {CfAxis::longitude, "x", false},
      {CfAxis::time, "time", true},
      {CfAxis::time, "TIME", true},
      {CfAxis::time, "valid_time", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cf_names_axis(c.axis, c.name), c.named);
  }
}

TEST(CfNames, AttributesThatSayAnAxis) {
  // Each row that should say the axis has a single telling attribute, so one is enough. A false
  // row may carry two, as "degrees_north" with "Y" for time, where both speak for another axis. A
  // time unit needs all its parts: "days since" lacks the reference date and "since 2000-01-01"
  // lacks the unit.
  const struct {
    CfAxis axis;
    const char* standard_name;
    const char* units;
    const char* axis_att;
    bool says;
  } cases[] = {
      // Each CF spelling of degrees north and east, in any case.
      {CfAxis::latitude, "", "degrees_north", "", true},
      {CfAxis::latitude, "", "degree_north", "", true},
      {CfAxis::latitude, "", "degree_N", "", true},
      {CfAxis::latitude, "", "degrees_N", "", true},
      {CfAxis::latitude, "", "degreeN", "", true},
      {CfAxis::latitude, "", "degreesN", "", true},
      {CfAxis::latitude, "", "Degrees_North", "", true},
      {CfAxis::longitude, "", "degrees_east", "", true},
      {CfAxis::longitude, "", "degree_E", "", true},
      {CfAxis::longitude, "", "degreesE", "", true},
      {CfAxis::latitude, "latitude", "", "", true},
      {CfAxis::longitude, "LONGITUDE", "", "", true},
      {CfAxis::latitude, "", "", "Y", true},
      {CfAxis::latitude, "", "", "y", true},
      {CfAxis::longitude, "", "", "X", true},
      // Not an axis: plain degrees, the other axis, a rotated pole's names.
      {CfAxis::latitude, "", "degrees", "", false},
      {CfAxis::latitude, "", "degrees_east", "X", false},
      {CfAxis::longitude, "", "degrees_north", "", false},
      {CfAxis::latitude, "grid_latitude", "degrees", "", false},
      {CfAxis::latitude, "", "", "", false},
      // Time: a unit since a reference, standard_name time or axis T.
      {CfAxis::time, "", "days since 2000-01-01", "", true},
      {CfAxis::time, "", "seconds since 1970-01-01 00:00:00", "", true},
      {CfAxis::time, "", "Hours Since 1900-1-1", "", true},
      {CfAxis::time, "time", "", "", true},
      {CfAxis::time, "", "", "T", true},
      {CfAxis::time, "", "days", "", false},
      {CfAxis::time, "", "since 2000-01-01", "", false},
      {CfAxis::time, "", "days since", "", false},
      {CfAxis::time, "", "degrees_north", "Y", false},
  };
  for (const auto& c : cases) {
    // The rows have no names, so the trace spells out their values, each in brackets to make an
    // empty one visible.
    SCOPED_TRACE(std::string(cf_rule(c.axis).word) + " [" + c.standard_name +
                 "] [" + c.units + "] [" + c.axis_att + "]");
    EXPECT_EQ(cf_attributes_say(c.axis, c.standard_name, c.units, c.axis_att),
              c.says);
  }
}

// The rotated names contain "latitude" and "longitude", yet the plain name must not pass for a
// rotated one. The default bounds name adds "_bnds" to the name as written: "XAX1" keeps its
// capitals, which matters because netCDF names are case-sensitive.
TEST(CfNames, RotatedPoleAndBounds) {
  EXPECT_TRUE(cf_is_rotated_name("grid_latitude"));
  EXPECT_TRUE(cf_is_rotated_name("grid_longitude"));
  EXPECT_FALSE(cf_is_rotated_name("latitude"));
  EXPECT_FALSE(cf_is_rotated_name(""));
  EXPECT_EQ(cf_default_bounds("lat"), "lat_bnds");
  EXPECT_EQ(cf_default_bounds("XAX1"), "XAX1_bnds");
}

}  // namespace
